// Each line's year (its first trial, or the cohort its records name), kept in a small file beside a
// programme's reference database: the shipped database's bytes are fixed, so the year cannot live inside it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace tandura::line_years {

// Beside the reference database, in the same folder: "line_id<TAB>year" rows under that header.
inline constexpr const char* file_name = "line-years.tsv";
// A calendar year or a cohort's number, as the import takes them.
inline constexpr int max_magnitude = 1'000'000;

using year_table = std::unordered_map<std::string, int>;

// Rows in the order given; a line without a year has no row.
[[nodiscard]] std::string format(const std::vector<std::pair<std::string, int>>& years);

// The table's rows in ascending id order, through a temporary file renamed into place.
[[nodiscard]] status write(const std::filesystem::path& path, const year_table& years);

// Refuses a wrong header, a row without exactly two fields, an unusable id, an id given twice and a year
// that is not a whole number of at most a million either side of 0; the message names the file's line.
[[nodiscard]] result<year_table> parse(std::string_view text);

// The table of the file beside `database`, or nothing when there is no such file.
[[nodiscard]] result<std::optional<year_table>> read_beside(const std::filesystem::path& database);

[[nodiscard]] std::filesystem::path path_beside(const std::filesystem::path& database);

}  // namespace tandura::line_years
