// REML, PCG solve, breeding values, marker back-solve and the shrinkage correction of the spread.
#include "trait_fit.hpp"

#include <cmath>

namespace tandura::train {

// Each value occurs in n − 1 pairs, so the mean over pairs equals the plain mean. Fewer than two
// values form no pair, and the early return avoids dividing by zero pairs.
std::pair<double, double> pair_mean_spread(const std::vector<double>& values) {
    const auto n = static_cast<double>(values.size());
    if (values.size() < 2) return {values.empty() ? 0.0 : values.front(), 0.0};
    double sum = 0.0;
    for (const double v : values) sum += v;
    const double mean = sum / n;
    double squares = 0.0;
    for (const double v : values) squares += (v - mean) * (v - mean);
    // Over pairs i < j of centred values c: Σ (c_i + c_j)² = (n − 2) Σ c² + (Σ c)², and Σ c = 0.
    const double pairs = n * (n - 1.0) / 2.0;
    // The 4 comes from squaring the half in (v_i + v_j)/2. For 1, 2, 3 the squares sum to 2 over 3
    // pairs, giving 1 · 2 / 3 / 4 = 1/6, the variance of 1.5, 2 and 2.5.
    const double variance = (n - 2.0) * squares / pairs / 4.0;
    return {mean, std::sqrt(std::max(variance, 0.0))};
}

trait_fit fit_trait(const single_step_relationships& relationships, const tools::genotype_matrix& genotypes,
                    const trait_records& records, std::optional<double> lambda, const mme_solution* start,
                    bool with_markers, const fit_settings& settings) {
    const mixed_model_equations equations(relationships, records);
    trait_fit fit;
    // A given λ fills in that field alone; the other variance figures keep their defaults.
    if (lambda) {
        fit.variances.lambda = *lambda;
    } else {
        fit.variances = estimate_variances(equations, settings.search);
    }
    fit.solution = equations.solve(fit.variances.lambda, start, 1e-9, settings.max_iterations);

    const auto& genotyped = relationships.genotyped;
    const auto m = static_cast<Eigen::Index>(genotyped.size());
    Eigen::VectorXd u_g(m);
    for (Eigen::Index s = 0; s < m; ++s) u_g(s) = fit.solution.u(genotyped[s]);
    fit.breeding_values.resize(genotyped.size());
    // The mean goes into the breeding values only; u_g stays a deviation, as the back-solve needs.
    for (Eigen::Index s = 0; s < m; ++s) fit.breeding_values[s] = fit.solution.mean + u_g(s);
    std::tie(fit.cross_mean, fit.cross_sd) = pair_mean_spread(fit.breeding_values);
    // Without markers the effects stay empty and spread_scale stays 1.
    if (!with_markers) return fit;

    const Eigen::VectorXd g_inverse_u = relationships.blended_inverse * u_g;
    fit.marker_effects =
        back_solve_markers(genotypes, relationships.genotype_rows, relationships.genomic, g_inverse_u);

    // Variance of the marker-based values Xβ among the genotyped lines, against the model's.
    const std::size_t markers = genotypes.marker_count();
    std::vector<double> marker_values(genotyped.size(), 0.0);
    for (std::size_t s = 0; s < genotyped.size(); ++s) {
        const std::uint8_t* dosages = genotypes.dosages.data() + relationships.genotype_rows[s] * markers;
        double v = 0.0;
        // Dosages are not centred: centring would shift every line by the same constant, which the
        // variance below removes.
        for (std::size_t j = 0; j < markers; ++j) v += dosages[j] * fit.marker_effects[j];
        marker_values[s] = v;
    }
    double mean = 0.0;
    for (const double v : marker_values) mean += v;
    mean /= static_cast<double>(marker_values.size());
    double observed = 0.0;
    for (const double v : marker_values) observed += (v - mean) * (v - mean);
    observed /= static_cast<double>(marker_values.size());
    const Eigen::MatrixXd& blended = relationships.genomic.blended;
    // The expected variance of u around its own mean, with divisor n as in `observed`. For two
    // unrelated lines with unit diagonal it is σu² (1 − 0.5).
    const double expected = fit.variances.genetic_variance * (blended.diagonal().mean() - blended.mean());
    // Equal marker values, or no genetic variance, leave the scale at 1.
    if (observed > 0.0 && expected > 0.0) fit.spread_scale = expected / observed;
    return fit;
}

}  // namespace tandura::train
