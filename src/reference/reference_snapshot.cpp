// Reads lines, pedigree, trait summaries and dataset figures in three queries and writes the snapshot text.
#include "reference/reference_snapshot.hpp"

#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/facilities/sql/json_text.hpp"
#include "lib/facilities/sql/sqlite.hpp"

namespace tandura::reference {
namespace {

constexpr const char* lines_query =
    "SELECT l.line_id,l.has_genotype,l.observation_count,p.parent_1,p.parent_2 FROM lines l LEFT JOIN pedigree p ON "
    "p.line_id=l.line_id ORDER BY l.line_id";
constexpr const char* estimates_query =
    "SELECT line_id,trait,mean_value,units,observation_count FROM line_trait_summary ORDER BY line_id,trait";
constexpr const char* summary_query = "SELECT key,value FROM dataset_summary ORDER BY key";

error failure(std::string message) { return {"reference", std::move(message)}; }

const char* type_name(int type) {
    switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
    }
}

error invalid_type(const sql::statement& row, int index, int type) {
    const char* name = sqlite3_column_name(row.handle(), index);
    return failure(std::string("Invalid column type ") + type_name(type) + " at index: " + std::to_string(index) +
                   ", name: " + (name != nullptr ? name : ""));
}

// A text column: text holding valid UTF-8, nothing else.
result<std::string_view> text_column(const sql::statement& row, int index) {
    const int type = row.column_type(index);
    if (type != SQLITE_TEXT) return invalid_type(row, index, type);
    const std::string_view text = row.column_text(index);
    if (const auto bad = json_text::find_invalid_utf8(text)) {
        const char* name = sqlite3_column_name(row.handle(), index);
        return failure("invalid UTF-8 in column " + std::to_string(index) + " (" + (name != nullptr ? name : "") +
                       ") at byte " + std::to_string(*bad));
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

// Where a line record's pieces sit in the arenas.
struct line_slot {
    std::uint32_t id_offset;
    std::uint32_t id_length;
    std::uint32_t tail_offset;  // the record after its `estimates` array, pre-written
    std::uint32_t tail_length;
};

struct estimate_slot {
    std::uint32_t line;
    std::uint32_t offset;
    std::uint32_t length;
};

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
    auto opened = sql::connection::open(path, SQLITE_OPEN_READONLY);
    if (!opened) {
        return failure("Reference database unavailable: " + opened.failure().message + ": " + path);
    }
    sql::connection db = std::move(opened.value());
    if (auto set = db.busy_timeout(options.busy_timeout_ms); !set) return set.failure();

    // Lines, in query order. `ids` and `tails` are arenas so a record costs no allocation of its own.
    std::string ids;
    std::string tails;
    std::vector<line_slot> lines;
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
            std::string_view parent_1_text;
            std::string_view parent_2_text;
            auto parent_1 = optional_text_column(row, 3, parent_1_text);
            if (!parent_1) return parent_1.failure();
            auto parent_2 = optional_text_column(row, 4, parent_2_text);
            if (!parent_2) return parent_2.failure();
            const bool has_parent_1 = parent_1.value() != nullptr;
            const bool has_parent_2 = parent_2.value() != nullptr;

            line_slot slot{};
            slot.id_offset = static_cast<std::uint32_t>(ids.size());
            slot.id_length = static_cast<std::uint32_t>(id.value().size());
            ids.append(id.value());

            slot.tail_offset = static_cast<std::uint32_t>(tails.size());
            tails += genotype.value() == 1 ? "],\"hasGenotype\":true" : "],\"hasGenotype\":false";
            tails += has_parent_1 || has_parent_2 ? ",\"hasPedigree\":true" : ",\"hasPedigree\":false";
            tails += observations.value() > 0 ? ",\"hasPhenotype\":true,\"id\":" : ",\"hasPhenotype\":false,\"id\":";
            json_text::append_string(tails, id.value());
            tails += ",\"knownParents\":[";
            if (has_parent_1) json_text::append_string(tails, parent_1_text);
            if (has_parent_2) {
                if (has_parent_1) tails += ',';
                json_text::append_string(tails, parent_2_text);
            }
            tails += "],\"name\":";
            json_text::append_string(tails, id.value());
            tails += ",\"phenotypeObservations\":";
            json_text::append_integer(tails, observations.value());
            tails += '}';
            slot.tail_length = static_cast<std::uint32_t>(tails.size() - slot.tail_offset);
            lines.push_back(slot);
        }
    }

    // Line id → position; a later record with the same id wins.
    std::unordered_map<std::string_view, std::uint32_t> index;
    index.reserve(lines.size() * 2);
    for (std::uint32_t i = 0; i < lines.size(); ++i) {
        index.insert_or_assign(std::string_view(ids).substr(lines[i].id_offset, lines[i].id_length), i);
    }

    // Estimates, written as they are read; attached to their lines below.
    std::string estimates;
    std::vector<estimate_slot> estimate_slots;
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
            const double mean = mean_type == SQLITE_INTEGER ? static_cast<double>(row.column_int64(2))
                                                            : row.column_double(2);
            auto units = text_column(row, 3);
            if (!units) return units.failure();
            auto count = integer_column(row, 4);
            if (!count) return count.failure();

            if (!have_previous || line_id.value() != previous_id) {
                have_previous = true;
                previous_id.assign(line_id.value());
                const auto found = index.find(line_id.value());
                previous_line = found == index.end() ? -1 : static_cast<std::int64_t>(found->second);
            }
            if (previous_line < 0) continue;  // an estimate for no known line is dropped

            const auto offset = static_cast<std::uint32_t>(estimates.size());
            estimates += "{\"observationCount\":";
            json_text::append_integer(estimates, count.value());
            estimates += ",\"trait\":";
            json_text::append_string(estimates, trait.value());
            estimates += ",\"unit\":";
            json_text::append_string(estimates, units.value());
            estimates += ",\"value\":";
            if (mean_type == SQLITE_NULL) {
                estimates += "null";
            } else {
                json_text::append_real(estimates, mean);
            }
            estimates += '}';
            estimate_slots.push_back({static_cast<std::uint32_t>(previous_line), offset,
                                      static_cast<std::uint32_t>(estimates.size() - offset)});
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

    // Group estimates by line, keeping their query order (a stable counting sort).
    std::vector<std::uint32_t> first(lines.size() + 1, 0);
    for (const auto& slot : estimate_slots) ++first[slot.line + 1];
    for (std::size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
    std::vector<std::uint32_t> order(estimate_slots.size());
    {
        std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
        for (std::uint32_t i = 0; i < estimate_slots.size(); ++i) order[next[estimate_slots[i].line]++] = i;
    }

    std::string out;
    out.reserve(tails.size() + estimates.size() + estimate_slots.size() + lines.size() * 16 + 4096);
    out += "{\"lines\":[";
    for (std::uint32_t i = 0; i < lines.size(); ++i) {
        if (i != 0) out += ',';
        out += "{\"estimates\":[";
        for (std::uint32_t k = first[i]; k < first[i + 1]; ++k) {
            if (k != first[i]) out += ',';
            const auto& slot = estimate_slots[order[k]];
            out.append(estimates, slot.offset, slot.length);
        }
        out.append(tails, lines[i].tail_offset, lines[i].tail_length);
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

result<std::string> read_reference_database(const std::filesystem::path& database, const read_options& options) {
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

result<std::string> read_reference_snapshot(const std::filesystem::path& resource_dir, const read_options& options) {
    if (resource_dir.empty()) return failure("unable to resolve the resource directory");
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(resource_dir / database_relative_path, ec);
    if (ec) return failure("unable to resolve the resource directory: " + ec.message());
    return read_reference_database(absolute.lexically_normal(), options);
}

void register_reference_commands(bridge::command_registry& registry, const facilities::facility_context& context) {
    registry.add("reference_snapshot", [resource_dir = context.paths.resource_dir](const bridge::json&, bridge::reply answer) {
        auto snapshot = read_reference_snapshot(resource_dir);
        if (snapshot) {
            answer.ok_raw(std::move(snapshot.value()));
        } else {
            answer.fail(snapshot.failure().message);
        }
    });
}

}  // namespace tandura::reference
