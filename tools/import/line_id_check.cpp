// An id the engine would refuse is an error at import, not a line that can never be asked about.
#include "line_id_check.hpp"

#include <string>

#include "common/line_id.hpp"

namespace tandura::import {

bool check_line_id(std::string_view id, std::string_view what, const location& where, diagnostics& found) {
    const char* problem = line_id::problem(id);
    if (problem == nullptr) return true;
    found.error("invalid_line_id",
                std::string(what) + " " + problem +
                    " (a line id is 1 to 128 bytes of UTF-8 text without control characters)",
                where);
    return false;
}

}  // namespace tandura::import
