// Checks of a programme's trait table, and the sample programme's table.
#include "trait_table.hpp"

#include <algorithm>
#include <cmath>

#include "traits.hpp"

namespace tandura::engine::model {
namespace {

// Gives every refusal in this file the same code and prefix, so callers pass only the specific
// reason.
error invalid(std::string message) {
    return error{"BUNDLE_INVALID", "trait table: " + std::move(message)};
}

// Plain ASCII ranges keep the answer independent of the locale, and a byte above 0x7F is simply
// not a letter.
bool is_letter(char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Codes travel as JSON keys, CSV headers and file-name parts: a short plain charset keeps them safe in all.
bool safe_code(std::string_view code) noexcept {
    // The empty test must come first, because front() on an empty view is undefined.
    if (code.empty() || code.size() > max_trait_code_bytes || !is_letter(code.front())) return false;
    return std::all_of(code.begin(), code.end(),
                       [](char c) { return is_letter(c) || (c >= '0' && c <= '9') || c == '_'; });
}

// Length is counted in bytes, not characters, so accented text reaches the limit sooner. Bytes
// from 0x80 up pass, which lets UTF-8 names through; their encoding is not checked.
bool safe_text(std::string_view text, bool may_be_empty = false) noexcept {
    if ((text.empty() && !may_be_empty) || text.size() > max_trait_text_bytes) return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up are negative and would compare below 0x20, so
        // without the cast they would count as control characters.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// Upper-cases ASCII letters for comparing codes only; the table keeps each code as it was given.
std::string folded(std::string_view code) {
    std::string out(code);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Returns the first rule broken. The code is checked first because the later messages open with
// it.
status check(const trait_definition& t) {
    if (!safe_code(t.code))
        return invalid("trait code \"" + t.code +
                       "\" is not 1 to 16 letters, digits or _ starting with a letter");
    if (!safe_text(t.name)) return invalid(t.code + " name is empty, too long or holds a control character");
    // A count or a score may have no unit.
    if (!safe_text(t.unit, true)) return invalid(t.code + " unit is too long or holds a control character");
    if (t.decimals < 0 || t.decimals > max_trait_decimals)
        return invalid(t.code + " decimals are not 0 to 6");
    // At least one direction is required because preferred() reads the front of the list without a
    // check. The order matters too: {minimize, maximize} and {maximize, minimize} both pass but
    // prefer different directions.
    if (t.directions.empty() || t.directions.size() > 2 ||
        (t.directions.size() == 2 && t.directions[0] == t.directions[1]))
        return invalid(t.code + " directions are not one or both of maximize and minimize");
    // Bounds matter for ratings only; a continuous trait may leave both at 0, which would fail
    // this test. Equal bounds are refused along with reversed ones.
    if (t.kind == trait_kind::rating &&
        !(std::isfinite(t.scale_min) && std::isfinite(t.scale_max) && t.scale_min < t.scale_max))
        return invalid(t.code + " rating scale bounds are not finite and increasing");
    if (!t.modelled() && t.not_modelled_reason.size() > 1024)
        return invalid(t.code + " reason for carrying no model is too long");
    return success();
}

// Turns the fixed trait_info rows into definitions and passes them through make, so the built-in
// table obeys the same rules as one from a bundle. A row that broke a rule would make value()
// throw std::bad_variant_access.
trait_table reference_table() {
    std::vector<trait_definition> definitions;
    for (trait t : all_traits) {
        const trait_info& i = info(t);
        trait_definition d{std::string(i.code),
                           std::string(i.name),
                           std::string(i.units),
                           i.decimals,
                           {},
                           i.kind,
                           i.scale_min,
                           i.scale_max,
                           {}};
        // The preferred direction goes in first because preferred() returns the front; the
        // opposite one follows only if the row allows it. DTF thus becomes {minimize, maximize},
        // while GY becomes {maximize} alone.
        d.directions.push_back(i.preferred);
        const direction other =
            i.preferred == direction::maximize ? direction::minimize : direction::maximize;
        if (other == direction::maximize ? i.maximize_allowed : i.minimize_allowed)
            d.directions.push_back(other);
        definitions.push_back(std::move(d));
    }
    return std::move(trait_table::make(std::move(definitions))).value();
}

}  // namespace

bool trait_definition::accepts(direction d) const noexcept {
    return std::find(directions.begin(), directions.end(), d) != directions.end();
}

// Checks each definition by itself, then against those before it, and stops at the first fault.
// The definitions move into the table only after all have passed, so a table with a bad row is
// never returned. Their order is kept, since other code refers to traits by position.
result<trait_table> trait_table::make(std::vector<trait_definition> definitions) {
    if (definitions.empty() || definitions.size() > max_traits)
        return invalid("it lists " + std::to_string(definitions.size()) + " traits; 1 to 32 are allowed");
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        if (status checked = check(definitions[i]); !checked) return checked.failure();
        // Comparing with earlier entries alone still covers each pair once; at 32 traits that is
        // at most 496 comparisons.
        for (std::size_t j = 0; j < i; ++j) {
            if (folded(definitions[j].code) == folded(definitions[i].code))
                return invalid("trait code " + definitions[i].code + " is listed twice");
        }
    }
    trait_table table;
    table.m_traits = std::move(definitions);
    return table;
}

// Built on the first call and kept until the program ends, so the reference may be held.
// Initialisation of the local static is thread-safe.
const trait_table& trait_table::reference() {
    static const trait_table table = reference_table();
    return table;
}

// The match is case-sensitive, unlike the duplicate check in make: "gy" does not find "GY". As
// make refuses repeats, at most one entry can match.
std::optional<std::size_t> trait_table::find(std::string_view code) const noexcept {
    for (std::size_t i = 0; i < m_traits.size(); ++i) {
        if (m_traits[i].code == code) return i;
    }
    return std::nullopt;
}

// Only the exact lower-case words are accepted, the same ones direction_name writes, so names
// survive a round trip. Other text gives an empty result, leaving the caller to choose the error.
std::optional<direction> direction_from_name(std::string_view name) noexcept {
    if (name == "maximize") return direction::maximize;
    if (name == "minimize") return direction::minimize;
    return std::nullopt;
}

std::string_view direction_name(direction d) noexcept {
    return d == direction::maximize ? "maximize" : "minimize";
}

std::optional<trait_kind> trait_kind_from_name(std::string_view name) noexcept {
    if (name == "continuous") return trait_kind::continuous;
    if (name == "rating") return trait_kind::rating;
    return std::nullopt;
}

std::string_view trait_kind_name(trait_kind k) noexcept {
    return k == trait_kind::rating ? "rating" : "continuous";
}

}  // namespace tandura::engine::model
