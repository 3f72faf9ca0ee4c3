// Reads lines, pedigree, trait summaries and dataset figures in three queries and writes the snapshot text.
#include "reference/reference_snapshot.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <sys/mman.h>
#include <nlohmann/json.hpp>

#include "common/json_text.hpp"
#include "common/sqlite.hpp"

namespace tandura::reference {
namespace {

constexpr const char* lines_query =
    "SELECT l.line_id,l.has_genotype,l.observation_count,p.parent_1,p.parent_2 FROM lines l LEFT JOIN "
    "pedigree p ON "
    "p.line_id=l.line_id ORDER BY l.line_id";
constexpr const char* estimates_query =
    "SELECT line_id,trait,mean_value,units,observation_count FROM line_trait_summary ORDER BY line_id,trait";
constexpr const char* summary_query = "SELECT key,value FROM dataset_summary ORDER BY key";

error failure(std::string message) {
    return {"reference", std::move(message)};
}

const char* type_name(int type) {
    switch (type) {
        case SQLITE_INTEGER:
            return "Integer";
        case SQLITE_FLOAT:
            return "Real";
        case SQLITE_TEXT:
            return "Text";
        case SQLITE_BLOB:
            return "Blob";
        default:
            return "Null";
    }
}

error invalid_type(const sql::statement& row, int index, int type) {
    const char* name = sqlite3_column_name(row.handle(), index);
    return failure(std::string("Invalid column type ") + type_name(type) +
                   " at index: " + std::to_string(index) + ", name: " + (name != nullptr ? name : ""));
}

// A text column: text holding valid UTF-8, nothing else.
result<std::string_view> text_column(const sql::statement& row, int index) {
    const int type = row.column_type(index);
    if (type != SQLITE_TEXT) return invalid_type(row, index, type);
    const std::string_view text = row.column_text(index);
    if (const auto bad = json_text::find_invalid_utf8(text)) {
        const char* name = sqlite3_column_name(row.handle(), index);
        return failure("invalid UTF-8 in column " + std::to_string(index) + " (" +
                       (name != nullptr ? name : "") + ") at byte " + std::to_string(*bad));
    }
    return text;
}

// A nullable text column: nothing when null.
result<const char*> optional_text_column(const sql::statement& row, int index, std::string_view& text) {
    if (row.column_type(index) == SQLITE_NULL) return static_cast<const char*>(nullptr);
    auto value = text_column(row, index);
    if (!value) return value.failure();
    text = value.value();
    return text.data();
}

result<std::int64_t> integer_column(const sql::statement& row, int index) {
    const int type = row.column_type(index);
    if (type != SQLITE_INTEGER) return invalid_type(row, index, type);
    return row.column_int64(index);
}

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
    std::int64_t find(std::string_view key) const {
        for (std::size_t slot = hash(key) & m_mask; m_slots[slot] != 0; slot = (slot + 1) & m_mask) {
            if (id(m_slots[slot] - 1) == key) return m_slots[slot] - 1;
        }
        return -1;
    }

private:
    static std::size_t hash(std::string_view text) { return std::hash<std::string_view>{}(text); }
    std::string_view id(std::uint32_t line) const {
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
    constexpr std::uintptr_t huge = 2u << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(huge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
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

result<std::string> read_database(const std::string& path, const read_options& options) {
    auto opened = sql::connection::open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    if (!opened) {
        return failure("Reference database unavailable: " + opened.failure().message + ": " + path);
    }
    sql::connection db = std::move(opened.value());
    if (auto set = db.busy_timeout(options.busy_timeout_ms); !set) return set.failure();

    // Lines, in query order.
    std::string texts;
    std::vector<line_record> lines;
    {
        auto prepared = db.prepare(lines_query);
        if (!prepared) return prepared.failure();
        sql::statement& row = prepared.value();
        for (;;) {
            auto stepped = row.step();
            if (!stepped) return stepped.failure();
            if (!stepped.value()) break;

            auto id = text_column(row, 0);
            if (!id) return id.failure();
            auto genotype = integer_column(row, 1);
            if (!genotype) return genotype.failure();
            auto observations = integer_column(row, 2);
            if (!observations) return observations.failure();

            line_record record{};
            record.id_offset = static_cast<std::uint32_t>(texts.size());
            record.id_length = static_cast<std::uint32_t>(id.value().size());
            texts.append(id.value());
            for (int p = 0; p < 2; ++p) {
                std::string_view parent;
                auto present = optional_text_column(row, 3 + p, parent);
                if (!present) return present.failure();
                record.has_parent[p] = present.value() != nullptr;
                record.parent_offset[p] = static_cast<std::uint32_t>(texts.size());
                record.parent_length[p] = static_cast<std::uint32_t>(parent.size());
                texts.append(parent);
            }
            record.genotyped = genotype.value() == 1;
            record.observations = observations.value();
            lines.push_back(record);
        }
    }

    // Line id → position; a later record with the same id wins.
    const std::string_view all_texts(texts);
    const line_index index(all_texts, lines);

    // Estimates of known lines; rows for unknown lines are dropped.
    interned_texts interned;
    std::vector<estimate_record> estimates;
    estimates.reserve(lines.size() * 4);  // four traits per line is the usual shape
    bool grouped = true;                  // rows already in line order: no regrouping needed
    {
        auto prepared = db.prepare(estimates_query);
        if (!prepared) return prepared.failure();
        sql::statement& row = prepared.value();
        std::string previous_id;
        bool have_previous = false;
        std::int64_t previous_line = -1;  // rows come grouped by line: look each line up once
        for (;;) {
            auto stepped = row.step();
            if (!stepped) return stepped.failure();
            if (!stepped.value()) break;

            auto line_id = text_column(row, 0);
            if (!line_id) return line_id.failure();
            auto trait = text_column(row, 1);
            if (!trait) return trait.failure();
            const int mean_type = row.column_type(2);
            if (mean_type != SQLITE_FLOAT && mean_type != SQLITE_INTEGER && mean_type != SQLITE_NULL) {
                return invalid_type(row, 2, mean_type);
            }
            estimate_record record{};
            record.has_value = mean_type != SQLITE_NULL;
            record.value =
                mean_type == SQLITE_INTEGER ? static_cast<double>(row.column_int64(2)) : row.column_double(2);
            auto units = text_column(row, 3);
            if (!units) return units.failure();
            auto count = integer_column(row, 4);
            if (!count) return count.failure();

            if (!have_previous || line_id.value() != previous_id) {
                have_previous = true;
                previous_id.assign(line_id.value());
                previous_line = index.find(line_id.value());
            }
            if (previous_line < 0) continue;

            record.line = static_cast<std::uint32_t>(previous_line);
            record.trait = interned.intern(trait.value());
            record.unit = interned.intern(units.value());
            record.observations = count.value();
            if (!estimates.empty() && estimates.back().line > record.line) grouped = false;
            estimates.push_back(record);
        }
    }

    // Dataset figures: each value is a JSON document; members come out in ascending key order.
    std::map<std::string, nlohmann::json> summary;
    {
        auto prepared = db.prepare(summary_query);
        if (!prepared) return prepared.failure();
        sql::statement& row = prepared.value();
        for (;;) {
            auto stepped = row.step();
            if (!stepped) return stepped.failure();
            if (!stepped.value()) break;
            auto key = text_column(row, 0);
            if (!key) return key.failure();
            auto value = text_column(row, 1);
            if (!value) return value.failure();
            try {
                summary.insert_or_assign(std::string(key.value()), nlohmann::json::parse(value.value()));
            } catch (const nlohmann::json::parse_error& e) {
                return failure(parse_error_text(e));
            }
        }
    }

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
    constexpr std::size_t line_fixed = 200;
    constexpr std::size_t estimate_fixed = 56 + 20 + 24;
    const std::size_t capacity = texts.size() * 12 + lines.size() * line_fixed +
                                 estimates.size() * (estimate_fixed + 2 * interned.longest_written()) + 4096;
    std::string out;
    out.reserve(capacity);
    prefer_huge_pages(out.data(), out.capacity());
    out += "{\"lines\":[";
    for (std::uint32_t i = 0; i < lines.size(); ++i) {
        const line_record& line = lines[i];
        out += i == 0 ? "{\"estimates\":[" : ",{\"estimates\":[";
        for (std::uint32_t k = first[i]; k < first[i + 1]; ++k) {
            const estimate_record& e = estimates[grouped ? k : order[k]];
            out += k == first[i] ? "{\"observationCount\":" : ",{\"observationCount\":";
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
        const std::string_view id = all_texts.substr(line.id_offset, line.id_length);
        out += line.genotyped ? "],\"hasGenotype\":true" : "],\"hasGenotype\":false";
        out += line.has_parent[0] || line.has_parent[1] ? ",\"hasPedigree\":true" : ",\"hasPedigree\":false";
        out += line.observations > 0 ? ",\"hasPhenotype\":true,\"id\":" : ",\"hasPhenotype\":false,\"id\":";
        json_text::append_string(out, id);
        out += ",\"knownParents\":[";
        bool first_parent = true;
        for (int p = 0; p < 2; ++p) {
            if (!line.has_parent[p]) continue;
            if (!first_parent) out += ',';
            first_parent = false;
            json_text::append_string(out, all_texts.substr(line.parent_offset[p], line.parent_length[p]));
        }
        out += "],\"name\":";
        json_text::append_string(out, id);
        out += ",\"phenotypeObservations\":";
        json_text::append_integer(out, line.observations);
        out += '}';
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

}  // namespace

result<std::string> read_reference_database(const std::filesystem::path& database,
                                            const read_options& options) {
    const std::string& native = database.native();
    if (native.find('\0') != std::string::npos) {
        return failure("Reference database unavailable: the path contains a NUL character");
    }
    if (json_text::find_invalid_utf8(native)) {
        return failure("Reference database unavailable: the path is not valid Unicode: " +
                       json_text::to_valid_utf8(native));
    }
    return read_database(native, options);
}

result<std::string> read_reference_snapshot(const std::filesystem::path& resource_dir,
                                            const read_options& options) {
    if (resource_dir.empty()) return failure("unable to resolve the resource directory");
    std::error_code ec;
    const std::filesystem::path absolute =
        std::filesystem::absolute(resource_dir / database_relative_path, ec);
    if (ec) return failure("unable to resolve the resource directory: " + ec.message());
    return read_reference_database(absolute.lexically_normal(), options);
}

void register_reference_commands(bridge::command_registry& registry,
                                 const facilities::facility_context& context) {
    registry.add("reference_snapshot",
                 [resource_dir = context.paths.resource_dir](const bridge::json&, bridge::reply answer) {
                     auto snapshot = read_reference_snapshot(resource_dir);
                     if (snapshot) {
                         answer.ok_raw(std::move(snapshot.value()));
                     } else {
                         answer.fail(snapshot.failure().message);
                     }
                 });
}

}  // namespace tandura::reference
