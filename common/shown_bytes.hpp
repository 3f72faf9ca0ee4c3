// Bytes made safe to show in a message: the ones that could garble a terminal or cut a line become \xNN.
#pragma once

#include <string>
#include <string_view>

namespace tandura::shown_bytes {

// What happens to bytes from 0x80 up: kept when the text is known to be UTF-8 and should read as
// written, escaped when the point of the message is the raw bytes (an encoding fault).
enum class non_ascii { kept, escaped };

// `bytes` with control bytes (below 0x20) escaped as \xNN (upper-case hex). With non_ascii::kept, DEL
// (0x7F) is escaped too; with non_ascii::escaped every byte outside 0x20..0x7F is.
std::string escaped(std::string_view bytes, non_ascii bytes_from_0x80);

}  // namespace tandura::shown_bytes
