// The sample programme's four traits (GY, DTF, NO, LB): the table a bundle without its own trait table
// stands for, and the fixed set the trainer still works over.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "trait_table.hpp"

namespace tandura::engine::model {

enum class trait : std::uint8_t { gy = 0, dtf = 1, no = 2, lb = 3 };
inline constexpr std::size_t trait_count = 4;
// Always this order: in metadata, in predictions and in every table.
inline constexpr std::array<trait, trait_count> all_traits{trait::gy, trait::dtf, trait::no, trait::lb};

struct trait_info {
    std::string_view code;
    std::string_view units;
    bool maximize_allowed;
    bool minimize_allowed;
    // The better direction where a request names none (`predict`'s usefulness).
    direction preferred;
    std::string_view name;
    int decimals;
    trait_kind kind;
    double scale_min;  // ratings only
    double scale_max;
};

[[nodiscard]] const trait_info& info(trait t) noexcept;
[[nodiscard]] inline std::size_t index_of(trait t) noexcept {
    return static_cast<std::size_t>(t);
}
[[nodiscard]] std::optional<trait> trait_from_code(std::string_view code) noexcept;

}  // namespace tandura::engine::model
