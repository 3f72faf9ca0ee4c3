// Where the application's parts are, found from the directory of the running executable, so an install
// can move to any prefix and the build tree runs as it is.
#pragma once

#include <filesystem>

#include "common/result.hpp"

namespace tandura::layout {

// Two arrangements of the same parts:
//   build tree  app/tandura, app/binaries/<helpers>, app/data/…, app/_internal/…
//   installed   <prefix>/bin/tandura, <prefix>/libexec/tandura/<helpers>,
//   <prefix>/share/tandura/{data,_internal}/…
// (bin, libexec and share as configured at build time, relative to the prefix).
struct app_layout {
    std::filesystem::path resource_dir;  // reference data and the model bundle below it
    std::filesystem::path helper_dir;    // the engine and tandura-import
};

// From the host's own directory. Installed when that directory is <prefix>/bin and <prefix>/share/tandura
// exists; otherwise the build tree's app/ folder.
app_layout from_host_dir(const std::filesystem::path& host_dir);

// From a helper's own directory: <prefix>/libexec/tandura when installed, app/binaries otherwise.
app_layout from_helper_dir(const std::filesystem::path& helper_dir);

// The model bundle of `version` below a resource directory.
std::filesystem::path bundle_dir(const std::filesystem::path& resource_dir, std::string_view version);

// The directory of the running executable (/proc/self/exe), symbolic links resolved.
result<std::filesystem::path> own_directory();

}  // namespace tandura::layout
