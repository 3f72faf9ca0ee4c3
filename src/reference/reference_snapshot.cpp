// Reads lines, pedigree, trait summaries and dataset figures in three queries and writes the snapshot text.
#include "reference/reference_snapshot.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <sys/mman.h>
#include <nlohmann/json.hpp>

#include "common/json_text.hpp"
#include "common/line_years_file.hpp"
#include "common/sqlite.hpp"
#include "reference/reference_schema.hpp"

namespace tandura::reference {
namespace {

constexpr const char* lines_query =
    "SELECT l.line_id,l.has_genotype,l.observation_count,p.parent_1,p.parent_2 FROM lines l LEFT JOIN "
    "pedigree p ON "
    "p.line_id=l.line_id ORDER BY l.line_id";
constexpr const char* estimates_query =
    "SELECT line_id,trait,mean_value,units,observation_count FROM line_trait_summary ORDER BY line_id,trait";
constexpr const char* summary_query = "SELECT key,value FROM dataset_summary ORDER BY key";

// Where each query's columns come from, for errors that name them.
constexpr column_ref line_columns[] = {{"lines", "line_id"},
                                       {"lines", "has_genotype"},
                                       {"lines", "observation_count"},
                                       {"pedigree", "parent_1"},
                                       {"pedigree", "parent_2"}};
constexpr column_ref estimate_columns[] = {{"line_trait_summary", "line_id"},
                                           {"line_trait_summary", "trait"},
                                           {"line_trait_summary", "mean_value"},
                                           {"line_trait_summary", "units"},
                                           {"line_trait_summary", "observation_count"}};
constexpr column_ref summary_columns[] = {{"dataset_summary", "key"}, {"dataset_summary", "value"}};

// A summary value is parsed into a tree, and copying or freeing a tree recurses once per level.
constexpr std::size_t max_summary_depth = 64;

// A line as read: its texts live in a shared arena, so a record costs no allocation of its own.
struct line_record {
    std::uint32_t id_offset;
    std::uint32_t id_length;
    std::uint32_t parent_offset[2];
    std::uint32_t parent_length[2];
    std::int64_t observations;
    bool genotyped;
    bool has_parent[2];
};

struct estimate_record {
    std::uint32_t line;
    std::uint32_t trait;  // index into the interned texts, already written as JSON strings
    std::uint32_t unit;
    bool has_value;
    double value;
    std::int64_t observations;
};

// Line id → position of its record, by open addressing over the id arena: one flat array, no node per line.
class line_index {
public:
    line_index(std::string_view texts, const std::vector<line_record>& lines)
        : m_texts(texts), m_lines(lines) {
        std::size_t size = 16;
        while (size < lines.size() * 2) size *= 2;
        m_slots.assign(size, 0);
        m_mask = size - 1;
        for (std::uint32_t i = 0; i < lines.size(); ++i) {
            std::size_t slot = hash(id(i)) & m_mask;
            // A later record with the same id takes the slot over.
            while (m_slots[slot] != 0 && id(m_slots[slot] - 1) != id(i)) slot = (slot + 1) & m_mask;
            m_slots[slot] = i + 1;
        }
    }

    // The record's position, or -1.
    [[nodiscard]] std::int64_t find(std::string_view key) const {
        for (std::size_t slot = hash(key) & m_mask; m_slots[slot] != 0; slot = (slot + 1) & m_mask) {
            if (id(m_slots[slot] - 1) == key) return m_slots[slot] - 1;
        }
        return -1;
    }

private:
    static std::size_t hash(std::string_view text) { return std::hash<std::string_view>{}(text); }
    [[nodiscard]] std::string_view id(std::uint32_t line) const {
        return m_texts.substr(m_lines[line].id_offset, m_lines[line].id_length);
    }

    std::string_view m_texts;
    const std::vector<line_record>& m_lines;
    std::vector<std::uint32_t> m_slots;  // position + 1; 0 is empty
    std::size_t m_mask = 0;
};

// Trait codes and units repeat on every row: each distinct text is escaped once and referred to by number.
class interned_texts {
public:
    std::uint32_t intern(std::string_view text) {
        // Few distinct texts in practice: a scan beats hashing each row's text.
        if (m_texts.size() <= 16) {
            for (std::uint32_t i = 0; i < m_texts.size(); ++i) {
                if (m_texts[i] == text) return i;
            }
        } else if (const auto found = m_index.find(text); found != m_index.end()) {
            return found->second;
        }
        const auto id = static_cast<std::uint32_t>(m_texts.size());
        m_texts.emplace_back(text);
        std::string written;
        json_text::append_string(written, text);
        m_written.push_back(std::move(written));
        m_index.emplace(m_texts.back(), id);
        return id;
    }
    const std::string& written(std::uint32_t id) const { return m_written[id]; }
    std::size_t longest_written() const {
        std::size_t longest = 0;
        for (const auto& text : m_written) longest = std::max(longest, text.size());
        return longest;
    }

private:
    std::deque<std::string> m_texts;  // a deque never moves its elements: the index keeps views into them
    std::vector<std::string> m_written;
    std::unordered_map<std::string_view, std::uint32_t> m_index;
};

// Megabytes of text are written into fresh memory: with 2 MiB pages the kernel takes one fault where it would
// take 512. Only a hint; ignored where transparent huge pages are off.
void prefer_huge_pages(char* data, std::size_t size) {
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
    const auto base = reinterpret_cast<std::uintptr_t>(data);
    const auto begin = (base + huge - 1) & ~(huge - 1);
    const auto end = (base + size) & ~(huge - 1);
    if (end > begin) madvise(data + (begin - base), end - begin, MADV_HUGEPAGE);
}

// nlohmann's "[json.exception.parse_error.101] parse error at line L, column C: description" reworded as
// "description at line L column C".
std::string parse_error_text(const nlohmann::json::parse_error& e) {
    const std::string what = e.what();
    std::string line = "1";
    std::string column = std::to_string(e.byte);
    std::string description = what;
    const std::string marker = "at line ";
    if (const auto at = what.find(marker); at != std::string::npos) {
        const auto comma = what.find(", column ", at);
        const auto colon = comma == std::string::npos ? std::string::npos : what.find(": ", comma);
        if (colon != std::string::npos) {
            line = what.substr(at + marker.size(), comma - at - marker.size());
            column = what.substr(comma + 9, colon - comma - 9);
            description = what.substr(colon + 2);
        }
    } else if (const auto colon = what.find(": "); colon != std::string::npos) {
        description = what.substr(colon + 2);
    }
    return description + " at line " + line + " column " + column;
}

// One dataset figure: a JSON document, nested no deeper than a figure needs.
result<nlohmann::json> summary_value(std::string_view key, std::string_view text) {
    const auto problem = [&](const std::string& what) {
        return column_failure(summary_columns[1], "key " + std::string(key) + ": " + what);
    };
    if (json_text::nesting_depth(text, max_summary_depth) > max_summary_depth) {
        return problem("nested deeper than " + std::to_string(max_summary_depth) + " levels");
    }
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        return problem(parse_error_text(e));
    } catch (const nlohmann::json::exception& e) {
        // "[json.exception.out_of_range.406] number overflow parsing '1e999'": the part after the tag.
        const std::string what = e.what();
        const auto tag_end = what.find("] ");
        return problem(tag_end == std::string::npos ? what : what.substr(tag_end + 2));
    }
}

// Runs `query` and hands each row to `take`; the first failure, of a step or of `take`, ends the reading.
template <typename Take>
status for_each_row(sql::connection& db, const read_budget& budget, std::string_view query, Take take) {
    auto prepared = db.prepare(query);
    if (!prepared) return step_failure(db, budget, prepared.failure());
    sql::statement& row = prepared.value();
    for (;;) {
        auto stepped = row.step();
        if (!stepped) return step_failure(db, budget, stepped.failure());
        if (!stepped.value()) return success();
        if (auto taken = take(row); !taken) return taken.failure();
    }
}

// Everything the three queries read, before it is written out.
struct snapshot_rows {
    std::string texts;  // the lines' ids and parents, end to end
    std::vector<line_record> lines;
    interned_texts interned;
    std::vector<estimate_record> estimates;
    bool grouped = true;  // estimates already in line order: no regrouping needed
    std::map<std::string, nlohmann::json> summary;
    // Per line its year; empty when the programme keeps no years (then no line has `year`).
    std::vector<std::optional<int>> years;
    bool has_years = false;
};

// Lines, in query order.
status read_lines(sql::connection& db, const read_budget& budget, snapshot_rows& rows) {
    return for_each_row(db, budget, lines_query, [&](sql::statement& row) -> status {
        auto id = text_column(row, 0, line_columns[0]);
        if (!id) return id.failure();
        auto genotype = integer_column(row, 1, line_columns[1]);
        if (!genotype) return genotype.failure();
        auto observations = integer_column(row, 2, line_columns[2]);
        if (!observations) return observations.failure();

        line_record record{};
        record.id_offset = static_cast<std::uint32_t>(rows.texts.size());
        record.id_length = static_cast<std::uint32_t>(id.value().size());
        rows.texts.append(id.value());
        for (int p = 0; p < 2; ++p) {
            std::string_view parent;
            auto present = optional_text_column(row, 3 + p, line_columns[3 + p], parent);
            if (!present) return present.failure();
            record.has_parent[p] = present.value() != nullptr;
            record.parent_offset[p] = static_cast<std::uint32_t>(rows.texts.size());
            record.parent_length[p] = static_cast<std::uint32_t>(parent.size());
            rows.texts.append(parent);
        }
        record.genotyped = genotype.value() == 1;
        record.observations = observations.value();
        rows.lines.push_back(record);
        return success();
    });
}

// One estimate row, its line not yet placed.
result<estimate_record> estimate_of(sql::statement& row, std::string_view& line_id,
                                    interned_texts& interned) {
    auto id = text_column(row, 0, estimate_columns[0]);
    if (!id) return id.failure();
    auto trait = text_column(row, 1, estimate_columns[1]);
    if (!trait) return trait.failure();
    const int mean_type = row.column_type(2);
    if (mean_type != SQLITE_FLOAT && mean_type != SQLITE_INTEGER && mean_type != SQLITE_NULL) {
        return column_failure(estimate_columns[2], "expected a number or null");
    }
    estimate_record record{};
    record.has_value = mean_type != SQLITE_NULL;
    record.value =
        mean_type == SQLITE_INTEGER ? static_cast<double>(row.column_int64(2)) : row.column_double(2);
    auto units = text_column(row, 3, estimate_columns[3]);
    if (!units) return units.failure();
    auto count = integer_column(row, 4, estimate_columns[4]);
    if (!count) return count.failure();
    line_id = id.value();
    record.trait = interned.intern(trait.value());
    record.unit = interned.intern(units.value());
    record.observations = count.value();
    return record;
}

// Estimates of known lines; rows for unknown lines are dropped.
status read_estimates(sql::connection& db, const read_budget& budget, const line_index& index,
                      snapshot_rows& rows) {
    rows.estimates.reserve(rows.lines.size() * 4);  // four traits per line is the usual shape
    std::string previous_id;
    bool have_previous = false;
    std::int64_t previous_line = -1;  // rows come grouped by line: look each line up once
    return for_each_row(db, budget, estimates_query, [&](sql::statement& row) -> status {
        std::string_view line_id;
        auto record = estimate_of(row, line_id, rows.interned);
        if (!record) return record.failure();
        if (!have_previous || line_id != previous_id) {
            have_previous = true;
            previous_id.assign(line_id);
            previous_line = index.find(line_id);
        }
        if (previous_line < 0) return success();
        record.value().line = static_cast<std::uint32_t>(previous_line);
        if (!rows.estimates.empty() && rows.estimates.back().line > record.value().line) rows.grouped = false;
        rows.estimates.push_back(record.value());
        return success();
    });
}

// Dataset figures: each value is a JSON document; members come out in ascending key order.
status read_summary(sql::connection& db, const read_budget& budget, snapshot_rows& rows) {
    return for_each_row(db, budget, summary_query, [&](sql::statement& row) -> status {
        auto key = text_column(row, 0, summary_columns[0]);
        if (!key) return key.failure();
        auto value = text_column(row, 1, summary_columns[1]);
        if (!value) return value.failure();
        auto parsed = summary_value(key.value(), value.value());
        if (!parsed) return parsed.failure();
        rows.summary.insert_or_assign(std::string(key.value()), std::move(parsed.value()));
        return success();
    });
}

void append_estimate(std::string& out, const estimate_record& e, const interned_texts& interned) {
    out += "{\"observationCount\":";
    json_text::append_integer(out, e.observations);
    out += ",\"trait\":";
    out += interned.written(e.trait);
    out += ",\"unit\":";
    out += interned.written(e.unit);
    out += ",\"value\":";
    if (e.has_value) {
        json_text::append_real(out, e.value);
    } else {
        out += "null";
    }
    out += '}';
}

// The members of a line after its estimates; `year` only where the programme keeps years.
void append_line_tail(std::string& out, const line_record& line, std::string_view texts,
                      const std::optional<int>* year) {
    const std::string_view id = texts.substr(line.id_offset, line.id_length);
    out += line.genotyped ? R"(],"hasGenotype":true)" : R"(],"hasGenotype":false)";
    out += line.has_parent[0] || line.has_parent[1] ? R"(,"hasPedigree":true)" : R"(,"hasPedigree":false)";
    out += line.observations > 0 ? R"(,"hasPhenotype":true,"id":)" : R"(,"hasPhenotype":false,"id":)";
    json_text::append_string(out, id);
    out += ",\"knownParents\":[";
    bool first_parent = true;
    for (int p = 0; p < 2; ++p) {
        if (!line.has_parent[p]) continue;
        if (!first_parent) out += ',';
        first_parent = false;
        json_text::append_string(out, texts.substr(line.parent_offset[p], line.parent_length[p]));
    }
    out += "],\"name\":";
    json_text::append_string(out, id);
    out += ",\"phenotypeObservations\":";
    json_text::append_integer(out, line.observations);
    if (year != nullptr) {
        out += ",\"year\":";
        if (year->has_value()) {
            json_text::append_integer(out, **year);
        } else {
            out += "null";
        }
    }
    out += '}';
}

// Each line's year from the table kept beside the database; ids the table does not name have none.
void attach_years(snapshot_rows& rows, const line_years::year_table& table) {
    rows.has_years = true;
    rows.years.assign(rows.lines.size(), std::nullopt);
    for (std::size_t i = 0; i < rows.lines.size(); ++i) {
        const line_record& line = rows.lines[i];
        const auto found = table.find(std::string(rows.texts.substr(line.id_offset, line.id_length)));
        if (found != table.end()) rows.years[i] = found->second;
    }
}

std::string write_snapshot(const snapshot_rows& rows) {
    const auto& [texts, lines, interned, estimates, grouped, summary, years, has_years] = rows;
    // Group estimates by line, keeping their query order (a stable counting sort) unless already grouped.
    std::vector<std::uint32_t> first(lines.size() + 1, 0);
    for (const auto& e : estimates) ++first[e.line + 1];
    for (std::size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
    std::vector<std::uint32_t> order;
    if (!grouped) {
        order.resize(estimates.size());
        std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
        for (std::uint32_t i = 0; i < estimates.size(); ++i) order[next[estimates[i].line]++] = i;
    }

    // One allocation for the whole text: an upper bound of every piece, escaping included.
    constexpr std::size_t line_fixed = 216;
    constexpr std::size_t estimate_fixed = 56 + 20 + 24;
    const std::size_t capacity = texts.size() * 12 + lines.size() * line_fixed +
                                 estimates.size() * (estimate_fixed + 2 * interned.longest_written()) + 4096;
    std::string out;
    out.reserve(capacity);
    prefer_huge_pages(out.data(), out.capacity());
    out += "{\"lines\":[";
    for (std::uint32_t i = 0; i < lines.size(); ++i) {
        out += i == 0 ? "{\"estimates\":[" : ",{\"estimates\":[";
        for (std::uint32_t k = first[i]; k < first[i + 1]; ++k) {
            if (k != first[i]) out += ',';
            append_estimate(out, estimates[grouped ? k : order[k]], interned);
        }
        append_line_tail(out, lines[i], texts, has_years ? &years[i] : nullptr);
    }
    out += "],\"summary\":{";
    bool first_member = true;
    for (const auto& [key, value] : summary) {
        if (!first_member) out += ',';
        first_member = false;
        json_text::append_string(out, key);
        out += ':';
        json_text::append_value(out, value);
    }
    out += "}}";
    return out;
}

result<std::string> read_database(const std::string& path, const read_options& options) {
    auto opened = sql::connection::open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    if (!opened) {
        return error{"reference",
                     "Reference database unavailable: " + opened.failure().message + ": " + path};
    }
    sql::connection db = std::move(opened.value());
    if (auto set = db.busy_timeout(options.busy_timeout_ms); !set)
        return reader_failure(set.failure().message);
    read_budget budget{std::chrono::steady_clock::now() + options.time_budget, options.time_budget,
                       options.cancel};
    limit_reading(db, budget);
    if (auto checked = check_tables(db); !checked) return step_failure(db, budget, checked.failure());

    snapshot_rows rows;
    if (auto read = read_lines(db, budget, rows); !read) return read.failure();
    // Line id → position; a later record with the same id wins.
    const line_index index(rows.texts, rows.lines);
    if (auto read = read_estimates(db, budget, index, rows); !read) return read.failure();
    if (auto read = read_summary(db, budget, rows); !read) return read.failure();
    auto years = line_years::read_beside(path);
    if (!years) return error{"reference", "Line years unavailable: " + years.failure().message};
    if (years.value()) attach_years(rows, *years.value());
    return write_snapshot(rows);
}

}  // namespace

result<std::string> read_reference_database(const std::filesystem::path& database,
                                            const read_options& options) {
    const std::string& native = database.native();
    if (native.find('\0') != std::string::npos) {
        return error{"reference", "Reference database unavailable: the path contains a NUL character"};
    }
    if (json_text::find_invalid_utf8(native)) {
        return error{"reference", "Reference database unavailable: the path is not valid Unicode: " +
                                      json_text::to_valid_utf8(native)};
    }
    return read_database(native, options);
}

result<std::string> read_reference_snapshot(const std::filesystem::path& resource_dir,
                                            const read_options& options) {
    if (resource_dir.empty()) return error{"reference", "unable to resolve the resource directory"};
    std::error_code ec;
    const std::filesystem::path absolute =
        std::filesystem::absolute(resource_dir / database_relative_path, ec);
    if (ec) return error{"reference", "unable to resolve the resource directory: " + ec.message()};
    return read_reference_database(absolute.lexically_normal(), options);
}

}  // namespace tandura::reference
