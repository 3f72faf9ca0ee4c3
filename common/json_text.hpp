// Writing JSON text straight into a string (no document tree), and the UTF-8 checks it relies on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tandura::json_text {

// Position of the first byte that does not start a valid UTF-8 sequence, or nothing when all is valid.
std::optional<std::size_t> find_invalid_utf8(std::string_view bytes) noexcept;

// `bytes` with every invalid sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// Appends `text` (valid UTF-8) as a JSON string literal.
void append_string(std::string& out, std::string_view text);
// As append_string, replacing invalid UTF-8 with U+FFFD first.
void append_string_lossy(std::string& out, std::string_view bytes);

void append_integer(std::string& out, std::int64_t value);
void append_unsigned(std::string& out, std::uint64_t value);
// Shortest text that reads back to the same double; not-finite values become null.
void append_real(std::string& out, double value);

// Bytes (chars or uint8_t) as an array of numbers from 0 to 255: how a blob or a binary value is written.
template <typename Bytes>
void append_byte_array(std::string& out, const Bytes& bytes) {
    out += '[';
    bool first = true;
    for (const auto byte : bytes) {
        if (!first) out += ',';
        first = false;
        append_unsigned(out, static_cast<unsigned char>(byte));
    }
    out += ']';
}

// Deepest nesting of arrays and objects in `text`, scanned without recursion and without parsing; stops
// counting once past `limit`. Text that is not JSON may give any answer: a parser judges that. Check it
// before parsing input that may be hostile: copying or freeing a parsed tree recurses once per level.
std::size_t nesting_depth(std::string_view text, std::size_t limit);

// Any document, with object members in the order the document keeps them.
void append_value(std::string& out, const nlohmann::json& value);

}  // namespace tandura::json_text
