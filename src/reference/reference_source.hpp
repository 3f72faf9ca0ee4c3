// Which reference database `reference_snapshot` reads: the active programme's, once the host names it.
#pragma once

#include <filesystem>
#include <functional>

namespace tandura::reference {

// Called at each `reference_snapshot` call, on the caller's thread; unset, the shipped database is read.
void use_reference_source(std::function<std::filesystem::path()> database);

}  // namespace tandura::reference
