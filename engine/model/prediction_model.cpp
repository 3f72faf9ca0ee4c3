// Builds the engine's model state: line index, genomic values per line and trait, eligibility, registry.
#include "prediction_model.hpp"

#include <cmath>
#include <cstring>
#include <set>
#include <span>

#include "genotype_packing.hpp"

namespace tandura::engine::model {
namespace {

error invalid(std::string message) {
    return error{"BUNDLE_INVALID", std::move(message)};
}

bool all_finite(const std::vector<double>& values) {
    for (double v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

using lanes = double __attribute__((vector_size(16)));

// The four dosages held in each possible byte of a packed row.
constexpr std::array<std::array<double, 4>, 256> byte_dosages = [] {
    std::array<std::array<double, 4>, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        for (unsigned k = 0; k < 4; ++k) table[b][k] = static_cast<double>((b >> (2 * k)) & 3U);
    }
    return table;
}();

// x · effects for all four traits at once; `effects` interleaved by marker and padded to the row's bytes.
std::array<double, trait_count> genotype_dot_effects(std::span<const std::uint8_t> row,
                                                     const std::vector<double>& effects) {
    lanes first{0.0, 0.0};   // GY, DTF
    lanes second{0.0, 0.0};  // NO, LB
    const double* e = effects.data();
    for (std::uint8_t byte : row) {
        const std::array<double, 4>& dosage = byte_dosages[byte];
        for (std::size_t k = 0; k < 4; ++k, e += trait_count) {
            lanes a;
            lanes b;
            std::memcpy(&a, e, sizeof a);
            std::memcpy(&b, e + 2, sizeof b);
            first += dosage[k] * a;
            second += dosage[k] * b;
        }
    }
    return {first[0], first[1], second[0], second[1]};
}

}  // namespace

result<prediction_model> prediction_model::build(model_inputs inputs) {
    prediction_model model;
    const std::size_t line_count = inputs.lines.size();
    if (line_count >= no_line) return invalid("too many reference lines");
    model.m_ids.reserve(line_count);
    model.m_genotyped.reserve(line_count);
    for (reference_line& line : inputs.lines) {
        model.m_ids.push_back(std::move(line.id));
        model.m_genotyped.push_back(line.genotyped ? 1 : 0);
    }
    model.m_index.reserve(line_count);
    for (std::uint32_t i = 0; i < line_count; ++i) {
        if (!model.m_index.emplace(model.m_ids[i], i).second)
            return invalid("line listed twice: " + model.m_ids[i]);
    }

    const std::size_t markers = inputs.genotypes.marker_count;
    for (trait t : all_traits) {
        const trait_model& m = inputs.models[index_of(t)];
        if (m.centring.size() != markers || m.effects.size() != markers) {
            return invalid(std::string(info(t).code) + " model does not match the genotype marker count");
        }
        if (!std::isfinite(m.intercept) || !all_finite(m.centring) || !all_finite(m.effects)) {
            return invalid(std::string(info(t).code) + " model holds a non-finite number");
        }
        model.m_intercepts[index_of(t)] = m.intercept;
        model.m_genomic_values[index_of(t)].assign(line_count, std::nan(""));
    }

    // Effects interleaved by marker (four traits side by side) and padded to whole bytes of four markers, so
    // one pass over a packed genotype row serves all four traits with two-lane vector arithmetic.
    const std::size_t padded = packed_row_bytes(markers) * 4;
    std::vector<double> effects(padded * trait_count, 0.0);
    std::array<double, trait_count> centre_dot{};
    for (std::size_t t = 0; t < trait_count; ++t) {
        for (std::size_t j = 0; j < markers; ++j) {
            effects[j * trait_count + t] = inputs.models[t].effects[j];
            centre_dot[t] += inputs.models[t].centring[j] * inputs.models[t].effects[j];
        }
    }
    const std::size_t row_bytes = packed_row_bytes(markers);
    const packed_genotypes& genotypes = inputs.genotypes;
    if (genotypes.rows.size() != genotypes.line_ids.size() * row_bytes)
        return invalid("genotype rows truncated");
    std::vector<std::uint8_t> carried(line_count, 0);
    for (std::size_t g = 0; g < genotypes.line_ids.size(); ++g) {
        const std::uint32_t line = model.find(genotypes.line_ids[g]);
        if (line == no_line)
            return invalid("genotype of a line outside the reference: " + genotypes.line_ids[g]);
        if (model.m_genotyped[line] == 0)
            return invalid("genotype of a line recorded without one: " + genotypes.line_ids[g]);
        if (carried[line] != 0) return invalid("genotype listed twice: " + genotypes.line_ids[g]);
        carried[line] = 1;
        const std::uint8_t* row = genotypes.rows.data() + g * row_bytes;
        if (!packed_row_valid({row, row_bytes}, markers))
            return invalid("corrupt genotype row: " + genotypes.line_ids[g]);

        const std::array<double, trait_count> sum = genotype_dot_effects({row, row_bytes}, effects);
        for (std::size_t t = 0; t < trait_count; ++t)
            model.m_genomic_values[t][line] = sum[t] - centre_dot[t];
    }

    model.m_eligible.assign(line_count, 0);
    for (trait t : all_traits) {
        for (const std::string& id : inputs.training_parents[index_of(t)]) {
            const std::uint32_t line = model.find(id);
            if (line == no_line || carried[line] == 0) {
                return invalid(std::string(info(t).code) +
                               " training parent without a carried genotype: " + id);
            }
            model.m_eligible[line] = static_cast<std::uint8_t>(model.m_eligible[line] | bit(t));
        }
    }

    // Recorded pairs may name parents outside the reference lines: they count, but can never be asked about.
    std::set<std::pair<std::string_view, std::string_view>> distinct;
    model.m_registry = flat_pair_set(inputs.historical_pairs.size());
    for (const auto& [a, b] : inputs.historical_pairs) {
        if (a == b) continue;
        distinct.emplace(std::min<std::string_view>(a, b), std::max<std::string_view>(a, b));
        const std::uint32_t ia = model.find(a);
        const std::uint32_t ib = model.find(b);
        if (ia != no_line && ib != no_line) model.m_registry.insert(ia, ib);
    }
    model.m_registry_pair_count = distinct.size();
    return model;
}

std::uint32_t prediction_model::find(std::string_view id) const noexcept {
    const auto it = m_index.find(id);
    return it == m_index.end() ? no_line : it->second;
}

line_state prediction_model::state(std::uint32_t line) const noexcept {
    if (line >= m_ids.size()) return line_state::unknown;
    return m_genotyped[line] != 0 ? line_state::genotyped : line_state::not_genotyped;
}

}  // namespace tandura::engine::model
