// The sample programme's four traits: codes, texts, kinds and accepted ranking directions.
#include "traits.hpp"

namespace tandura::engine::model {
namespace {

// Yield is only ever wanted higher, disease scores lower; flowering time depends on the breeder's season, and
// where nobody says, earlier counts as better: a short season escapes late cold at flowering.
constexpr std::array<trait_info, trait_count> table{{
    {"GY", "kg/ha", true, false, direction::maximize, "Grain Yield", 0, trait_kind::continuous, 0.0, 0.0},
    {"DTF", "days", true, true, direction::minimize, "Days to Flowering", 1, trait_kind::continuous, 0.0,
     0.0},
    {"NO", "modified SES IRRI rating points", false, true, direction::minimize, "Stem Rot", 1,
     trait_kind::rating, 0.0, 9.0},
    {"LB", "SES IRRI rating points", false, true, direction::minimize, "Leaf Blast", 1, trait_kind::rating,
     0.0, 9.0},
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

}  // namespace tandura::engine::model
