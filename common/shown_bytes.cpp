// One escaping rule for every message that quotes bytes from a user's file.
#include "common/shown_bytes.hpp"

namespace tandura::shown_bytes {

std::string escaped(std::string_view bytes, non_ascii bytes_from_0x80) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const bool shown_as_is =
            bytes_from_0x80 == non_ascii::kept ? byte >= 0x20 && byte != 0x7F : byte >= 0x20 && byte < 0x80;
        if (shown_as_is) {
            out += c;
        } else {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    return out;
}

}  // namespace tandura::shown_bytes
