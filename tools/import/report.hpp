// The import report (import-report.json), the programme's description (programme.json), and the readable
// summary printed on stdout — all three from one report document.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "diagnostics.hpp"

namespace tandura::import {

using document = nlohmann::ordered_json;

// {"error_count", "errors": [...], "warnings": [...]}: every problem with file, line, column and value.
[[nodiscard]] document problems_document(const diagnostics& found);

// The summary a breeder reads: inputs, counts, markers kept and dropped, validation, warnings and errors.
// Parts the report lacks are left out; it never throws.
[[nodiscard]] std::string summary_text(const document& report) noexcept;

// A whole report of a failure found before any problem could be collected, or while writing one.
[[nodiscard]] document failure_report(const std::string& name, const std::string& message);

// What the app lists about a programme: name, created, sources with SHA-256, counts, filters, validation.
[[nodiscard]] document programme_document(const document& report);

// UTC now as 2026-12-15T10:00:00.000Z.
[[nodiscard]] std::string utc_timestamp();

}  // namespace tandura::import
