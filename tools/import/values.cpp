// Strict number reading: a value either reads completely as a number or is reported; nothing is truncated.
#include "values.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace tandura::import {
namespace {

// Turns text into numbers and back into text for people. The two parsers trim blanks, deal with
// the plus sign that from_chars does not accept, check how the number begins, and give a value
// only if from_chars used up the whole text. decimal_mark_vote looks at the written form alone and
// yields the mark that parse_decimal needs to be told.
bool digits_only(std::string_view text) noexcept {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view unsigned_part(std::string_view text) noexcept {
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    return text;
}

}  // namespace

std::string_view decimal_mark_name(decimal_mark mark) noexcept {
    return mark == decimal_mark::comma ? "comma" : "point";
}

void decimal_mark_vote::see(std::string_view text) noexcept {
    const std::string_view body = unsigned_part(trimmed(text));
    const auto comma = body.find(',');
    // A comma vote needs exactly one comma with digits on both sides. So 3,5 votes comma, 1,234.5
    // votes point because 234.5 is not all digits, and 1,234,567 votes for neither.
    if (comma != std::string_view::npos && body.find(',', comma + 1) == std::string_view::npos &&
        digits_only(body.substr(0, comma)) && digits_only(body.substr(comma + 1)))
        ++m_comma;
    else if (body.find('.') != std::string_view::npos)
        ++m_point;
}

bool is_missing(std::string_view text) noexcept {
    text = trimmed(text);
    return text.empty() ||
           ((text.size() == 2) && (text[0] == 'N' || text[0] == 'n') && (text[1] == 'A' || text[1] == 'a'));
}

std::string_view trimmed(std::string_view text) noexcept {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::optional<double> parse_decimal(std::string_view text, decimal_mark mark) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Without this, +-3 would lose its plus and read as -3.
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
    }
    std::string written(text);
    if (mark == decimal_mark::comma) {
        // With a decimal comma a point can only be a thousands mark or a slip: refuse rather than guess.
        if (written.find_first_of(".eE") != std::string::npos) return std::nullopt;
        // Only the first comma is turned into a point; a second one stops from_chars early, so
        // 1,234,5 is refused.
        if (const auto comma = written.find(','); comma != std::string::npos) written[comma] = '.';
    }
    const std::string_view body = unsigned_part(written);
    // from_chars would also read inf and nan, so the number must begin with a digit or a point
    // after its sign.
    if (body.empty() || !(std::isdigit(static_cast<unsigned char>(body.front())) != 0 || body.front() == '.'))
        return std::nullopt;
    double value = 0;
    const char* end = written.data() + written.size();
    const auto [stop, code] = std::from_chars(written.data(), end, value, std::chars_format::general);
    if (code != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int64_t> parse_whole(std::string_view text) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || !digits_only(unsigned_part(text))) return std::nullopt;
    std::int64_t value = 0;
    const auto [stop, code] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone are not enough: 9223372036854775808 is one past the 64-bit range and gives
    // nothing.
    if (code != std::errc() || stop != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string short_number(double value) {
    char text[32];
    // Large values switch to an exponent, 123456 becoming 1.23e+05, so the text fits the buffer
    // whatever the value.
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

std::string with_thousands(std::uint64_t number) {
    const std::string digits = std::to_string(number);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where a multiple of three digits remains: in 1234567 before index 1 (6
        // left) and index 4 (3 left). The test on i keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string lower_case(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace tandura::import
