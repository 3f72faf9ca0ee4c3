// Every value reaches the tool as one argument or one quoted CSV field, so a column's name can hold any text.
#include "programmes/import_choices.hpp"

#include "programmes/import_progeny.hpp"

namespace tandura::programmes {
namespace {

using nlohmann::json;

// More than a spreadsheet has columns, or a programme traits, is no dialog's choice.
constexpr std::size_t k_max_choices = 16'384;
// Counted in bytes, not characters: a letter such as é takes two in UTF-8. It applies to column
// names, roles and trait fields alike.
constexpr std::size_t k_max_text_bytes = 1'024;

error refusal(std::string message) {
    return {"argument", std::move(message)};
}

// A line break would split a CSV row in two, and a NUL would cut a command-line argument short.
// The NUL needs its own search because a C string of characters to look for ends at the first one.
bool has_line_break(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos || text.find('\0') != std::string::npos;
}

// Quotes only when needed and doubles inner quotes: `plain` stays as it is, `a,b` becomes `"a,b"`,
// and `5" pot` becomes `"5"" pot"`. Line breaks do not trigger quoting, so callers must refuse
// them first, as trait_field does.
std::string csv_field(const std::string& text) {
    if (text.find_first_of(",;\t\"") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Null gives no arguments at all. {"Yield": "YLD", "Notes": "skip"} gives `--skip-column Notes
// --column YLD=Yield`; the order is that of the sorted keys, since the JSON object keeps them
// sorted.
result<std::vector<std::string>> column_arguments(const json& columns) {
    std::vector<std::string> arguments;
    if (columns.is_null()) return arguments;
    if (!columns.is_object()) return refusal("`columns` must be an object of column names and roles");
    if (columns.size() > k_max_choices) return refusal("`columns` names too many columns");
    for (const auto& [column, role] : columns.items()) {
        if (!role.is_string()) return refusal("`columns`: the role of " + column + " must be text");
        const auto text = role.get<std::string>();
        if (column.empty() || column.size() > k_max_text_bytes || has_line_break(column) ||
            text.size() > k_max_text_bytes || has_line_break(text))
            return refusal("`columns`: a column's name or role is empty, too long or spans lines");
        // The word `skip` is reserved here, so it cannot reach the tool as a role or trait code.
        if (text == "skip") {
            arguments.insert(arguments.end(), {"--skip-column", column});
        } else {
            // The role goes in front of the first `=`. A column named `a=b` with role `id` is
            // passed as `id=a=b`.
            std::string choice = text;
            choice += '=';
            choice += column;
            arguments.insert(arguments.end(), {"--column", std::move(choice)});
        }
    }
    return arguments;
}

// One field of a trait: text, a number or absent (blank).
result<std::string> trait_field(const json& trait, const char* name) {
    const auto found = trait.find(name);
    if (found == trait.end() || found->is_null()) return std::string();
    // A number is written as JSON spells it: 2 gives `2` and 0.5 gives `0.5`.
    if (found->is_number()) return found->dump();
    if (!found->is_string()) return refusal(std::string("`traits`: ") + name + " must be text or a number");
    auto text = found->get<std::string>();
    if (text.size() > k_max_text_bytes || has_line_break(text))
        return refusal(std::string("`traits`: ") + name + " is too long or spans lines");
    return text;
}

// No value means no traits file is wanted, which differs from an empty list: that gives a file
// holding only the header.
result<std::optional<std::string>> traits_csv(const json& traits) {
    if (traits.is_null()) return std::optional<std::string>();
    if (!traits.is_array()) return refusal("`traits` must be a list of trait definitions");
    if (traits.size() > k_max_choices) return refusal("`traits` holds too many traits");
    // The order must match the header line below, because fields are written by position. Other
    // keys in a trait are ignored.
    static constexpr const char* columns[] = {"code",       "name", "unit", "decimals",
                                              "directions", "kind", "min",  "max"};
    std::string text = "code,name,unit,decimals,directions,kind,min,max\n";
    for (const auto& trait : traits) {
        if (!trait.is_object()) return refusal("`traits`: each trait must be an object");
        for (std::size_t c = 0; c < std::size(columns); ++c) {
            auto field = trait_field(trait, columns[c]);
            if (!field) return field.failure();
            // Absent fields still get their comma, so each row has eight fields. {code: "YLD",
            // unit: "t/ha", decimals: 1} becomes `YLD,,t/ha,1,,,,`.
            text += (c > 0 ? "," : "") + csv_field(field.value());
        }
        text += "\n";
    }
    return std::optional<std::string>(std::move(text));
}

}  // namespace

// Checks columns, progeny and traits in that order and returns the first refusal, so a caller gets
// either a complete set or none. An absent key leaves its member empty, just as null does.
result<import_choices> import_choices_of(const json& args) {
    import_choices out;
    if (const auto columns = args.find("columns"); columns != args.end()) {
        auto arguments = column_arguments(*columns);
        if (!arguments) return arguments.failure();
        out.column_arguments = std::move(arguments.value());
    }
    auto progeny = progeny_arguments(args);
    if (!progeny) return progeny.failure();
    out.progeny_arguments = std::move(progeny.value());
    if (const auto traits = args.find("traits"); traits != args.end()) {
        auto text = traits_csv(*traits);
        if (!text) return text.failure();
        out.traits_csv = std::move(text.value());
    }
    return out;
}

}  // namespace tandura::programmes
