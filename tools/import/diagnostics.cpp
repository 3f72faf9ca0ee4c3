// Collects problems; warnings keep a count per kind and only their first examples, so a file with a
// hundred thousand identical slips still gives a short report.
#include "diagnostics.hpp"

#include <utility>

#include "common/shown_bytes.hpp"

namespace tandura::import {
namespace {

// A report shows enough of a value to find it in the file, never a whole runaway field.
constexpr std::size_t shown_value_bytes = 200;

void shorten(std::string& text) {
    if (text.size() <= shown_value_bytes) return;
    std::size_t cut = shown_value_bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    text.resize(cut);
    text += "...";
}

location bounded(location where) {
    shorten(where.value);
    shorten(where.column_name);
    return where;
}

// Control characters shown as \xNN, so a value cannot garble the terminal or cut the line.
std::string printable(const std::string& value) {
    return shown_bytes::escaped(value, shown_bytes::non_ascii::kept);
}

}  // namespace

void diagnostics::error(std::string code, std::string message, location where) {
    ++m_error_count;
    std::string key = code + '\n' + where.file + '\n' + message;
    auto [at, added] = m_error_group_index.try_emplace(std::move(key), m_error_groups.size());
    if (added) m_error_groups.push_back({code, where.file, message, 0, {}});
    error_group& group = m_error_groups[at->second];
    ++group.count;
    if (group.examples.size() < examples_per_warning)
        group.examples.push_back({code, message, bounded(where)});
    if (m_errors.size() < errors_kept)
        m_errors.push_back({std::move(code), std::move(message), bounded(std::move(where))});
}

void diagnostics::warn(const std::string& code, const std::string& summary, std::string message,
                       location where) {
    auto [at, added] = m_warning_index.try_emplace(code, m_warnings.size());
    if (added) m_warnings.push_back({code, summary, 0, {}});
    warning_group& group = m_warnings[at->second];
    ++group.count;
    if (group.examples.size() < examples_per_warning)
        group.examples.push_back({code, std::move(message), bounded(std::move(where))});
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
    if (where.column > 0) {
        text += (where.line > 0 ? ", column " : " column ") + std::to_string(where.column);
        if (!where.column_name.empty()) text += " (" + where.column_name + ")";
    }
    if (!where.value.empty()) text += ": \"" + printable(where.value) + "\"";
    return text;
}

}  // namespace tandura::import
