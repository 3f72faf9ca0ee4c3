// One import from the files to the renamed programme folder: read, check, build the database, train, write.
#pragma once

#include "options.hpp"
#include "output_folder.hpp"
#include "progress.hpp"
#include "report.hpp"

namespace tandura::import {

inline constexpr int exit_done = 0;
inline constexpr int exit_internal_failure = 1;
inline constexpr int exit_bad_input = 2;

struct run_outcome {
    int exit_code = exit_done;
    document report;  // also written as DIR/import-report.json when the import succeeded
};

// Fills `folder` (DIR.partial) and commits it on success; on failure the folder is left for the caller to
// abandon. Never throws: any failure is an outcome with a whole report.
run_outcome run_import(const import_options& options, output_folder& folder,
                       progress_reporter& progress) noexcept;

}  // namespace tandura::import
