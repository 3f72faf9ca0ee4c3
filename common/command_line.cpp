// Reads long options by table, so every executable refuses the same mistakes with the same words.
#include "common/command_line.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <utility>

#include "common/version.hpp"

namespace tandura::cli {
namespace {

constexpr std::string_view help_spelling = "--help";
constexpr std::string_view version_spelling = "--version";

error mistake(std::string message) {
    return error{"argument", std::move(message)};
}

// "--name=VALUE" as its spelling and value; anything else is a spelling alone.
std::pair<std::string_view, std::optional<std::string>> split_attached(const std::string& argument) {
    // Split at the first '=', so "--name=a=b" yields "--name" and "a=b", and "--name=" yields a
    // value that is present but empty. The returned spelling is a view into `argument`, which must
    // outlive it.
    const auto equals = argument.find('=');
    if (!argument.starts_with("--") || equals == std::string::npos) return {argument, std::nullopt};
    return {std::string_view(argument).substr(0, equals), argument.substr(equals + 1)};
}

}  // namespace

parser::parser(std::string program, std::string synopsis, std::string summary)
    : m_program(std::move(program)), m_synopsis(std::move(synopsis)), m_summary(std::move(summary)) {
    // Placeholders: parse() recognises these two itself.
    m_entries.push_back({std::string(help_spelling), {}, "show this help and exit", {}, {}});
    // usage() relies on these two being entries 0 and 1, and parse() on their having no `take` to
    // call.
    m_entries.push_back({std::string(version_spelling), {}, "show the version and exit", {}, {}});
}

// The closure holds a reference to `target`, so the variable must still exist when parse() runs. A
// flag that is absent from the line leaves it as it was.
parser& parser::flag(std::string_view name, std::string help, bool& target) {
    m_entries.push_back({"--" + std::string(name),
                         {},
                         std::move(help),
                         [&target](const std::string&) {
                             target = true;
                             return success();
                         },
                         {}});
    return *this;
}

parser& parser::option(std::string_view name, std::string value_name, std::string help,
                       std::function<status(const std::string&)> take) {
    m_entries.push_back(
        {"--" + std::string(name), std::move(value_name), std::move(help), std::move(take), {}});
    return *this;
}

parser& parser::text(std::string_view name, std::string value_name, std::string help, std::string& target) {
    // Captured by value because the closure runs later, in parse(), when the characters `name`
    // refers to may be gone.
    std::string spelling = "--" + std::string(name);
    return option(name, std::move(value_name), std::move(help),
                  [spelling, &target](const std::string& value) -> status {
                      if (value.empty()) return mistake(spelling + " needs a non-empty value");
                      target = value;
                      return success();
                  });
}

parser& parser::epilogue(std::string text) {
    m_epilogue = std::move(text);
    return *this;
}

// Call it after the declaration: a name that matches no entry adds nothing and reports nothing.
// `spelling` is kept with its dashes, while `name` comes without them.
parser& parser::alias(std::string_view spelling, std::string_view name) {
    const std::string full = "--" + std::string(name);
    for (auto& e : m_entries)
        if (e.spelling == full) e.aliases.emplace_back(spelling);
    return *this;
}

// The first match wins, so of two entries sharing a spelling the earlier one answers. The pointer
// refers into m_entries and holds until another option is declared.
const parser::entry* parser::find(std::string_view spelling) const noexcept {
    for (const auto& e : m_entries) {
        if (e.spelling == spelling) return &e;
        if (std::find(e.aliases.begin(), e.aliases.end(), spelling) != e.aliases.end()) return &e;
    }
    return nullptr;
}

result<std::string> parser::value_of(const entry& e, std::optional<std::string> attached,
                                     const std::vector<std::string>& arguments, std::size_t& index) {
    if (e.value_name.empty()) {
        if (attached) return mistake(e.spelling + " takes no value");
        return std::string();
    }
    if (attached) return std::move(*attached);
    if (index + 1 >= arguments.size()) return mistake(e.spelling + " needs a value");
    // Taken whatever it looks like: "--name --help" gives `name` the value "--help". Moving the
    // caller's index keeps parse() from reading it again as an option.
    return arguments[++index];
}

result<request> parser::parse(const std::vector<std::string>& arguments) const {
    request asked = request::run;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        auto [spelling, attached] = split_attached(arguments[i]);
        const entry* e = find(spelling);
        if (e == nullptr) return mistake("unknown argument: " + arguments[i]);
        auto value = value_of(*e, std::move(attached), arguments, i);
        if (!value) return value.failure();
        // Comparing the entry's own spelling lets an alias such as "-h" count too. These entries
        // must be caught here, because calling their empty `take` would throw
        // std::bad_function_call.
        if (e->spelling == help_spelling || e->spelling == version_spelling) {
            // Help wins over version, whatever their order.
            asked = std::max(asked, e->spelling == help_spelling ? request::help : request::version);
        } else if (auto taken = e->take(value.value()); !taken) {
            return taken.failure();
        }
    }
    return asked;
}

result<request> parser::parse(int argc, const char* const* argv) const {
    // Skips the program name; with argc 0 both ends are argv, giving an empty list.
    return parse(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
}

std::string parser::usage_line() const {
    return "Usage: " + m_program + " " + m_synopsis;
}

std::string parser::usage() const {
    std::string text = usage_line() + "\n";
    if (!m_summary.empty()) text += m_summary + "\n";
    text += "\nOptions:\n";
    std::vector<std::string> left;
    // Two passes: the widest left column must be known before any help text can be aligned.
    std::size_t width = 0;
    for (const auto& e : m_entries) {
        std::string spelled = e.spelling;
        for (const auto& a : e.aliases) spelled += ", " + a;
        if (!e.value_name.empty()) spelled += " " + e.value_name;
        width = std::max(width, spelled.size());
        left.push_back(std::move(spelled));
    }
    // Declared options first, the built-in two last.
    for (std::size_t k = 0; k < m_entries.size(); ++k) {
        // The constructor put the built-ins at 0 and 1, so starting two further on and wrapping
        // round moves them to the end: five entries print as 2, 3, 4, 0, 1.
        const std::size_t i = (k + 2) % m_entries.size();
        text += "  " + left[i] + std::string(width - left[i].size() + 2, ' ') + m_entries[i].help + "\n";
    }
    if (!m_epilogue.empty()) text += "\n" + m_epilogue;
    return text;
}

bool parser::answer(request asked, std::string_view name) const {
    if (asked == request::help) std::fputs(usage().c_str(), stdout);
    if (asked == request::version)
        std::printf("%s %s\n", std::string(name).c_str(), std::string(product_version).c_str());
    return asked != request::run;
}

result<std::uint64_t> parse_unsigned(std::string_view option, const std::string& text, std::uint64_t minimum,
                                     std::uint64_t maximum) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, code] = std::from_chars(text.data(), end, value);
    // from_chars accepts no sign or leading space for an unsigned type, so "-1" and "+1" fail
    // here, as does "12x", which leaves `stop` before `end`. An overflowing number passes this
    // test because its digits are all consumed.
    if (text.empty() || stop != end || code == std::errc::invalid_argument)
        return mistake(std::string(option) + " needs a non-negative integer, got \"" + text + "\"");
    // On overflow from_chars leaves `value` at 0, which could lie within the range, hence the
    // separate test of `code`.
    if (code == std::errc::result_out_of_range || value < minimum || value > maximum)
        return mistake(std::string(option) + " must be between " + std::to_string(minimum) + " and " +
                       std::to_string(maximum) + ", got " + text);
    return value;
}

}  // namespace tandura::cli
