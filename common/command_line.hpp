// Long options for every executable: --name VALUE or --name=VALUE, flags, and the built-in --help and
// --version.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace tandura::cli {

// What the command line asked for once its options were read; later ones win when both are given.
enum class request { run, version, help };

class parser {
public:
    // `synopsis` follows the program name on the usage line; `summary` is printed under it by --help.
    parser(std::string program, std::string synopsis, std::string summary);

    // --name sets `target`.
    parser& flag(std::string_view name, std::string help, bool& target);
    // --name VALUE: `take` checks and stores the value; its error is the command line's error.
    parser& option(std::string_view name, std::string value_name, std::string help,
                   std::function<status(const std::string&)> take);
    // --name VALUE kept as given; an empty value is refused.
    parser& text(std::string_view name, std::string value_name, std::string help, std::string& target);
    // Another spelling of an option already declared, such as "-h" for "--help".
    parser& alias(std::string_view spelling, std::string_view name);
    // Printed by --help after the options: paragraphs headed "Environment:", "Files:" or "Examples:", each
    // entry indented by two spaces, as the manual pages generated from --help expect.
    parser& epilogue(std::string text);

    // Reads every argument (the program name excluded); errors have the code "argument". --help and
    // --version do not stop the reading, so a mistake elsewhere on the line is still reported.
    [[nodiscard]] result<request> parse(const std::vector<std::string>& arguments) const;
    [[nodiscard]] result<request> parse(int argc, const char* const* argv) const;

    // "Usage: PROGRAM SYNOPSIS", the summary, one line per option and the epilogue.
    [[nodiscard]] std::string usage() const;
    // The first line of usage(), for printing under a mistake.
    [[nodiscard]] std::string usage_line() const;

    // Prints the usage for --help, or "NAME VERSION" for --version, on stdout. True when it printed: the
    // program has nothing else to do.
    [[nodiscard]] bool answer(request asked, std::string_view name) const;
    [[nodiscard]] const std::string& program() const noexcept { return m_program; }

private:
    struct entry {
        std::string spelling;    // "--seed"
        std::string value_name;  // empty for a flag
        std::string help;
        std::function<status(const std::string&)> take;
        std::vector<std::string> aliases;
    };
    [[nodiscard]] const entry* find(std::string_view spelling) const noexcept;
    // The value `e` takes: after '=', or the next argument (moving `index` past it); a flag takes none.
    static result<std::string> value_of(const entry& e, std::optional<std::string> attached,
                                        const std::vector<std::string>& arguments, std::size_t& index);

    std::string m_program;
    std::string m_synopsis;
    std::string m_summary;
    std::string m_epilogue;
    std::vector<entry> m_entries;
};

// A whole decimal number from `minimum` to `maximum`; `option` names the option in the error.
result<std::uint64_t> parse_unsigned(std::string_view option, const std::string& text, std::uint64_t minimum,
                                     std::uint64_t maximum);

}  // namespace tandura::cli
