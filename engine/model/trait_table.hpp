// A programme's traits as the engine serves them: code, texts, the ranking directions each accepts and its
// kind, in the programme's order, checked once when a bundle is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace tandura::engine::model {

enum class direction : std::uint8_t { maximize, minimize };
enum class trait_kind : std::uint8_t { continuous, rating };

// Eligibility is a bit per trait of one 32-bit word.
inline constexpr std::size_t max_traits = 32;
inline constexpr std::size_t max_trait_code_bytes = 16;
inline constexpr std::size_t max_trait_text_bytes = 128;
inline constexpr int max_trait_decimals = 6;

struct trait_definition {
    std::string code;  // 1 to 16 of A-Z, a-z, 0-9 and _, starting with a letter
    std::string name;
    std::string unit;
    int decimals = 1;
    // The directions a ranking may take; the first is the one `predict`'s usefulness looks in.
    std::vector<direction> directions;
    trait_kind kind = trait_kind::continuous;
    double scale_min = 0.0;  // ratings only: the scale's bounds
    double scale_max = 0.0;
    // Empty when the bundle carries a model for the trait; else why it carries none.
    std::string not_modelled_reason;

    [[nodiscard]] bool modelled() const noexcept { return not_modelled_reason.empty(); }
    [[nodiscard]] bool accepts(direction d) const noexcept;
    [[nodiscard]] direction preferred() const noexcept { return directions.front(); }
};

class trait_table {
public:
    // Refuses an empty or oversized table, unsafe or repeated codes (repeats ignoring case: "gy" and "GY"
    // would collide in exported columns), empty or control-character texts, no or repeated directions,
    // decimals outside 0..6 and rating bounds that are not finite or not increasing.
    static result<trait_table> make(std::vector<trait_definition> definitions);
    // GY, DTF, NO and LB, as a bundle without its own table has them, all modelled.
    static const trait_table& reference();

    [[nodiscard]] std::size_t size() const noexcept { return m_traits.size(); }
    [[nodiscard]] const trait_definition& operator[](std::size_t i) const noexcept { return m_traits[i]; }
    [[nodiscard]] std::optional<std::size_t> find(std::string_view code) const noexcept;
    [[nodiscard]] auto begin() const noexcept { return m_traits.begin(); }
    [[nodiscard]] auto end() const noexcept { return m_traits.end(); }
    // Marks trait i as one the bundle carries no model for, because of `reason` (non-empty).
    void mark_not_modelled(std::size_t i, std::string reason) {
        m_traits[i].not_modelled_reason = std::move(reason);
    }

private:
    std::vector<trait_definition> m_traits;
};

[[nodiscard]] std::optional<direction> direction_from_name(std::string_view name) noexcept;
[[nodiscard]] std::string_view direction_name(direction d) noexcept;
[[nodiscard]] std::optional<trait_kind> trait_kind_from_name(std::string_view name) noexcept;
[[nodiscard]] std::string_view trait_kind_name(trait_kind k) noexcept;

}  // namespace tandura::engine::model
