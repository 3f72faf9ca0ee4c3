// Writing and strict reading of the line-years file.
#include "common/line_years_file.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/line_id.hpp"

namespace tandura::line_years {
namespace {

// Turns a table of line years into tab-separated text and back, and keeps it in a file next to a
// database. Writing goes from `write` through `format` to a temporary file that is then renamed;
// reading goes from `read_beside` to `parse`, which stops at the first bad row. `format` and
// `parse` share this header, so changing it makes files already written unreadable.
constexpr std::string_view header = "line_id\tyear";

error failure_at(std::size_t line, const std::string& problem) {
    return error{"format", std::string(file_name) + ": line " + std::to_string(line) + ": " + problem};
}

}  // namespace

// Nothing is checked or escaped: an id holding a tab or a newline would not read back as one row.
std::string format(const std::vector<std::pair<std::string, int>>& years) {
    std::string text(header);
    text += '\n';
    for (const auto& [id, year] : years) {
        text += id;
        text += '\t';
        text += std::to_string(year);
        text += '\n';
    }
    return text;
}

result<year_table> parse(std::string_view text) {
    year_table years;
    std::size_t number = 0;
    bool seen_header = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view row = text.substr(0, end);
        // With no newline left the rest becomes empty and the loop ends, so a final newline adds
        // no extra row.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
        if (!seen_header) {
            if (row != header) return failure_at(number, "the header is not \"line_id<TAB>year\"");
            seen_header = true;
            continue;
        }
        if (row.empty()) continue;
        const std::size_t tab = row.find('\t');
        if (tab == std::string_view::npos || row.find('\t', tab + 1) != std::string_view::npos)
            return failure_at(number, "expected a line id and a year separated by one tab");
        const std::string_view id = row.substr(0, tab);
        const std::string_view year_text = row.substr(tab + 1);
        if (const char* problem = line_id::problem(id))
            return failure_at(number, std::string("the id ") + problem);
        int year = 0;
        const auto [last, code] =
            std::from_chars(year_text.data(), year_text.data() + year_text.size(), year);
        // `from_chars` stops at the first character it cannot use, so `last` must reach the end:
        // "2019a" yields 2019 yet is refused. An empty year, or one too large for int, fails
        // through `code`.
        if (code != std::errc{} || last != year_text.data() + year_text.size() || year < -max_magnitude ||
            year > max_magnitude) {
            return failure_at(number, "the year is not a whole number from -1000000 to 1000000");
        }
        if (!years.emplace(std::string(id), year).second)
            return failure_at(number, "line " + std::string(id) + " is given twice");
    }
    // Reached without a header only for zero bytes of text, as a first row either matches or
    // returns.
    if (!seen_header) return failure_at(1, "the file is empty");
    return years;
}

status write(const std::filesystem::path& path, const year_table& years) {
    std::vector<std::pair<std::string, int>> rows(years.begin(), years.end());
    // The map has no fixed order; sorting makes equal tables give equal bytes.
    std::sort(rows.begin(), rows.end());
    const std::string text = format(rows);
    const std::filesystem::path temporary = path.string() + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes the buffer, so the check below also catches a write that fails at the
        // very end, besides a failed open.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return error{"io", temporary.string() + ": cannot write"};
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::remove(temporary.c_str());
        return error{"io", path.string() + ": " + ec.message()};
    }
    return success();
}

std::filesystem::path path_beside(const std::filesystem::path& database) {
    return database.parent_path() / file_name;
}

result<std::optional<year_table>> read_beside(const std::filesystem::path& database) {
    const std::filesystem::path path = path_beside(database);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        // A missing file leaves `ec` clear; an error means its presence could not be determined.
        if (ec) return error{"io", path.string() + ": " + ec.message()};
        return std::optional<year_table>{};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return error{"io", path.string() + ": cannot be read"};
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return error{"io", path.string() + ": cannot be read"};
    auto parsed = parse(text.str());
    if (!parsed) return parsed.failure();
    return std::optional<year_table>{std::move(parsed).value()};
}

}  // namespace tandura::line_years
