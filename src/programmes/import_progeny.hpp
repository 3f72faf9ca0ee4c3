// The import dialog's progeny setting as the import tool's options: how the programme makes lines from a
// cross, which sets the kernel of its progeny spread.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace tandura::programmes {

// `progeny`: absent or null (the tool's default, recombinant inbred lines at F∞), {"type": "ril",
// "generation": "2" | "4" | "6" | "inf"} or {"type": "dh"}. Gives --progeny-type and, for lines,
// --generation.
result<std::vector<std::string>> progeny_arguments(const nlohmann::json& args);

}  // namespace tandura::programmes
