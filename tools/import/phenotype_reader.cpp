// Two passes over the rows: the first decides how decimals are written, the second reads the values.
#include "phenotype_reader.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "input_limits.hpp"
#include "line_id_check.hpp"
#include "table.hpp"

namespace tandura::import {
namespace {

constexpr std::array<bool, trait_count> is_rating = {false, false, true, true};

std::optional<int> trait_index(std::string_view code) {
    const std::string wanted = lower_case(code);
    for (int t = 0; t < trait_count; ++t)
        if (lower_case(tools::reference_trait_codes[t]) == wanted) return t;
    return std::nullopt;
}

// Where each trait's value sits in a row: a column per trait (wide) or the trait named in the row (long).
struct layout {
    bool long_form = false;
    std::array<std::optional<std::size_t>, trait_count> trait_columns;
    std::size_t trait_column = 0;
    std::size_t value_column = 0;
};

std::optional<layout> find_layout(const table& sheet, diagnostics& found) {
    layout out;
    if (sheet.column("trait") && sheet.column("value")) {
        out.long_form = true;
        out.trait_column = *sheet.column("trait");
        out.value_column = *sheet.column("value");
        return out;
    }
    bool any = false;
    for (int t = 0; t < trait_count; ++t) {
        out.trait_columns[t] = sheet.column(tools::reference_trait_codes[t]);
        any = any || out.trait_columns[t].has_value();
    }
    if (any) return out;
    std::string header_text;
    for (const auto& name : sheet.header()) header_text += (header_text.empty() ? "" : ",") + name;
    found.error(
        "missing_column",
        "no trait column: give GY, DTF, NO or LB columns (one row per plot), or trait and value columns",
        {sheet.file_name(), 1, 0, {}, header_text});
    return std::nullopt;
}

class reader {
public:
    using trial_key = std::pair<std::string, std::int64_t>;  // a trial's name and year

    reader(const table& sheet, const layout& shape, diagnostics& found, phenotype_input& out)
        : m_sheet(sheet), m_shape(shape), m_found(found), m_out(out) {}

    void read_all(std::size_t id_column, std::size_t trial_column, std::size_t year_column,
                  std::optional<std::size_t> n_column) {
        for (const auto& row : m_sheet.rows()) {
            const std::string_view id = m_sheet.cell(row, id_column);
            if (id.empty()) {
                m_found.error("missing_line_id", "the row has no line_id", m_sheet.at(row, id_column));
                continue;
            }
            if (!check_line_id(id, "line_id", m_sheet.at(row, id_column), m_found)) continue;
            const std::string_view trial = m_sheet.cell(row, trial_column);
            if (trial.empty())
                m_found.error("missing_trial", "the row has no trial", m_sheet.at(row, trial_column));
            const auto year = year_of(row, year_column);
            const auto n = plots_of(row, n_column);
            if (!n || trial.empty() || !year) continue;
            ++m_out.rows;
            const trial_key where{std::string(trial), *year};
            const bool any =
                m_shape.long_form ? read_long(row, id, where, *n) : read_wide(row, id, where, *n);
            if (any) count_plot(row, id, where, *n);
        }
        for (const auto& entry : m_long_plots) m_out.plots += entry.second;
        m_out.trials = m_trials.size();
        m_out.years = m_years.size();
        if (!m_years.empty()) {
            m_out.first_year = *m_years.begin();
            m_out.last_year = *m_years.rbegin();
        }
    }

private:
    std::optional<std::int64_t> year_of(const table::row& row, std::size_t column) {
        const auto year = parse_whole(m_sheet.cell(row, column));
        if (!year) {
            m_found.error("not_a_number", "year must be a whole number", m_sheet.at(row, column));
            return std::nullopt;
        }
        if (*year < first_plausible_year || *year > last_plausible_year) {
            m_found.error("implausible_value", "year must be a year of four digits, 1000 to 9999",
                          m_sheet.at(row, column));
            return std::nullopt;
        }
        return year;
    }

    // The plots a row stands for: its n, 1 without an n column or value; nothing (reported) for a bad n.
    std::optional<std::uint64_t> plots_of(const table::row& row, std::optional<std::size_t> n_column) {
        if (!n_column || is_missing(m_sheet.cell(row, *n_column))) return 1;
        const auto plots = parse_whole(m_sheet.cell(row, *n_column));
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
    void count_plot(const table::row& row, std::string_view id, const trial_key& where, std::uint64_t n) {
        auto& line = line_of(id, row.line);
        if (!line.first_year || where.second < *line.first_year) line.first_year = where.second;
        m_trials.insert(where);
        m_years.insert(where.second);
        // One plot per wide row; in the long layout a line's plot in a trial carries every trait.
        if (m_shape.long_form) {
            auto& weight = m_long_plots[{std::string(id), where.first, where.second}];
            weight = std::max(weight, n);
        } else {
            m_out.plots += n;
        }
    }

    line_phenotypes& line_of(std::string_view id, std::size_t line) {
        auto [at, added] = m_out.lines.try_emplace(std::string(id));
        if (added) {
            at->second.first_line = line;
            m_out.line_order.push_back(at->first);
        }
        return at->second;
    }

    // True when the value was recorded.
    bool take(const table::row& row, std::string_view id, const trial_key& where, int trait,
              std::size_t column, std::uint64_t n) {
        const std::string_view text = m_sheet.cell(row, column);
        if (is_missing(text)) return false;
        const auto value = parse_decimal(text, m_out.mark);
        if (!value) {
            m_found.error(
                "not_a_number",
                std::string(tools::reference_trait_codes[trait]) + " value is not a number" +
                    (m_out.mark == decimal_mark::comma ? " (this file writes decimals with a comma)" : ""),
                m_sheet.at(row, column));
            return false;
        }
        if (std::abs(*value) > max_phenotype_magnitude) {
            m_found.error("implausible_value",
                          std::string(tools::reference_trait_codes[trait]) +
                              " value is outside the plausible range, -1,000,000 to 1,000,000",
                          m_sheet.at(row, column));
            return false;
        }
        if (is_rating[trait] && (*value < 0 || *value > 9))
            m_found.warn("rating_out_of_range", "ratings outside 0-9 were kept and are flagged here",
                         std::string(tools::reference_trait_codes[trait]) + " rating outside 0-9",
                         m_sheet.at(row, column));
        auto& line = line_of(id, row.line);
        line.sum[trait] += *value * static_cast<double>(n);
        line.observations[trait] += n;
        auto [tally, added] = line.trials[trait].try_emplace(where);
        if (added) tally->second = {where.first, where.second, 0, 0.0};
        tally->second.records += n;
        tally->second.sum += *value * static_cast<double>(n);
        ++m_out.records[trait];
        m_out.observations[trait] += n;
        return true;
    }

    bool read_wide(const table::row& row, std::string_view id, const trial_key& where, std::uint64_t n) {
        bool any = false;
        for (int t = 0; t < trait_count; ++t)
            if (m_shape.trait_columns[t]) any = take(row, id, where, t, *m_shape.trait_columns[t], n) || any;
        return any;
    }

    bool read_long(const table::row& row, std::string_view id, const trial_key& where, std::uint64_t n) {
        const std::string_view code = m_sheet.cell(row, m_shape.trait_column);
        const auto trait = trait_index(code);
        if (!trait) {
            m_found.warn("unknown_trait", "rows of traits other than GY, DTF, NO and LB were ignored",
                         "unknown trait", m_sheet.at(row, m_shape.trait_column));
            return false;
        }
        return take(row, id, where, *trait, m_shape.value_column, n);
    }

    const table& m_sheet;
    const layout& m_shape;
    diagnostics& m_found;
    phenotype_input& m_out;
    std::set<std::pair<std::string, std::int64_t>> m_trials;
    std::set<std::int64_t> m_years;
    std::map<std::tuple<std::string, std::string, std::int64_t>, std::uint64_t> m_long_plots;
};

}  // namespace

std::optional<phenotype_input> read_phenotypes(const source_file& file, diagnostics& found) {
    auto sheet = table::read(file, found);
    if (!sheet) return std::nullopt;
    const bool has_columns = sheet->require({"line_id", "trial", "year"}, found);
    const auto shape = find_layout(*sheet, found);
    if (!has_columns || !shape) return std::nullopt;

    phenotype_input out;
    out.file = sheet->file_name();
    out.delimiter = sheet->delimiter();
    out.long_layout = shape->long_form;
    out.line_id_column = *sheet->column("line_id");
    out.line_id_header = sheet->header()[out.line_id_column];
    std::vector<std::string_view> known = {"line_id", "trial", "year", "n"};
    if (shape->long_form) {
        known.insert(known.end(), {"trait", "value"});
    } else {
        for (const char* code : tools::reference_trait_codes) known.emplace_back(code);
    }
    sheet->warn_unknown_columns(known, found);

    decimal_mark_vote vote;
    for (const auto& row : sheet->rows()) {
        if (shape->long_form) vote.see(sheet->cell(row, shape->value_column));
        for (const auto& column : shape->trait_columns)
            if (column) vote.see(sheet->cell(row, *column));
    }
    out.mark = vote.decided();

    reader(*sheet, *shape, found, out)
        .read_all(out.line_id_column, *sheet->column("trial"), *sheet->column("year"), sheet->column("n"));
    return out;
}

}  // namespace tandura::import
