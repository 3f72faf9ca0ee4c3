// Parses the simulator's flags; every mistake is reported rather than defaulted.
#include "options.hpp"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace tandura::simulate {
namespace {

tools::result<std::uint64_t> parse_unsigned(const std::string& flag, const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return tools::error{"argument", flag + " needs a non-negative integer, got \"" + text + "\""};
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno == ERANGE || value > std::numeric_limits<std::uint64_t>::max())
        return tools::error{"argument", flag + " is out of range: " + text};
    return static_cast<std::uint64_t>(value);
}

}  // namespace

tools::result<command_line> parse_command_line(const std::vector<std::string>& arguments) {
    command_line parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        if (flag == "--help" || flag == "-h") {
            parsed.help = true;
            continue;
        }
        if (flag != "--seed" && flag != "--lines" && flag != "--out-db" && flag != "--out-genotypes" &&
            flag != "--out-truth")
            return tools::error{"argument", "unknown argument: " + flag};
        if (i + 1 >= arguments.size()) return tools::error{"argument", flag + " needs a value"};
        const std::string& value = arguments[++i];
        if (flag == "--seed" || flag == "--lines") {
            auto number = parse_unsigned(flag, value);
            if (!number) return number.failure();
            if (flag == "--seed") {
                parsed.simulation.seed = number.value();
            } else {
                if (number.value() < minimum_lines || number.value() > 2'000'000)
                    return tools::error{"argument", "--lines must be between " +
                                                        std::to_string(minimum_lines) + " and 2000000, got " +
                                                        value};
                parsed.simulation.lines = static_cast<std::size_t>(number.value());
            }
            continue;
        }
        if (value.empty()) return tools::error{"argument", flag + " needs a path"};
        if (flag == "--out-db") parsed.database_path = value;
        if (flag == "--out-genotypes") parsed.genotypes_path = value;
        if (flag == "--out-truth") parsed.truth_path = value;
    }
    if (!parsed.help && parsed.database_path.empty() && parsed.genotypes_path.empty() &&
        parsed.truth_path.empty())
        return tools::error{"argument",
                            "nothing to write: give at least one of --out-db, --out-genotypes, --out-truth"};
    return parsed;
}

}  // namespace tandura::simulate
