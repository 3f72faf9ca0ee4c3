// The programmes on this computer: the built-in sample and the imported folders, and which one is active.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace tandura::programmes {

inline constexpr std::string_view sample_id = "sample";
inline constexpr std::string_view sample_name = "Sample programme (simulated)";

// Inside every imported programme's folder.
inline constexpr const char* reference_file = "reference.sqlite";
inline constexpr const char* bundle_folder = "bundle";
inline constexpr const char* description_file = "programme.json";
inline constexpr const char* report_file = "import-report.json";
inline constexpr const char* workspace_file = "workspace.db";
// Beside a programme's folder while its import runs: the files the host wrote for the tool (a traits file).
inline constexpr const char* staging_suffix = ".staging";
// In the configuration directory: the active programme's id, one line.
inline constexpr const char* active_file = "active-programme";

struct store_paths {
    std::filesystem::path resource_dir;    // the sample's reference database and bundle below it
    std::filesystem::path programmes_dir;  // $XDG_DATA_HOME/tandura/programmes
    std::filesystem::path config_dir;      // the active id and the sample's workspace
};

// Everything the host needs to run one programme.
struct programme_location {
    std::string id;
    std::filesystem::path reference_database;
    std::filesystem::path bundle_dir;  // empty for the sample: the engine's own bundle
    std::filesystem::path workspace;
};

// Ids are made by the host: lower-case letters, digits and inner hyphens, at most 64 characters.
[[nodiscard]] bool is_valid_programme_id(std::string_view id);

// A new id from a display name (its letters and digits, shortened) and a random suffix.
std::string make_programme_id(std::string_view name);

class programme_store {
public:
    explicit programme_store(store_paths paths) : m_paths(std::move(paths)) {}

    [[nodiscard]] const store_paths& paths() const { return m_paths; }

    // The sample first, then the imported programmes, newest first. `active` marks one of them.
    nlohmann::json list(std::string_view active) const;

    // The sample, or an imported folder that holds its database and bundle; anything else is refused.
    result<programme_location> locate(std::string_view id) const;

    // The kept id when it still names a programme; the sample when none is kept or it is gone.
    std::string active_id() const;
    status remember_active(std::string_view id) const;

    // Removes an imported programme's folder with its workspace. The sample and `active` are refused.
    status remove(std::string_view id, std::string_view active) const;

    // A fresh id for `name` whose folder (and its `.partial`) does not exist yet.
    result<std::string> reserve_id(std::string_view name) const;
    [[nodiscard]] std::filesystem::path folder(std::string_view id) const;

    // Folders an import left half-written (a crash, a power cut): removed at start-up.
    void remove_unfinished_imports() const;

private:
    // The shipped database never changes while the app runs, so its counts are read once.
    const nlohmann::json& sample_counts() const;

    store_paths m_paths;
    mutable std::optional<nlohmann::json> m_sample_counts;
};

}  // namespace tandura::programmes
