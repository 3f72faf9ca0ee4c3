// The line-id rule the engine holds ids to, applied where the import reads an id, with the id's place.
#pragma once

#include <string_view>

#include "diagnostics.hpp"

namespace tandura::import {

// True for a usable id; else reports `what` (say "line_id" or "parent_a") at `where` and gives false.
bool check_line_id(std::string_view id, std::string_view what, const location& where, diagnostics& found);

}  // namespace tandura::import
