// The breeder's own reading of a file's columns: a header taken as one of the import's roles or as a trait
// code (`--column id=accession`), or a column left out (`--skip-column Notes`).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace tandura::import {

struct column_choice {
    std::string header;  // as the file writes it, matched in any case
    std::string name;    // the name the readers know: line_id, trial, …, or a trait code
};

struct column_choices {
    std::vector<column_choice> renamed;
    std::vector<std::string> skipped;

    // The name the readers know `header` by when a choice renames it.
    [[nodiscard]] const column_choice* renaming(std::string_view header) const;
    [[nodiscard]] bool skips(std::string_view header) const;
    // True when `header` is another spelling of a role a choice gave to some other column: the chosen
    // column wins, and this one is left out.
    [[nodiscard]] bool displaced(std::string_view header) const;
};

// The roles a column can be given, with the header the readers know each by.
[[nodiscard]] const std::vector<std::pair<std::string_view, std::string_view>>& column_roles();

// `ROLE=HEADER`: ROLE is one of column_roles() or a trait code. Refuses anything else, and a header given
// two roles.
status add_column_choice(column_choices& choices, std::string_view text);
status add_skipped_column(column_choices& choices, std::string_view header);

}  // namespace tandura::import
