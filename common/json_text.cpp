// JSON string escaping and number formatting for text written without a document tree.
#include "common/json_text.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace tandura::json_text {
namespace {

// A lead byte's sequence length and the range its second byte must fall in: the ranges are what rule out
// overlong forms, surrogates and code points above U+10FFFF. Length 0: not a lead byte.
struct lead_byte {
    std::size_t length;
    unsigned char low;
    unsigned char high;
};

constexpr lead_byte lead_of(unsigned char c) noexcept {
    if (c >= 0xC2 && c <= 0xDF) return {2, 0x80, 0xBF};
    if (c == 0xE0) return {3, 0xA0, 0xBF};
    // Must stand before the E1 to EF range, which includes it and would let surrogates through.
    if (c == 0xED) return {3, 0x80, 0x9F};
    if (c >= 0xE1 && c <= 0xEF) return {3, 0x80, 0xBF};
    if (c == 0xF0) return {4, 0x90, 0xBF};
    if (c == 0xF4) return {4, 0x80, 0x8F};
    if (c >= 0xF1 && c <= 0xF3) return {4, 0x80, 0xBF};
    return {0, 0, 0};
}

// Length of the valid UTF-8 sequence starting at `p`, or 0.
std::size_t sequence_length(const unsigned char* p, const unsigned char* end) noexcept {
    if (p[0] < 0x80) return 1;
    const lead_byte lead = lead_of(p[0]);
    // The length is checked before p[1] is read, so a sequence cut off by the end of the text
    // gives 0.
    if (lead.length == 0 || static_cast<std::size_t>(end - p) < lead.length) return 0;
    // E0 80 80 fails here: after E0 the second byte must be at least A0. Later bytes need just the
    // ordinary 80 to BF test.
    if (p[1] < lead.low || p[1] > lead.high) return 0;
    for (std::size_t k = 2; k < lead.length; ++k)
        if ((p[k] & 0xC0) != 0x80) return 0;
    return lead.length;
}

bool needs_escape(unsigned char c) noexcept {
    return c < 0x20 || c == '"' || c == '\\';
}

void append_escaped(std::string& out, unsigned char c) {
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            const char text[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            out.append(text, sizeof text);
        }
    }
}

}  // namespace

std::optional<std::size_t> find_invalid_utf8(std::string_view bytes) noexcept {
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* p = begin;
    const auto* end = p + bytes.size();
    while (p < end) {
        // Skip ASCII eight bytes at a time: nearly all text here is ASCII.
        while (end - p >= 8) {
            std::uint64_t word = 0;
            // Copied rather than read through a cast pointer, as `p` may have any alignment.
            std::memcpy(&word, p, sizeof word);
            // Each byte's top bit is tested at once; a set one means a non-ASCII byte among these
            // eight, and the sequence check below takes over one step at a time.
            if ((word & 0x8080808080808080ULL) != 0) break;
            p += 8;
        }
        // The skip may have ended exactly at `end`, where sequence_length() must not read.
        if (p >= end) break;
        const std::size_t length = sequence_length(p, end);
        if (length == 0) return static_cast<std::size_t>(p - begin);
        p += length;
    }
    return std::nullopt;
}

std::string to_valid_utf8(std::string_view bytes) {
    if (!find_invalid_utf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const std::size_t length = sequence_length(p, end);
        if (length == 0) {
            // One U+FFFD for each rejected byte, with the reading resumed at the very next one: E2
            // 82 41 gives two replacements and then "A".
            out += "\xEF\xBF\xBD";
            ++p;
        } else {
            out.append(reinterpret_cast<const char*>(p), length);
            p += length;
        }
    }
    return out;
}

// Unescaped stretches are copied whole: `run` marks where the pending one starts. Bytes of 0x80
// and above pass unchecked, so text of doubtful encoding goes through append_string_lossy().
void append_string(std::string& out, std::string_view text) {
    out += '"';
    const char* run = text.data();
    const char* const end = text.data() + text.size();
    for (const char* p = run; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (!needs_escape(c)) continue;
        out.append(run, p);
        append_escaped(out, c);
        run = p + 1;
    }
    out.append(run, end);
    out += '"';
}

void append_string_lossy(std::string& out, std::string_view bytes) {
    if (!find_invalid_utf8(bytes)) {
        append_string(out, bytes);
    } else {
        append_string(out, to_valid_utf8(bytes));
    }
}

void append_integer(std::string& out, std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room and `ec` needs no test.
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

void append_unsigned(std::string& out, std::uint64_t value) {
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

void append_real(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[32];
    // Gives the shortest text that reads back as the same double, whatever the locale; 24
    // characters at most. A whole number has no decimal point: 1.0 is written as 1.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

namespace {

// Any value but an array or an object.
void append_scalar(std::string& out, const nlohmann::json& value) {
    using value_t = nlohmann::json::value_t;
    switch (value.type()) {
        case value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            return;
        case value_t::number_integer:
            append_integer(out, value.get<std::int64_t>());
            return;
        case value_t::number_unsigned:
            append_unsigned(out, value.get<std::uint64_t>());
            return;
        case value_t::number_float:
            append_real(out, value.get<double>());
            return;
        case value_t::string:
            append_string_lossy(out, value.get_ref<const std::string&>());
            return;
        case value_t::binary:
            append_byte_array(out, value.get_binary());
            return;
        default:
            out += "null";
            return;
    }
}

}  // namespace

// Counts brackets outside strings without checking that they pair up or that the text is valid
// JSON. Past `limit` it stops, so the result is then limit + 1, not the true depth: "[[[[" with a
// limit of 2 gives 3.
std::size_t nesting_depth(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                // Steps over the escaped character, so \" does not end the string.
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            if (deepest > limit) break;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

void append_value(std::string& out, const nlohmann::json& value) {
    // An explicit stack, not recursion: a value nested thousands deep must not overflow a thread's stack.
    struct open_container {
        nlohmann::json::const_iterator next;
        nlohmann::json::const_iterator end;
        bool object;
        bool first = true;
    };
    std::vector<open_container> open;
    const nlohmann::json* current = &value;
    // Each round writes one scalar or opens one container; the inner loop then closes finished
    // containers until it finds the next value. For {"a":[1,2]} the four rounds write {"a": then [
    // then 1, then 2]} and the empty stack ends the loop.
    while (current != nullptr) {
        if (current->is_array() || current->is_object()) {
            out += current->is_object() ? '{' : '[';
            open.push_back({current->cbegin(), current->cend(), current->is_object()});
        } else {
            append_scalar(out, *current);
        }
        current = nullptr;
        while (current == nullptr && !open.empty()) {
            open_container& top = open.back();
            if (top.next == top.end) {
                out += top.object ? '}' : ']';
                open.pop_back();
                continue;
            }
            if (!top.first) out += ',';
            top.first = false;
            if (top.object) {
                append_string_lossy(out, top.next.key());
                out += ':';
            }
            current = &*top.next;
            // Moved on before the child is written, so that this container resumes at its next
            // element when the child is finished.
            ++top.next;
        }
    }
}

}  // namespace tandura::json_text
