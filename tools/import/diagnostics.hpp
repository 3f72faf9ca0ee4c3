// The problems an import finds in its inputs: errors stop it, warnings are counted and shown with their
// first examples. Every problem says where it is: file, line, column and the value found there.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace tandura::import {

struct location {
    std::string file;         // the input's file name, without its folder
    std::size_t line = 0;     // 1-based; 0 when the problem belongs to the whole file
    std::size_t column = 0;   // 1-based; 0 when no single column is at fault
    std::string column_name;  // the header's name for that column, when it has one
    std::string value;        // the text found there
};

struct problem {
    std::string code;     // stable name of the kind, e.g. "duplicate_line_id"
    std::string message;  // what is wrong with this occurrence, in words
    location where;
};

// One kind of warning: how often it occurred and its first few occurrences.
struct warning_group {
    std::string code;
    std::string summary;  // what the kind means and what the import did about it
    std::size_t count = 0;
    std::vector<problem> examples;
};

// One kind of error in one file, with one message: how often and its first occurrences.
struct error_group {
    std::string code;
    std::string file;
    std::string message;
    std::size_t count = 0;
    std::vector<problem> examples;
};

class diagnostics {
public:
    static constexpr std::size_t examples_per_warning = 5;
    static constexpr std::size_t errors_kept = 200;

    void error(std::string code, std::string message, location where);
    // `summary` describes the kind; it is taken from the first occurrence.
    void warn(const std::string& code, const std::string& summary, std::string message, location where);

    [[nodiscard]] bool failed() const noexcept { return m_error_count > 0; }
    [[nodiscard]] std::size_t error_count() const noexcept { return m_error_count; }
    // The first errors_kept errors, in the order found.
    [[nodiscard]] const std::vector<problem>& errors() const noexcept { return m_errors; }
    // Errors grouped by kind, file and message, in the order each was first seen.
    [[nodiscard]] const std::vector<error_group>& error_groups() const noexcept { return m_error_groups; }
    // Warning kinds in the order each was first seen.
    [[nodiscard]] std::vector<const warning_group*> warnings() const;

private:
    std::size_t m_error_count = 0;
    std::vector<problem> m_errors;
    std::vector<error_group> m_error_groups;
    std::map<std::string, std::size_t> m_error_group_index;
    std::vector<warning_group> m_warnings;
    std::map<std::string, std::size_t> m_warning_index;
};

// "pedigree.csv line 14, column 2 (parent_a): \"GID_7\"" — the words every report uses for a place.
[[nodiscard]] std::string describe(const location& where);

}  // namespace tandura::import
