// What the engine says about one trait of one cross: the cross mean, the spread of its inbred progeny, and
// the usefulness of the cross (the mean of its best progeny).
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "prediction_model.hpp"
#include "trait_table.hpp"

namespace tandura::engine::model {

inline constexpr double default_selected_fraction = 0.1;

struct trait_estimate {
    double mean = 0.0;
    double progeny_sd = 0.0;
    double usefulness = 0.0;
    direction better = direction::maximize;  // the direction usefulness looks in
};

// mean ± intensity × sd, towards the better direction.
[[nodiscard]] inline double usefulness(double mean, double sd, direction better, double intensity) noexcept {
    return better == direction::maximize ? mean + intensity * sd : mean - intensity * sd;
}

// The estimate of trait t for lines a and b, from their progeny variance (spread scale applied).
[[nodiscard]] trait_estimate estimate_from_variance(const prediction_model& model, std::size_t t,
                                                    direction better, double intensity, std::uint32_t a,
                                                    std::uint32_t b, double variance);

// Estimates of traits (each with the direction usefulness looks in) for many pairs of lines eligible for
// them: out[p * traits.size() + c]. `intensity` is the selection intensity of the selected
// fraction (selection_intensity.hpp).
void estimate_pairs(const prediction_model& model, std::span<const std::size_t> traits,
                    std::span<const direction> better, double intensity,
                    std::span<const std::pair<std::uint32_t, std::uint32_t>> pairs,
                    std::span<trait_estimate> out);

}  // namespace tandura::engine::model
