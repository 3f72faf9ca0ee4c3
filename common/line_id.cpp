// The line-id rule: a length bound and a character set, checked in one pass but UTF-8 validity.
#include "common/line_id.hpp"

#include "common/json_text.hpp"

namespace tandura::line_id {

const char* problem(std::string_view id) noexcept {
    if (id.empty()) return "is empty";
    if (id.size() > max_bytes) return "is longer than 128 bytes";
    for (const char c : id) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return "holds a control character";
    }
    if (json_text::find_invalid_utf8(id)) return "is not valid UTF-8";
    return nullptr;
}

}  // namespace tandura::line_id
