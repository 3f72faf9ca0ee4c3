// Programme folders on disk: ids, the description each import wrote, and the kept active id.
#include "programmes/programme_store.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <random>

#include "common/sqlite.hpp"
#include "reference/reference_snapshot.hpp"

namespace tandura::programmes {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Keeps each imported programme as a folder named by its id, beside a built-in sample whose files
// lie in the resource and configuration directories. locate() is the common gate: listing, the
// kept active id and removal all go through it, and it takes only the sample's id or one that fits
// the strict id form, which keeps dots and slashes out of the paths built from it. New ids come
// from reserve_id, and remove_unfinished_imports finds by suffix what an interrupted import left.
// Apart from the sample's counts, answers are read from disk on each call, so changed folders show
// up at once.
constexpr std::size_t k_max_id_length = 64;
// With the hyphen and six random digits, a made id has at most 40 + 1 + 6 = 47 characters, within
// the limit of 64.
constexpr std::size_t k_max_stem_length = 40;
// The dot cannot occur in a valid id, so a folder with this ending is never taken for a programme.
constexpr const char* k_partial_suffix = ".partial";

error refusal(std::string message) {
    return {"programme", std::move(message)};
}

std::string random_suffix() {
    std::random_device device;
    std::uniform_int_distribution<unsigned> digit(0, 15);
    std::string suffix;
    // Six hexadecimal digits give 16^6 = 16,777,216 endings; reserve_id still checks that the id
    // is free.
    for (int i = 0; i < 6; ++i) suffix += "0123456789abcdef"[digit(device)];
    return suffix;
}

std::optional<json> read_json_file(const fs::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    // With exceptions off, malformed text becomes a discarded value. That, a missing file and a
    // document that is not an object all give nothing, so callers can look up keys directly.
    json document = json::parse(in, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;
    return document;
}

bool is_real_directory(const fs::path& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a link to a folder is not accepted as a programme.
    // A missing path gives false instead of throwing.
    return fs::is_directory(fs::symlink_status(path, ec));
}

bool is_real_file(const fs::path& path) {
    std::error_code ec;
    // As for directories: a link to a regular file does not count.
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

json read_sample_counts(const fs::path& database) {
    auto db = sql::connection::open(database.string(), SQLITE_OPEN_READONLY);
    if (!db) return nullptr;
    // A comparison is 0 or 1 in SQLite, so its sum counts the matching lines: has_genotype of 1, 0
    // and 1 gives 2. The inner query counts pedigree rows with at least one known parent.
    auto query = db.value().prepare(
        "SELECT count(*), sum(has_genotype <> 0), sum(observation_count > 0), "
        "(SELECT count(*) FROM pedigree WHERE parent_1 IS NOT NULL OR parent_2 IS NOT NULL) FROM lines");
    if (!query) return nullptr;
    auto row = query.value().step();
    // The first test catches a failed step, the second a step that gave no row; both answer null,
    // as a database that cannot be opened does.
    if (!row || !row.value()) return nullptr;
    const auto& q = query.value();
    return json{{"lines", q.column_int64(0)},
                {"genotyped_lines", q.column_int64(1)},
                {"phenotyped_lines", q.column_int64(2)},
                {"pedigree_lines", q.column_int64(3)}};
}

// What the import's report says per trait, shortened to the figures a list shows. Programmes imported
// before the report took the bundle's names call the forward-in-time correlation forward_in_time_r.
json validation_summary(const json& validation) {
    if (!validation.is_object()) return nullptr;
    json summary = json::object();
    for (const auto& [trait, figures] : validation.items()) {
        if (!figures.is_object()) continue;
        // A missing figure becomes null, so each trait has the same keys. A report that has only
        // forward_in_time_r at 0.4 gives forward_r 0.4; when both names are present, forward_r
        // wins.
        summary[trait] = {
            {"records", figures.value("records", json(nullptr))},
            {"heritability", figures.value("heritability", json(nullptr))},
            {"cross_validated_spearman", figures.value("cross_validated_spearman", json(nullptr))},
            {"forward_r", figures.value("forward_r", figures.value("forward_in_time_r", json(nullptr)))},
            // A programme without recorded crosses is validated at the line level only.
            {"line_r", figures.value("line_r", json(nullptr))}};
    }
    return summary;
}

// The reference database's size on disk, as Settings shows it; null when it cannot be read.
json file_bytes(const fs::path& file) {
    std::error_code ec;
    const auto bytes = fs::file_size(file, ec);
    return ec ? json(nullptr) : json(bytes);
}

json sources_of(const json& description) {
    json files = json::array();
    // A description without a `sources` list gives an empty array, and entries that are not
    // objects are passed over.
    if (const auto it = description.find("sources"); it != description.end() && it->is_array()) {
        for (const json& source : *it) {
            if (source.is_object()) {
                files.push_back({{"role", source.value("role", "")}, {"file", source.value("file", "")}});
            }
        }
    }
    return files;
}

}  // namespace

bool is_valid_programme_id(std::string_view id) {
    // "rice-2" passes; "", "-rice", "rice-", "Rice" and "../rice" do not.
    if (id.empty() || id.size() > k_max_id_length || id.front() == '-' || id.back() == '-') return false;
    return std::all_of(id.begin(), id.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

std::string make_programme_id(std::string_view name) {
    std::string stem;
    for (const char c : name) {
        // Tested before each character, so the stem stops at 40 however long the name is.
        if (stem.size() >= k_max_stem_length) break;
        // std::isalnum is undefined for negative values, which a plain char may hold for bytes
        // outside ASCII.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 && byte < 0x80) {
            stem += static_cast<char>(std::tolower(byte));
        } else if (!stem.empty() && stem.back() != '-') {
            stem += '-';
        }
    }
    while (!stem.empty() && stem.back() == '-') stem.pop_back();
    // Reached by names without an ASCII letter or digit, such as one written wholly in another
    // script.
    if (stem.empty()) stem = "programme";
    return stem + "-" + random_suffix();
}

json programme_store::list(std::string_view active) const {
    json programmes = json::array();
    // The sample always comes first, outside the sorting below, and has the same keys as an
    // imported entry, with null where it has nothing to say.
    programmes.push_back(
        {{"id", sample_id},
         {"name", sample_name},
         {"active", active == sample_id},
         {"builtin", true},
         {"simulated", true},
         {"created", nullptr},
         {"counts", sample_counts()},
         {"validation", nullptr},
         {"trait_table", nullptr},
         {"sources", json::array()},
         {"database_bytes", file_bytes(m_paths.resource_dir / reference::database_relative_path)},
         {"bundle", nullptr}});

    std::vector<json> imported;
    std::error_code ec;
    // The error code keeps a missing programmes folder from throwing: the loop does not run, and
    // the list holds just the sample.
    for (fs::directory_iterator it(m_paths.programmes_dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string id = it->path().filename().string();
        if (!is_valid_programme_id(id) || !locate(id)) continue;
        const auto description = read_json_file(it->path() / description_file);
        // A complete folder without a readable description can still be located by its id, but is
        // not listed.
        if (!description) continue;
        imported.push_back({{"id", id},
                            {"name", description->value("name", id)},
                            {"active", active == id},
                            {"builtin", false},
                            {"simulated", description->value("simulated", false)},
                            {"created", description->value("created", json(nullptr))},
                            {"counts", description->value("counts", json(nullptr))},
                            {"validation", validation_summary(description->value("validation", json()))},
                            // Null for the sample and for imports from before trait tables: GY, DTF, NO, LB.
                            {"trait_table", description->value("trait_table", json(nullptr))},
                            {"sources", sources_of(*description)},
                            {"database_bytes", file_bytes(it->path() / reference_file)},
                            {"bundle", (it->path() / bundle_folder).string()}});
    }
    std::sort(imported.begin(), imported.end(), [](const json& a, const json& b) {
        const std::string created_a = a["created"].is_string() ? a["created"].get<std::string>() : "";
        const std::string created_b = b["created"].is_string() ? b["created"].get<std::string>() : "";
        // Dates are compared as text, the greatest first. An entry without one counts as an empty
        // string and goes last, and equal dates fall back to the id, so the order stays the same
        // between calls.
        return created_a != created_b ? created_a > created_b : a["id"] < b["id"];
    });
    for (auto& entry : imported) programmes.push_back(std::move(entry));
    return programmes;
}

const json& programme_store::sample_counts() const {
    // Read on first use and then kept for as long as the store lives. A failed read is kept too,
    // as null.
    if (!m_sample_counts) {
        m_sample_counts = read_sample_counts(m_paths.resource_dir / reference::database_relative_path);
    }
    return *m_sample_counts;
}

result<programme_location> programme_store::locate(std::string_view id) const {
    // Answered without looking at the disk. The sample has an empty bundle path, and its workspace
    // lies in the configuration directory, apart from the resources.
    if (id == sample_id) {
        return programme_location{std::string(sample_id),
                                  m_paths.resource_dir / reference::database_relative_path, fs::path(),
                                  m_paths.config_dir / "tandura.db"};
    }
    if (!is_valid_programme_id(id)) return refusal("no programme has the id " + json(id).dump());
    const fs::path home = folder(id);
    if (!is_real_directory(home)) return refusal("no programme has the id " + std::string(id));
    // A folder that lacks a part gets its own message, apart from an unknown id. An import still
    // being written fails here too if its parts are not yet in place.
    if (!is_real_file(home / reference_file) || !is_real_directory(home / bundle_folder)) {
        return refusal("the programme " + std::string(id) + " is incomplete: its " + reference_file + " or " +
                       bundle_folder + "/ is missing");
    }
    return programme_location{std::string(id), home / reference_file, home / bundle_folder,
                              home / workspace_file};
}

std::string programme_store::active_id() const {
    std::ifstream in(m_paths.config_dir / active_file);
    std::string id;
    // No file, or an empty one, means that nothing was kept. getline drops the newline that
    // remember_active writes.
    if (!in || !std::getline(in, id)) return std::string(sample_id);
    return locate(id) ? id : std::string(sample_id);
}

status programme_store::remember_active(std::string_view id) const {
    std::error_code ec;
    fs::create_directories(m_paths.config_dir, ec);
    if (ec) return refusal("cannot create " + m_paths.config_dir.string() + ": " + ec.message());
    // Written beside and renamed over, so a crash never leaves half an id.
    const fs::path target = m_paths.config_dir / active_file;
    // In the same directory as the target, so the rename stays within one file system and replaces
    // the old file in a single step.
    const fs::path staged = m_paths.config_dir / (std::string(active_file) + ".new");
    {
        std::ofstream out(staged, std::ios::trunc);
        out << id << '\n';
        // Flushed before the test so that a failed write shows here, while the old file is still
        // untouched; the block then closes the stream before the rename.
        out.flush();
        if (!out) return refusal("cannot write " + staged.string());
    }
    fs::rename(staged, target, ec);
    if (ec) return refusal("cannot write " + target.string() + ": " + ec.message());
    return success();
}

status programme_store::remove(std::string_view id, std::string_view active) const {
    if (id == sample_id) return refusal("the sample programme cannot be removed");
    if (id == active) return refusal("the active programme cannot be removed: switch to another one first");
    if (auto found = locate(id); !found) {
        // An incomplete folder may still go; an unknown id may not.
        if (!is_valid_programme_id(id) || !is_real_directory(folder(id))) return found.failure();
    }
    std::error_code ec;
    // On either path the id has passed is_valid_programme_id by now, so only a direct child of the
    // programmes folder can be deleted.
    fs::remove_all(folder(id), ec);
    if (ec) return refusal("cannot remove the programme " + std::string(id) + ": " + ec.message());
    return success();
}

result<std::string> programme_store::reserve_id(std::string_view name) const {
    std::error_code ec;
    fs::create_directories(m_paths.programmes_dir, ec);
    if (ec) return refusal("cannot create " + m_paths.programmes_dir.string() + ": " + ec.message());
    // A clash is met with a fresh random ending; after 16 the call gives up instead of looping for
    // ever, for instance when the folder cannot be examined.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string id = make_programme_id(name);
        const fs::path home = folder(id);
        // The .partial name must be free as well, since that is where an unfinished import of the
        // same id would lie. No folder is made here.
        if (!fs::exists(home, ec) && !fs::exists(fs::path(home.string() + k_partial_suffix), ec)) return id;
    }
    return refusal("no free programme id could be found");
}

fs::path programme_store::folder(std::string_view id) const {
    return m_paths.programmes_dir / std::string(id);
}

void programme_store::remove_unfinished_imports() const {
    std::error_code ec;
    // Collected first and deleted after the loop, because it is unspecified whether a directory
    // iterator still sees entries removed while it runs.
    std::vector<fs::path> unfinished;
    for (fs::directory_iterator it(m_paths.programmes_dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        for (const std::string_view suffix : {k_partial_suffix, staging_suffix}) {
            // What precedes the suffix must be a valid id, so "rice-2nd-04ab9f.partial" goes while
            // "My notes.partial" stays.
            if (name.size() > suffix.size() && name.ends_with(suffix) &&
                is_valid_programme_id(std::string_view(name).substr(0, name.size() - suffix.size()))) {
                unfinished.push_back(it->path());
            }
        }
    }
    // Errors are passed over: a folder that cannot be removed now is tried again at the next
    // start.
    for (const auto& path : unfinished) fs::remove_all(path, ec);
}

}  // namespace tandura::programmes
