// The loaded model bundle as the engine uses it: reference lines, per-line genomic values, eligibility and
// the historical pair registry. Built once at start-up; every question afterwards is a lookup.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/result.hpp"
#include "flat_pair_set.hpp"
#include "traits.hpp"

namespace tandura::engine::model {

// One trait's ridge model on centred mid-parent genotypes: prediction = intercept + (f - centring) · effects.
struct trait_model {
    double intercept = 0.0;
    double lambda = 0.0;
    std::vector<double> centring;  // mean mid-parent dosage per marker over the training crosses
    std::vector<double> effects;   // marker effects
};

struct reference_line {
    std::string id;
    bool genotyped = false;  // the reference dataset records a genotype for it
};

// Genotypes the bundle carries, packed four dosages to a byte, one row per line.
struct packed_genotypes {
    std::size_t marker_count = 0;
    std::vector<std::string> line_ids;
    std::vector<std::uint8_t> rows;
};

struct model_inputs {
    std::vector<reference_line> lines;
    packed_genotypes genotypes;
    std::array<trait_model, trait_count> models;
    std::array<std::vector<std::string>, trait_count> training_parents;
    std::vector<std::pair<std::string, std::string>> historical_pairs;
};

inline constexpr std::uint32_t no_line = std::numeric_limits<std::uint32_t>::max();

enum class line_state : std::uint8_t { unknown, not_genotyped, genotyped };

class prediction_model {
public:
    // Refuses inputs that contradict each other (a training parent without a carried genotype, a genotype row
    // of a line the reference does not know, non-finite numbers, mismatched marker counts).
    static result<prediction_model> build(model_inputs inputs);

    prediction_model(prediction_model&&) noexcept = default;
    prediction_model& operator=(prediction_model&&) noexcept = default;
    prediction_model(const prediction_model&) = delete;
    prediction_model& operator=(const prediction_model&) = delete;
    ~prediction_model() = default;

    [[nodiscard]] std::uint32_t find(std::string_view id) const noexcept;
    [[nodiscard]] const std::string& id(std::uint32_t line) const noexcept { return m_ids[line]; }
    [[nodiscard]] line_state state(std::uint32_t line) const noexcept;
    // Bit i set: a training parent of trait i, so accepted as a parent for it.
    [[nodiscard]] std::uint8_t eligible_traits(std::uint32_t line) const noexcept { return m_eligible[line]; }
    [[nodiscard]] static std::uint8_t bit(trait t) noexcept {
        return static_cast<std::uint8_t>(1U << index_of(t));
    }

    // Only meaningful for lines eligible for `t`.
    [[nodiscard]] double predict(trait t, std::uint32_t a, std::uint32_t b) const noexcept {
        const std::vector<double>& values = m_genomic_values[index_of(t)];
        return m_intercepts[index_of(t)] + 0.5 * (values[a] + values[b]);
    }
    [[nodiscard]] double genomic_value(trait t, std::uint32_t line) const noexcept {
        return m_genomic_values[index_of(t)][line];
    }
    [[nodiscard]] double intercept(trait t) const noexcept { return m_intercepts[index_of(t)]; }

    [[nodiscard]] bool is_historical(std::uint32_t a, std::uint32_t b) const noexcept {
        return m_registry.contains(a, b);
    }
    [[nodiscard]] std::size_t registry_pair_count() const noexcept { return m_registry_pair_count; }
    [[nodiscard]] std::size_t line_count() const noexcept { return m_ids.size(); }

private:
    prediction_model() = default;

    std::vector<std::string> m_ids;
    std::unordered_map<std::string_view, std::uint32_t> m_index;  // views into m_ids' heap storage
    std::vector<std::uint8_t> m_genotyped;
    std::vector<std::uint8_t> m_eligible;
    std::array<double, trait_count> m_intercepts{};
    // Per trait and line: (x - centring) · effects, NaN for lines without a carried genotype.
    std::array<std::vector<double>, trait_count> m_genomic_values;
    flat_pair_set m_registry;
    std::size_t m_registry_pair_count = 0;
};

}  // namespace tandura::engine::model
