// The product version every executable reports with --version.
#pragma once

#include <string_view>

namespace tandura {

inline constexpr std::string_view product_version = "0.1.1";

}  // namespace tandura
