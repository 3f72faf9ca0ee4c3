// The trait table: codes, unit texts and accepted ranking directions.
#include "traits.hpp"

namespace tandura::engine::model {
namespace {

// Yield is only ever wanted higher, disease scores lower; flowering time depends on the breeder's season, and
// where nobody says, earlier counts as better: a short season escapes late cold at flowering.
constexpr std::array<trait_info, trait_count> table{{
    {"GY", "kg/ha", true, false, direction::maximize},
    {"DTF", "days", true, true, direction::minimize},
    {"NO", "modified SES IRRI rating points", false, true, direction::minimize},
    {"LB", "SES IRRI rating points", false, true, direction::minimize},
}};

}  // namespace

const trait_info& info(trait t) noexcept {
    return table[index_of(t)];
}

std::optional<trait> trait_from_code(std::string_view code) noexcept {
    for (trait t : all_traits) {
        if (table[index_of(t)].code == code) return t;
    }
    return std::nullopt;
}

std::optional<direction> direction_from_name(std::string_view name) noexcept {
    if (name == "maximize") return direction::maximize;
    if (name == "minimize") return direction::minimize;
    return std::nullopt;
}

std::string_view direction_name(direction d) noexcept {
    return d == direction::maximize ? "maximize" : "minimize";
}

bool accepts(trait t, direction d) noexcept {
    const trait_info& i = info(t);
    return d == direction::maximize ? i.maximize_allowed : i.minimize_allowed;
}

}  // namespace tandura::engine::model
