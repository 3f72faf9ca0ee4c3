// What the breeder chose in the import dialog, as the import tool's words: column options on its command line
// and a traits file's text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace tandura::programmes {

struct import_choices {
    std::vector<std::string> column_arguments;   // --column ROLE=COLUMN, --skip-column COLUMN
    std::optional<std::string> traits_csv;       // the traits file to write, when traits were defined
    std::vector<std::string> progeny_arguments;  // --progeny-type, --generation (import_progeny.hpp)
};

// `columns`: {COLUMN: ROLE | "skip"} (ROLE: id, trial, … or a trait code; the tool checks it);
// `traits`: [{code, name?, unit?, decimals?, directions?, kind?, min?, max?}]; `progeny`: as
// progeny_arguments takes it. Each may be absent or null.
result<import_choices> import_choices_of(const nlohmann::json& args);

}  // namespace tandura::programmes
