// The application's identity, compiled in.
#pragma once

#include <string_view>

#include "common/version.hpp"

namespace tandura::facilities {

struct app_identity {
    std::string_view name;
    std::string_view version;
    std::string_view identifier;  // names the per-user directories
};

inline constexpr app_identity k_identity{"Tandura", product_version, "com.tandura.desktop"};

}  // namespace tandura::facilities
