// The loaded model bundle as the engine uses it: reference lines, breeding values, marker effects and map,
// eligibility and the historical pair registry. Built once at start-up; a cross mean is then a lookup and a
// cross's progeny spread one pass along the genome.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/result.hpp"
#include "flat_pair_set.hpp"
#include "linkage.hpp"
#include "model_inputs.hpp"
#include "spread_availability.hpp"
#include "trait_table.hpp"
#include "traits.hpp"

namespace tandura::engine::model {

inline constexpr std::uint32_t no_line = std::numeric_limits<std::uint32_t>::max();

enum class line_state : std::uint8_t { unknown, not_genotyped, genotyped };

// Marker effects whose progeny variance is wanted, and the factor that variance is scaled by: a trait's own
// effects and spread scale, or those of an index of traits.
struct effect_vector {
    std::span<const double> effects;
    double variance_scale = 1.0;
};

// How a trait's cross means are standardised for ranking, and how its progeny variance is scaled.
struct trait_scale {
    double mean = 0.0;
    double sd = 1.0;
    double spread_scale = 1.0;
};

class prediction_model {
public:
    // Refuses inputs that contradict each other (a training parent without a carried genotype, a genotype row
    // of a line the reference does not know, non-finite numbers, sizes that do not match).
    static result<prediction_model> build(model_inputs inputs);

    prediction_model(prediction_model&&) noexcept = default;
    prediction_model& operator=(prediction_model&&) noexcept = default;
    prediction_model(const prediction_model&) = delete;
    prediction_model& operator=(const prediction_model&) = delete;
    ~prediction_model() = default;

    [[nodiscard]] std::uint32_t find(std::string_view id) const noexcept;
    [[nodiscard]] const std::string& id(std::uint32_t line) const noexcept { return m_ids[line]; }
    [[nodiscard]] line_state state(std::uint32_t line) const noexcept;

    // The bundle's traits; the model methods below name a trait by its position in this table.
    [[nodiscard]] const trait_table& traits() const noexcept { return m_table; }
    // Bit i set: accepted as a parent for trait i.
    [[nodiscard]] std::uint32_t eligible_traits(std::uint32_t line) const noexcept {
        return m_eligible[line];
    }
    [[nodiscard]] static std::uint32_t bit(std::size_t t) noexcept { return std::uint32_t{1} << t; }

    // The cross mean: the mean of the parents' breeding values. Only meaningful for lines eligible for `t`.
    [[nodiscard]] double predict(std::size_t t, std::uint32_t a, std::uint32_t b) const noexcept {
        const std::vector<double>& values = m_traits[t].breeding_values;
        return 0.5 * (values[m_row[a]] + values[m_row[b]]);
    }
    [[nodiscard]] double breeding_value(std::size_t t, std::uint32_t line) const noexcept {
        return m_traits[t].breeding_values[m_row[line]];
    }
    [[nodiscard]] const trait_scale& scale(std::size_t t) const noexcept { return m_traits[t].scale; }
    // Why trait t's progeny spread and usefulness are not offered, or nothing when they are
    // (spread_availability.hpp). The variances below are computed either way.
    [[nodiscard]] const std::optional<spread_limit>& spread_withheld(std::size_t t) const noexcept {
        return m_traits[t].spread_withheld;
    }
    // Any reference line's breeding value for `t`, NaN where the model has none (no model for the trait, or
    // no record related to the line).
    [[nodiscard]] double line_value(std::size_t t, std::uint32_t line) const noexcept {
        return m_line_values[static_cast<std::size_t>(line) * m_table.size() + t];
    }

    // Predicted variance of the cross's inbred progeny (spread scale applied), by the running sums.
    [[nodiscard]] double progeny_variance(std::size_t t, std::uint32_t a, std::uint32_t b) const;
    // The same for many pairs and traits at once, on several threads: out[p * traits.size() + c].
    void progeny_variances(std::span<const std::size_t> traits,
                           std::span<const std::pair<std::uint32_t, std::uint32_t>> pairs,
                           std::span<double> out) const;
    // The same for any effect vectors (each of marker_count() effects): out[p * vectors.size() + c].
    void progeny_variances(std::span<const effect_vector> vectors,
                           std::span<const std::pair<std::uint32_t, std::uint32_t>> pairs,
                           std::span<double> out) const;
    [[nodiscard]] effect_vector trait_effects(std::size_t t) const noexcept {
        return {m_traits[t].marker_effects, m_traits[t].scale.spread_scale};
    }

    // What the pool-wide spread needs: genotype rows, each marker's most common dosage, effects and map.
    [[nodiscard]] std::uint32_t genotype_row(std::uint32_t line) const noexcept { return m_row[line]; }
    [[nodiscard]] std::span<const std::uint8_t> packed_row(std::uint32_t row) const noexcept;
    [[nodiscard]] std::size_t marker_count() const noexcept { return m_marker_count; }
    [[nodiscard]] std::span<const std::uint8_t> common_dosages() const noexcept { return m_common_dosage; }
    [[nodiscard]] std::span<const double> marker_effects(std::size_t t) const noexcept {
        return m_traits[t].marker_effects;
    }
    [[nodiscard]] const linkage_kernel& linkage() const noexcept { return m_linkage; }

    [[nodiscard]] bool is_historical(std::uint32_t a, std::uint32_t b) const noexcept {
        return m_registry.contains(a, b);
    }
    [[nodiscard]] std::size_t registry_pair_count() const noexcept { return m_registry_pair_count; }
    [[nodiscard]] std::size_t line_count() const noexcept { return m_ids.size(); }

    // By the sample programme's fixed traits, for the trainer and the tools written for them: valid on a
    // bundle whose table is the reference one.
    [[nodiscard]] static std::uint32_t bit(trait t) noexcept { return bit(index_of(t)); }
    [[nodiscard]] double predict(trait t, std::uint32_t a, std::uint32_t b) const noexcept {
        return predict(index_of(t), a, b);
    }
    [[nodiscard]] double breeding_value(trait t, std::uint32_t line) const noexcept {
        return breeding_value(index_of(t), line);
    }
    [[nodiscard]] const trait_scale& scale(trait t) const noexcept { return scale(index_of(t)); }

private:
    explicit prediction_model(linkage_kernel linkage) : m_linkage(std::move(linkage)) {}
    status attach_genotypes(packed_genotypes genotypes);
    status mark_eligible(const std::vector<std::vector<std::string>>& training_parents);
    status attach_line_values(std::optional<line_breeding_values> given);

    struct trait_state {
        trait_scale scale;
        std::optional<spread_limit> spread_withheld;
        std::vector<double> breeding_values;  // per genotype row
        std::vector<double> marker_effects;
    };

    // a_j = β_j (x_Aj − x_Bj) / 2 of one pair for each vector, at the markers where the parents differ.
    void dosage_difference(std::span<const effect_vector> vectors, std::uint32_t a, std::uint32_t b,
                           sparse_markers& out) const;

    std::vector<std::string> m_ids;
    std::unordered_map<std::string_view, std::uint32_t> m_index;  // views into m_ids' heap storage
    std::vector<std::uint8_t> m_genotyped;
    std::vector<std::uint32_t> m_eligible;
    std::vector<std::uint32_t> m_row;  // per line: its genotype row, or no_line
    std::size_t m_marker_count = 0;
    std::vector<std::uint8_t> m_packed_rows;
    std::vector<std::uint8_t> m_common_dosage;
    trait_table m_table;
    std::vector<trait_state> m_traits;  // per trait of m_table
    std::vector<double> m_line_values;  // per line, per trait of m_table; NaN: none
    linkage_kernel m_linkage;
    flat_pair_set m_registry;
    std::size_t m_registry_pair_count = 0;
};

}  // namespace tandura::engine::model
