// A column's defaults are chosen from its values alone; only a traits file makes a trait a rating.
#include "trait_definitions.hpp"

#include <algorithm>
#include <cmath>

#include "table.hpp"
#include "values.hpp"

namespace tandura::import {
namespace {

using engine::model::direction;
using engine::model::trait_definition;
using engine::model::trait_kind;

// Settles how the engine treats each trait column. read_trait_file checks the traits file row by
// row through definition_of, keeping good rows and reporting the others, while trait_values::see
// gathers figures from the recorded values one at a time. define_traits then looks each code up in
// the file's rows, then in the reference table, and falls back on those figures. Codes are matched
// in lower case at each of these steps.
constexpr const char* traits_columns[] = {"code",       "name", "unit", "decimals",
                                          "directions", "kind", "min",  "max"};

std::optional<std::vector<direction>> directions_from(std::string_view text) {
    const std::string wanted = lower_case(text);
    if (wanted == "higher" || wanted == "maximize") return std::vector{direction::maximize};
    if (wanted == "lower" || wanted == "minimize") return std::vector{direction::minimize};
    // The order of the list is kept: lower-or-higher differs from either only in putting minimize
    // first.
    if (wanted == "either" || wanted == "higher-or-lower")
        return std::vector{direction::maximize, direction::minimize};
    if (wanted == "lower-or-higher") return std::vector{direction::minimize, direction::maximize};
    return std::nullopt;
}

// The definition of one row, or nothing after reporting what is wrong with it.
std::optional<trait_definition> definition_of(const table& sheet, const table::row& row, diagnostics& found) {
    // An absent column reads as an empty cell, which is_missing takes as blank, so optional
    // columns get their defaults without a separate test.
    const auto cell = [&](const char* name) -> std::string_view {
        const auto column = sheet.column(name);
        return column ? sheet.cell(row, *column) : std::string_view();
    };
    // An absent column has no place of its own, so the report falls back to column 0, as for a
    // rating in a sheet without a min column.
    const auto where = [&](const char* name) { return sheet.at(row, sheet.column(name).value_or(0)); };
    trait_definition out;
    out.code = std::string(cell("code"));
    if (!is_trait_code(out.code)) {
        found.error("bad_trait_code", "a trait code is 1 to 16 letters, digits or _, starting with a letter",
                    where("code"));
        return std::nullopt;
    }
    out.name = is_missing(cell("name")) ? out.code : std::string(cell("name"));
    out.unit = std::string(cell("unit"));
    // Faults in decimals and directions are only noted here, so one pass can report both; a bad
    // code, kind or scale returns at once.
    bool good = true;
    if (!is_missing(cell("decimals"))) {
        const auto decimals = parse_whole(cell("decimals"));
        // The range is checked on the 64-bit value, so the cast to int below cannot change it.
        // Text such as 2.0 is refused as well, since parse_whole takes digits only.
        if (!decimals || *decimals < 0 || *decimals > engine::model::max_trait_decimals) {
            found.error("bad_trait_definition", "decimals must be a whole number 0 to 6", where("decimals"));
            good = false;
        } else {
            out.decimals = static_cast<int>(*decimals);
        }
    }
    const auto directions = directions_from(is_missing(cell("directions")) ? "either" : cell("directions"));
    if (!directions) {
        found.error("bad_trait_definition",
                    "directions must be higher, lower, either, higher-or-lower or lower-or-higher",
                    where("directions"));
        good = false;
    } else {
        out.directions = *directions;
    }
    const auto kind = engine::model::trait_kind_from_name(
        is_missing(cell("kind")) ? "continuous" : lower_case(cell("kind")));
    if (!kind) {
        found.error("bad_trait_definition", "kind must be continuous or rating", where("kind"));
        return std::nullopt;
    }
    out.kind = *kind;
    if (out.kind == trait_kind::rating) {
        const auto low = parse_decimal(cell("min"), decimal_mark::point);
        const auto high = parse_decimal(cell("max"), decimal_mark::point);
        // Equal ends are refused too, as a scale needs some width. With min 9 and max 1 the report
        // points at max; it points at min only when min itself does not read.
        if (!low || !high || !(*low < *high)) {
            found.error("bad_trait_definition", "a rating needs min and max, min below max",
                        where(low ? "max" : "min"));
            return std::nullopt;
        }
        out.scale_min = *low;
        out.scale_max = *high;
    }
    if (!good) return std::nullopt;
    return out;
}

}  // namespace

// Takes the value together with its text because the number alone loses trailing zeros: 4.50 was
// written with two places, yet as a double it is just 4.5. A value such as 4.0 still counts as
// whole.
void trait_values::see(double value, std::string_view text) noexcept {
    ++records;
    min = std::min(min, value);
    max = std::max(max, value);
    whole = whole && value == std::floor(value);
    const auto mark = text.find_first_of(".,");
    // In a text with an exponent the characters after the mark are not all decimal places, so it
    // leaves decimals as it was.
    if (mark == std::string_view::npos || text.find_first_of("eE") != std::string_view::npos) return;
    // For 12.50 the mark is at index 2, giving 5 - 2 - 1 = 2 places.
    const auto places = static_cast<int>(text.size() - mark - 1);
    decimals = std::min(std::max(decimals, places), engine::model::max_trait_decimals);
}

bool is_trait_code(std::string_view text) noexcept {
    if (text.empty() || text.size() > engine::model::max_trait_code_bytes) return false;
    // Compared by range rather than with isalpha, so the locale has no say and the bytes of an
    // accented UTF-8 letter are refused.
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!letter(text.front())) return false;
    return std::all_of(text.begin(), text.end(),
                       [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '_'; });
}

// Gives nothing only when the sheet cannot be read or has no code column. Bad rows are left out of
// an otherwise usable list, so a caller learns of them from found and not from the result.
std::optional<std::vector<trait_definition>> read_trait_file(const source_file& file, diagnostics& found) {
    auto sheet = table::read(file, found);
    if (!sheet) return std::nullopt;
    if (!sheet->require({"code"}, found)) return std::nullopt;
    sheet->warn_unknown_columns({std::begin(traits_columns), std::end(traits_columns)}, found);
    std::vector<trait_definition> out;
    for (const auto& row : sheet->rows()) {
        auto definition = definition_of(*sheet, row, found);
        if (!definition) continue;
        // The first definition of a code stays and later ones are reported, with Yld and YLD
        // counting as the same trait.
        const bool repeated = std::any_of(out.begin(), out.end(), [&](const trait_definition& d) {
            return lower_case(d.code) == lower_case(definition->code);
        });
        if (repeated) {
            found.error("duplicate_trait", "the trait is defined twice",
                        sheet->at(row, *sheet->column("code")));
            continue;
        }
        out.push_back(std::move(*definition));
    }
    return out;
}

// values runs parallel to codes: values[t] describes the column codes[t], so it must be at least
// as long.
std::vector<defined_trait> define_traits(const std::vector<std::string>& codes,
                                         const std::vector<trait_values>& values,
                                         const std::vector<trait_definition>& from_file,
                                         const std::string& traits_file_name, diagnostics& found) {
    const auto& known = engine::model::trait_table::reference();
    std::vector<defined_trait> out;
    for (std::size_t t = 0; t < codes.size(); ++t) {
        const std::string wanted = lower_case(codes[t]);
        const auto same = [&](const trait_definition& d) { return lower_case(d.code) == wanted; };
        if (const auto it = std::find_if(from_file.begin(), from_file.end(), same); it != from_file.end()) {
            out.push_back({*it, "traits file", false});
            // The column's own spelling replaces the file's, so the definition carries the same
            // code as the data.
            out.back().definition.code = codes[t];
            continue;
        }
        if (const auto it = std::find_if(known.begin(), known.end(), same); it != known.end()) {
            out.push_back({*it, "known", false});
            continue;
        }
        defined_trait inferred{{}, "inferred", false};
        trait_definition& d = inferred.definition;
        d.code = codes[t];
        d.name = codes[t];
        d.decimals = values[t].decimals;
        // The same pair, in the same order, that a blank directions cell in the traits file gives.
        d.directions = {direction::maximize, direction::minimize};
        const trait_values& seen = values[t];
        // The records test matters because an empty column would pass the others: whole starts
        // true, min at plus infinity and max at minus infinity. Scores 1, 3 and 9 pass, while a
        // single 10 or 2.5 does not. The flag changes nothing in the definition.
        inferred.possible_rating = seen.records > 0 && seen.whole && seen.min >= 0 && seen.max <= 9;
        out.push_back(std::move(inferred));
    }
    for (const trait_definition& d : from_file) {
        const bool used = std::any_of(codes.begin(), codes.end(), [&](const std::string& c) {
            return lower_case(c) == lower_case(d.code);
        });
        // A definition no longer knows its row, so the place given is just the file and the code.
        if (!used)
            found.warn("trait_without_column",
                       "traits of the traits file with no phenotype values were left out",
                       "no phenotype values for " + d.code, {traits_file_name, 0, 0, {}, d.code});
    }
    return out;
}

}  // namespace tandura::import
