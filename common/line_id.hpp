// What makes a text usable as a line id, for the engine (ids in requests) and the importer (ids in a
// breeder's files) alike, so every id an import writes is one the engine will take.
#pragma once

#include <cstddef>
#include <string_view>

namespace tandura::line_id {

inline constexpr std::size_t max_bytes = 128;

// Nothing (nullptr) for a usable id, else the reason as words that follow the id's name: "is empty",
// "is longer than 128 bytes", "holds a control character" (NUL, tab, CR, LF and the rest of C0 and DEL),
// "is not valid UTF-8". The id is taken as it is: callers trim it first.
[[nodiscard]] const char* problem(std::string_view id) noexcept;

}  // namespace tandura::line_id
