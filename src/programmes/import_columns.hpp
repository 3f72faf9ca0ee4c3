// `tandura-import --list-columns`: what an import would make of the chosen files' columns, before it runs.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace tandura::programmes {

struct column_request {
    std::filesystem::path phenotypes;
    std::optional<std::filesystem::path> pedigree;
    std::optional<std::filesystem::path> map;
    std::vector<std::string> column_arguments;  // the choices so far, so the listing shows their effect
};

// Runs the tool (from the helper directory) and answers its document once it has ended. Main thread.
void list_import_columns(const std::filesystem::path& helper_dir, const column_request& request,
                         std::function<void(result<nlohmann::json>)> done);

}  // namespace tandura::programmes
