// A renamed column displaces the other spellings of its role, so `--column id=accession` wins over a
// `GID` column the file also has.
#include "column_choices.hpp"

#include <algorithm>

#include "column_names.hpp"
#include "trait_definitions.hpp"
#include "values.hpp"

namespace tandura::import {
namespace {

// Headers, roles and reader names are all compared through this, so letter case never tells two
// columns apart.
bool same(std::string_view a, std::string_view b) {
    return lower_case(a) == lower_case(b);
}

// Per reader name, the spellings that stand for the same role.
std::vector<std::string_view> spellings_of(std::string_view name) {
    // A list is recognised by its first entry alone, so the reader name given in column_roles has
    // to stay at the front of its list for the other spellings to be displaced.
    for (const auto* names : {&line_id_names, &marker_names, &chromosome_names})
        if (same(names->front(), name)) return *names;
    // Both units give a marker's position, so choosing a column for either one displaces the usual
    // spellings of both.
    if (same(name, "cM") || same(name, "bp")) {
        std::vector<std::string_view> both(position_cm_names.begin(), position_cm_names.end());
        both.insert(both.end(), bp_names.begin(), bp_names.end());
        return both;
    }
    // Other names, trait codes among them, have no alternatives. The view points into the caller's
    // string, which must outlive the result.
    return {name};
}

}  // namespace

// Pairs the role as typed after --column with the name the reader looks for; they differ for id,
// which becomes line_id, and in case for cm, which becomes cM.
const std::vector<std::pair<std::string_view, std::string_view>>& column_roles() {
    static const std::vector<std::pair<std::string_view, std::string_view>> roles = {
        {"id", "line_id"},    {"trial", "trial"},           {"year", "year"},
        {"n", "n"},           {"parent_a", "parent_a"},     {"parent_b", "parent_b"},
        {"marker", "marker"}, {"chromosome", "chromosome"}, {"cm", "cM"},
        {"bp", "bp"}};
    return roles;
}

// The pointer leads into the renamed vector, so adding another choice can invalidate it.
const column_choice* column_choices::renaming(std::string_view header) const {
    const auto found = std::find_if(renamed.begin(), renamed.end(),
                                    [&](const column_choice& c) { return same(c.header, header); });
    return found == renamed.end() ? nullptr : &*found;
}

bool column_choices::skips(std::string_view header) const {
    return std::any_of(skipped.begin(), skipped.end(), [&](const std::string& s) { return same(s, header); });
}

bool column_choices::displaced(std::string_view header) const {
    // A column the user picked is kept even when its own header is one of the role's usual
    // spellings, as in id=GID.
    if (renaming(header) != nullptr) return false;
    return std::any_of(renamed.begin(), renamed.end(), [&](const column_choice& c) {
        const auto spellings = spellings_of(c.name);
        return std::any_of(spellings.begin(), spellings.end(),
                           [&](std::string_view s) { return same(s, header); });
    });
}

status add_column_choice(column_choices& choices, std::string_view text) {
    // Splits at the first equals sign, so a header may contain more of them: GY=a=b gives role GY
    // and column a=b.
    const auto equals = text.find('=');
    const auto refuse = [&](const std::string& why) {
        return error{"argument", "--column " + std::string(text) + ": " + why};
    };
    if (equals == std::string_view::npos) return refuse("expected ROLE=COLUMN");
    const std::string_view role = text.substr(0, equals);
    const std::string_view header = text.substr(equals + 1);
    if (header.empty()) return refuse("the column's name is missing");
    std::string name;
    for (const auto& [known, reader_name] : column_roles())
        if (same(known, role)) name = reader_name;
    if (name.empty()) {
        if (!is_trait_code(role))
            return refuse(
                "the role must be id, trial, year, n, parent_a, parent_b, marker, chromosome, cm, bp or a "
                "trait code");
        // A trait code is stored with the letter case the user typed.
        name = role;
    }
    if (choices.renaming(header) != nullptr || choices.skips(header))
        return refuse("the column \"" + std::string(header) + "\" is already given a role");
    // Reached only after every check has passed, so a refused choice leaves the earlier ones
    // unchanged.
    choices.renamed.push_back({std::string(header), std::move(name)});
    return success();
}

status add_skipped_column(column_choices& choices, std::string_view header) {
    if (header.empty()) return error{"argument", "--skip-column needs a column's name"};
    // Mirrors the check in add_column_choice, so the two options conflict in whichever order they
    // come; skipping the same column twice is refused as well.
    if (choices.renaming(header) != nullptr || choices.skips(header))
        return error{"argument",
                     "--skip-column " + std::string(header) + ": the column is already given a role"};
    choices.skipped.emplace_back(header);
    return success();
}

}  // namespace tandura::import
