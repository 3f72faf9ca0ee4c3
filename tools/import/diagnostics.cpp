// Collects problems; warnings keep a count per kind and only their first examples, so a file with a
// hundred thousand identical slips still gives a short report.
#include "diagnostics.hpp"

#include <utility>

namespace tandura::import {

void diagnostics::error(std::string code, std::string message, location where) {
    // Counting comes before the cap, so failed() and error_count() stay exact: after 250 errors
    // the count is 250 and errors() holds the first 200.
    ++m_error_count;
    if (m_errors.size() < errors_kept)
        m_errors.push_back({std::move(code), std::move(message), std::move(where)});
}

void diagnostics::warn(const std::string& code, const std::string& summary, std::string message,
                       location where) {
    // The size before the push is the new group's position. The map stores positions, not
    // pointers, because a growing vector moves its groups.
    auto [at, added] = m_warning_index.try_emplace(code, m_warnings.size());
    if (added) m_warnings.push_back({code, summary, 0, {}});
    warning_group& group = m_warnings[at->second];
    ++group.count;
    if (group.examples.size() < examples_per_warning)
        group.examples.push_back({code, std::move(message), std::move(where)});
}

// The pointers refer into m_warnings, so they hold only until warn() adds a new kind or this
// object goes away.
std::vector<const warning_group*> diagnostics::warnings() const {
    std::vector<const warning_group*> out;
    out.reserve(m_warnings.size());
    for (const auto& group : m_warnings) out.push_back(&group);
    return out;
}

std::string describe(const location& where) {
    std::string text = where.file;
    if (where.line > 0) text += " line " + std::to_string(where.line);
    // Without a line the column follows the file name directly, as in "pedigree.csv column 2
    // (parent_a)".
    if (where.column > 0) {
        text += (where.line > 0 ? ", column " : " column ") + std::to_string(where.column);
        if (!where.column_name.empty()) text += " (" + where.column_name + ")";
    }
    if (!where.value.empty()) text += ": \"" + where.value + "\"";
    return text;
}

}  // namespace tandura::import
