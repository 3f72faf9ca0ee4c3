// Reading the values of a breeder's file: missing-value markers, whole numbers, and decimals written with a
// point or a comma, detected per file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tandura::import {

enum class decimal_mark { point, comma };

[[nodiscard]] std::string_view decimal_mark_name(decimal_mark mark) noexcept;

// Counts how the decimals of a file are written; the more common mark wins, a point on a tie.
class decimal_mark_vote {
public:
    void see(std::string_view text) noexcept;
    [[nodiscard]] decimal_mark decided() const noexcept {
        return m_comma > m_point ? decimal_mark::comma : decimal_mark::point;
    }

private:
    std::size_t m_point = 0;
    std::size_t m_comma = 0;
};

// Blank, or NA in any case.
[[nodiscard]] bool is_missing(std::string_view text) noexcept;

// Surrounding spaces and tabs removed.
[[nodiscard]] std::string_view trimmed(std::string_view text) noexcept;

// A finite decimal number written with `mark` (an exponent allowed with a point); nothing otherwise.
[[nodiscard]] std::optional<double> parse_decimal(std::string_view text, decimal_mark mark);

// A whole number, optionally signed.
[[nodiscard]] std::optional<std::int64_t> parse_whole(std::string_view text);

// A figure for people: three significant digits ("0.05", "0.636", "4").
[[nodiscard]] std::string short_number(double value);

// A count for people, with thousands separated: "100,000".
[[nodiscard]] std::string with_thousands(std::uint64_t number);

// ASCII lower case, for matching column names and trait codes.
[[nodiscard]] std::string lower_case(std::string_view text);

}  // namespace tandura::import
