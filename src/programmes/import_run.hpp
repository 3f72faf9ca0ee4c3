// One `tandura-import` run at a time: its progress lines become events, and its end says what it made.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "programmes/import_choices.hpp"
#include "programmes/programme_store.hpp"

namespace tandura::programmes {

// The program the host runs for an import, in the helper directory.
inline constexpr const char* import_program = "tandura-import";

struct import_request {
    std::string name;
    std::optional<std::filesystem::path> pedigree;  // none: a programme without recorded parents
    std::filesystem::path phenotypes;
    std::filesystem::path genotypes;
    std::optional<std::filesystem::path> map;
    import_choices choices;  // the dialog's column roles and trait definitions
};

// Payloads of `tandura://import-progress`: {import_id, stage, subject?, step?, done, total} while it runs,
// then once {import_id, outcome: done|failed|cancelled, programme_id?, message?, report?}.
using import_listener = std::function<void(const nlohmann::json& payload)>;

class import_runner {
public:
    import_runner(const programme_store& store, std::filesystem::path helper_dir, import_listener listener);
    ~import_runner();
    import_runner(const import_runner&) = delete;
    import_runner& operator=(const import_runner&) = delete;
    import_runner(import_runner&&) = delete;
    import_runner& operator=(import_runner&&) = delete;

    // Starts the import into a new programme folder; answers the import id. Main thread only, as below.
    result<std::string> start(const import_request& request);
    // Stops the run: the tool removes what it had written, and nothing is listed.
    status cancel(const std::string& import_id);
    // At shut-down: the run in progress is stopped.
    void stop();

    struct run;

private:
    const programme_store& m_store;
    std::filesystem::path m_helper_dir;
    import_listener m_listener;
    std::shared_ptr<run> m_current;
    unsigned m_count = 0;
};

// One line of the tool's standard error: a progress line, its final outcome document, or neither (text).
struct import_line {
    std::optional<nlohmann::json> progress;  // {stage, subject?, step?, done, total}
    std::optional<nlohmann::json> outcome;   // the tool's final document
};
import_line read_import_line(std::string_view line);

}  // namespace tandura::programmes
