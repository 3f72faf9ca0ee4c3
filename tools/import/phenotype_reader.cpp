// Two passes over the rows: the first decides how decimals are written, the second reads the values.
#include "phenotype_reader.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "column_names.hpp"
#include "input_limits.hpp"
#include "line_id_check.hpp"
#include "model/trait_table.hpp"
#include "table.hpp"

namespace tandura::import {
namespace {

// GY, DTF, NO and LB keep their spelling whatever the file's case; NO and LB are ratings on 0-9.
std::string canonical_code(std::string_view code) {
    // The exact lookup comes first. Failing that, a scan that ignores case turns "gy" into "GY". A
    // code the reference table lacks comes back as the file wrote it.
    const auto& known = engine::model::trait_table::reference();
    if (const auto at = known.find(code)) return known[*at].code;
    for (const auto& d : known)
        if (lower_case(d.code) == lower_case(code)) return d.code;
    return std::string(code);
}

// Looks the code up without folding case, which is enough because take passes codes that have been
// through canonical_code.
bool is_known_rating(std::string_view code) {
    const auto& known = engine::model::trait_table::reference();
    const auto at = known.find(code);
    return at && known[*at].kind == engine::model::trait_kind::rating;
}

using layout = phenotype_columns;

// Joins the header with commas whatever the file's delimiter, as the value shown with problems
// that concern the whole header.
std::string header_text_of(const table& sheet) {
    std::string text;
    for (const auto& name : sheet.written_header()) text += (text.empty() ? "" : ",") + name;
    return text;
}

// Tries both marks because the columns are found before the file's decimal mark is decided: "4,5"
// and "4.5" both count as numbers here.
bool is_number(std::string_view text) {
    return parse_decimal(text, decimal_mark::point) || parse_decimal(text, decimal_mark::comma);
}

// Wide: every column that is no role or design column, is named with a trait code and mostly holds numbers;
// the others are reported once as ignored.
void find_trait_columns(const table& sheet, const std::vector<std::size_t>& roles, layout& out,
                        diagnostics& found) {
    for (std::size_t c = 0; c < sheet.header().size(); ++c) {
        const std::string& name = sheet.header()[c];
        // Role columns are recognised by position, because the id column may go by more than one
        // name.
        if (std::find(roles.begin(), roles.end(), c) != roles.end()) continue;
        const auto same = [&](std::string_view n) { return lower_case(n) == lower_case(name); };
        if (std::any_of(design_column_names.begin(), design_column_names.end(), same) ||
            std::any_of(line_id_names.begin(), line_id_names.end(), same) || same("n"))
            continue;
        // Not a trait: reported with the other unused columns.
        if (!is_trait_code(name)) continue;
        // Missing cells count on neither side, so a sparsely filled trait is judged only by what
        // it holds.
        std::uint64_t numbers = 0;
        std::uint64_t texts = 0;
        for (const auto& row : sheet.rows()) {
            const std::string_view cell = sheet.cell(row, c);
            if (is_missing(cell)) continue;
            ++(is_number(cell) ? numbers : texts);
        }
        // A tie keeps the column: 3 numbers against 3 texts is still a trait, and so is an
        // entirely blank column (0 against 0). Texts kept this way are reported cell by cell in
        // take.
        if (texts > numbers) continue;
        const std::string code = canonical_code(name);
        // Compared after canonical_code and without case, so "gy" and "GY" are the same trait.
        const bool repeated = std::any_of(out.codes.begin(), out.codes.end(), [&](const std::string& k) {
            return lower_case(k) == lower_case(code);
        });
        // The first column of a trait stays in use; a later one is an error and its values are not
        // read.
        if (repeated) {
            found.error("duplicate_column", "a second column for the same trait",
                        {sheet.file_name(), 1, c + 1, sheet.written_header()[c], sheet.written_header()[c]});
            continue;
        }
        // codes and trait_columns must grow together, because read_wide takes the column of trait
        // t from the same position in both.
        out.codes.push_back(code);
        out.trait_columns.push_back(c);
    }
    // A column named here draws no warning. One dropped for holding mostly text is left out of the
    // list, so it is reported as ignored.
    std::vector<std::string_view> used(design_column_names.begin(), design_column_names.end());
    used.insert(used.end(), line_id_names.begin(), line_id_names.end());
    used.emplace_back("n");
    for (const std::size_t c : roles) used.emplace_back(sheet.header()[c]);
    for (const std::size_t c : out.trait_columns) used.emplace_back(sheet.header()[c]);
    sheet.warn_unknown_columns(used, found);
}

// Long: the traits named in the trait column, in order of first appearance.
void find_trait_rows(const table& sheet, layout& out) {
    for (const auto& row : sheet.rows()) {
        const std::string_view code = sheet.cell(row, out.trait_column);
        // Skipped without a report at this point; read_long warns about the same rows when it
        // meets them.
        if (!is_trait_code(code)) continue;
        const std::string canonical = canonical_code(code);
        // The first spelling wins for a trait the reference table lacks: "Abc" followed by "ABC"
        // stays one trait, "Abc".
        const bool seen = std::any_of(out.codes.begin(), out.codes.end(), [&](const std::string& k) {
            return lower_case(k) == lower_case(canonical);
        });
        if (!seen) out.codes.push_back(canonical);
    }
}

}  // namespace

std::optional<phenotype_columns> find_phenotype_columns(const table& sheet, diagnostics& found) {
    layout out;
    out.id = sheet.require_named(line_id_names, found);
    // The problem is reported here; the column() calls below only look the positions up and leave
    // an absent one empty.
    sheet.require({"trial", "year"}, found);
    out.trial = sheet.column("trial");
    out.year = sheet.column("year");
    out.n = sheet.column("n");
    // Holds only the role columns that were found, so find_trait_columns can still run when one is
    // missing.
    std::vector<std::size_t> roles;
    for (const auto& column : {out.id, out.trial, out.year, out.n})
        if (column) roles.push_back(*column);
    // Both columns are needed for the long layout; a file with just one of them is read as wide.
    // In the long layout trait_columns stays empty, which read_phenotype_table relies on when it
    // gathers the votes.
    if (sheet.column("trait") && sheet.column("value")) {
        out.long_form = true;
        out.trait_column = *sheet.column("trait");
        out.value_column = *sheet.column("value");
        find_trait_rows(sheet, out);
    } else {
        find_trait_columns(sheet, roles, out, found);
    }
    // The missing role columns are the problem to fix first; the traits found are still shown.
    if (!out.id || !out.trial || !out.year) return out;
    if (out.codes.empty()) {
        // Column 0 stands for no single column, so the whole header goes along as the value.
        found.error("missing_column",
                    "no trait column: give a column per trait (one row per plot), or trait and value columns",
                    {sheet.file_name(), 1, 0, {}, header_text_of(sheet)});
        return std::nullopt;
    }
    if (out.codes.size() > engine::model::max_traits) {
        found.error("too_many_traits",
                    std::to_string(out.codes.size()) + " traits; a programme holds at most " +
                        std::to_string(engine::model::max_traits),
                    {sheet.file_name(), 1, 0, {}, header_text_of(sheet)});
        return std::nullopt;
    }
    return out;
}

namespace {

// The second pass over the rows. read_all checks a row's id, trial, year and n, then read_wide or
// read_long hands its values to take, and count_plot follows if at least one was recorded. The
// output's per-trait vectors must already have one element per code and its decimal mark must be
// set. read_all adds to the totals in the output, so it is meant to run once.
class reader {
public:
    using trial_key = std::pair<std::string, std::int64_t>;  // a trial's name and year

    reader(const table& sheet, const layout& shape, diagnostics& found, phenotype_input& out)
        : m_sheet(sheet), m_shape(shape), m_found(found), m_out(out) {}

    void read_all(std::size_t id_column, std::size_t trial_column, std::size_t year_column,
                  std::optional<std::size_t> n_column) {
        for (const auto& row : m_sheet.rows()) {
            const std::string_view id = m_sheet.cell(row, id_column);
            // A row without a usable id is dropped at once; its other cells are not checked.
            if (id.empty()) {
                m_found.error("missing_line_id", "the row has no line_id", m_sheet.at(row, id_column));
                continue;
            }
            if (!check_line_id(id, "line_id", m_sheet.at(row, id_column), m_found)) continue;
            const std::string_view trial = m_sheet.cell(row, trial_column);
            // No skip yet: year and n are checked as well, so one run reports all the faults of
            // these cells before the row is dropped below.
            if (trial.empty())
                m_found.error("missing_trial", "the row has no trial", m_sheet.at(row, trial_column));
            bool year_good = true;
            const auto year = year_of(row, year_column, year_good);
            const auto n = plots_of(row, n_column);
            if (!n || trial.empty() || !year_good) continue;
            // Counts each row whose role cells are good, even if none of its values is recorded.
            ++m_out.rows;
            // A blank year becomes 0 in the key, so rows of one trial name without a year fall
            // into one group, apart from the same name with a year.
            const trial_key where{std::string(trial), year.value_or(0)};
            const bool any =
                m_shape.long_form ? read_long(row, id, where, *n) : read_wide(row, id, where, *n);
            if (any) count_plot(row, id, where, year, *n);
        }
        // Added up only now, because a later row can still raise the weight of its group.
        for (const auto& entry : m_long_plots) m_out.plots += entry.second;
        m_out.trials = m_trials.size();
        m_out.years = m_years.size();
        // The set is sorted, so its ends are the first and last year. It stays empty when every
        // recorded row has a blank year, and both years then stay unset.
        if (!m_years.empty()) {
            m_out.first_year = *m_years.begin();
            m_out.last_year = *m_years.rbegin();
        }
    }

private:
    // A blank year is no fault: the trial still groups the row's records, it only has no place in time.
    std::optional<std::int64_t> year_of(const table::row& row, std::size_t column, bool& good) {
        // Two cases return nothing: a blank year leaves good as it was and the row is read, while
        // a faulty year clears it and read_all drops the row.
        if (is_missing(m_sheet.cell(row, column))) {
            m_found.warn("blank_year", "year is blank: the trial still groups its records", "year is blank",
                         m_sheet.at(row, column));
            return std::nullopt;
        }
        const auto year = parse_whole(m_sheet.cell(row, column));
        if (!year) {
            m_found.error("not_a_number", "year must be a whole number", m_sheet.at(row, column));
            good = false;
            return std::nullopt;
        }
        if (*year < first_plausible_year || *year > last_plausible_year) {
            m_found.error("implausible_value", "year must be a year of four digits, 1000 to 9999",
                          m_sheet.at(row, column));
            good = false;
            return std::nullopt;
        }
        return year;
    }

    // The plots a row stands for: its n, 1 without an n column or value; nothing (reported) for a bad n.
    std::optional<std::uint64_t> plots_of(const table::row& row, std::optional<std::size_t> n_column) {
        if (!n_column || is_missing(m_sheet.cell(row, *n_column))) return 1;
        const auto plots = parse_whole(m_sheet.cell(row, *n_column));
        // Zero and negative numbers must be refused before the cast below, which would turn -1
        // into a huge unsigned count.
        if (!plots || *plots < 1) {
            m_found.error("not_a_number", "n must be a whole number of plots, 1 or more",
                          m_sheet.at(row, *n_column));
            return std::nullopt;
        }
        if (*plots > max_plots_per_row) {
            m_found.error(
                "implausible_value",
                "n is more than the " + std::to_string(max_plots_per_row) + " plots one row may stand for",
                m_sheet.at(row, *n_column));
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(*plots);
    }

    // A row with a recorded value: its line's first year, the trial, and the plots it adds.
    void count_plot(const table::row& row, std::string_view id, const trial_key& where,
                    std::optional<std::int64_t> year, std::uint64_t n) {
        // take has already created the line when it recorded the value, so this finds the existing
        // entry.
        auto& line = line_of(id, row.line);
        // Keeps the smallest year, so the rows need not be in order of time.
        if (year && (!line.first_year || *year < *line.first_year)) line.first_year = *year;
        m_trials.insert(where);
        if (year) m_years.insert(*year);
        // One plot per wide row; in the long layout a line's plot in a trial carries every trait.
        if (m_shape.long_form) {
            // A new entry starts at 0, and the largest n counts instead of the sum. GY with n 3
            // and DTF with n 2 for one line, trial and year make 3 plots, not 5.
            auto& weight = m_long_plots[{std::string(id), where.first, where.second}];
            weight = std::max(weight, n);
        } else {
            m_out.plots += n;
        }
    }

    // Finds or creates the line's record. A new one gets an element per trait at once, because
    // take indexes these vectors without a check, and its id joins line_order here so that each id
    // appears there once.
    line_phenotypes& line_of(std::string_view id, std::size_t line) {
        auto [at, added] = m_out.lines.try_emplace(std::string(id));
        if (added) {
            const std::size_t traits = m_shape.codes.size();
            at->second.first_line = line;
            at->second.sum.assign(traits, 0.0);
            at->second.observations.assign(traits, 0);
            at->second.trials.resize(traits);
            m_out.line_order.push_back(at->first);
        }
        return at->second;
    }

    // True when the value was recorded.
    bool take(const table::row& row, std::string_view id, const trial_key& where, std::size_t trait,
              std::size_t column, std::uint64_t n) {
        const std::string& code = m_shape.codes[trait];
        const std::string_view text = m_sheet.cell(row, column);
        // A missing value is no fault: it is neither recorded nor reported.
        if (is_missing(text)) return false;
        // Only the mark decided for the whole file is accepted now, unlike in is_number.
        const auto value = parse_decimal(text, m_out.mark);
        if (!value) {
            m_found.error(
                "not_a_number",
                code + " value is not a number" +
                    (m_out.mark == decimal_mark::comma ? " (this file writes decimals with a comma)" : ""),
                m_sheet.at(row, column));
            return false;
        }
        if (std::abs(*value) > max_phenotype_magnitude) {
            m_found.error("implausible_value",
                          code + " value is outside the plausible range, -1,000,000 to 1,000,000",
                          m_sheet.at(row, column));
            return false;
        }
        // Only a warning, so the value goes on to be recorded.
        if (is_known_rating(code) && (*value < 0 || *value > 9))
            m_found.warn("rating_out_of_range", "ratings outside 0-9 were kept and are flagged here",
                         code + " rating outside 0-9", m_sheet.at(row, column));
        m_out.values[trait].see(*value, text);
        // Comes after every check, so a line whose values were all rejected never enters lines or
        // line_order.
        auto& line = line_of(id, row.line);
        // A mean weighs as many plots as it stands for: 5.5 with n 4 adds 22 to the sum and 4
        // observations, and a single plot of 8 brings them to 30 and 5. build_programme divides
        // the two, giving 6.
        line.sum[trait] += *value * static_cast<double>(n);
        line.observations[trait] += n;
        auto [tally, added] = line.trials[trait].try_emplace(where);
        // Name and year are filled in once, when the trial is new for this line and trait; later
        // rows only add to the two tallies.
        if (added) tally->second = {where.first, where.second, 0, 0.0};
        tally->second.records += n;
        tally->second.sum += *value * static_cast<double>(n);
        // Counts one per value read, whatever its n; observations below counts the plots behind
        // it.
        ++m_out.records[trait];
        m_out.observations[trait] += n;
        return true;
    }

    bool read_wide(const table::row& row, std::string_view id, const trial_key& where, std::uint64_t n) {
        bool any = false;
        // take stands left of the || so that it runs for each trait. The other way round, the
        // first recorded value would stop the rest of the row from being read.
        for (std::size_t t = 0; t < m_shape.codes.size(); ++t)
            any = take(row, id, where, t, m_shape.trait_columns[t], n) || any;
        return any;
    }

    // Matches the trait cell without case against the codes find_trait_rows gathered, and the
    // position found serves as the index into the per-trait vectors.
    bool read_long(const table::row& row, std::string_view id, const trial_key& where, std::uint64_t n) {
        const std::string wanted = lower_case(m_sheet.cell(row, m_shape.trait_column));
        const auto trait = std::find_if(m_shape.codes.begin(), m_shape.codes.end(),
                                        [&](const std::string& code) { return lower_case(code) == wanted; });
        if (trait == m_shape.codes.end()) {
            m_found.warn(
                "not_a_trait_code",
                "rows whose trait is not a trait code (1 to 16 letters, digits or _, starting with a "
                "letter) were ignored",
                "trait is not a trait code", m_sheet.at(row, m_shape.trait_column));
            return false;
        }
        return take(row, id, where, static_cast<std::size_t>(trait - m_shape.codes.begin()),
                    m_shape.value_column, n);
    }

    // References only, so sheet, shape, diagnostics and output must outlive the reader.
    const table& m_sheet;
    const layout& m_shape;
    diagnostics& m_found;
    phenotype_input& m_out;
    // Trials and years are noted by count_plot, so a trial without a recorded value is not
    // counted.
    std::set<std::pair<std::string, std::int64_t>> m_trials;
    std::set<std::int64_t> m_years;
    // The largest n seen per line, trial and year; filled in the long layout only.
    std::map<std::tuple<std::string, std::string, std::int64_t>, std::uint64_t> m_long_plots;
};

}  // namespace

std::optional<phenotype_input> read_phenotypes(const source_file& file, diagnostics& found) {
    auto sheet = table::read(file, found);
    if (!sheet) return std::nullopt;
    const auto shape = find_phenotype_columns(*sheet, found);
    if (!shape) return std::nullopt;
    return read_phenotype_table(*sheet, *shape, found);
}

std::optional<phenotype_input> read_phenotype_table(const table& sheet, const phenotype_columns& shape,
                                                    diagnostics& found) {
    // find_phenotype_columns returns a shape even when a role column is missing, having reported
    // it, so reading must stop here before the positions are dereferenced.
    if (!shape.id || !shape.trial || !shape.year) return std::nullopt;
    phenotype_input out;
    out.file = sheet.file_name();
    out.delimiter = sheet.delimiter();
    out.long_layout = shape.long_form;
    out.line_id_column = *shape.id;
    out.line_id_header = sheet.header()[out.line_id_column];
    out.trait_codes = shape.codes;
    // Sized before the reader runs, with one element per trait in the order of trait_codes.
    out.values.resize(shape.codes.size());
    out.records.assign(shape.codes.size(), 0);
    out.observations.assign(shape.codes.size(), 0);
    // The wide layout had this check in find_trait_columns; the long one gets it here. The views
    // refer to the header held in out, which stays in place meanwhile.
    if (shape.long_form) {
        std::vector<std::string_view> known = {out.line_id_header, "trial", "year", "n", "trait", "value"};
        known.insert(known.end(), design_column_names.begin(), design_column_names.end());
        sheet.warn_unknown_columns(known, found);
    }

    // Only value cells vote, from the value column or from the trait columns, as a shape has one
    // or the other. The mark has to be settled over all rows first, because take parses and
    // rejects by it.
    decimal_mark_vote vote;
    for (const auto& row : sheet.rows()) {
        if (shape.long_form) vote.see(sheet.cell(row, shape.value_column));
        for (const auto column : shape.trait_columns) vote.see(sheet.cell(row, column));
    }
    out.mark = vote.decided();

    reader(sheet, shape, found, out).read_all(out.line_id_column, *shape.trial, *shape.year, shape.n);
    return out;
}

}  // namespace tandura::import
