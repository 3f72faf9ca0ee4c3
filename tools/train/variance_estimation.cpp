// Grid-bracketed Brent minimisation of the REML deviance over ln λ.
#include "variance_estimation.hpp"

#include <cmath>
#include <limits>
#include <map>

namespace tandura::train {

double minimise_on_interval(const std::function<double(double)>& f, double low, double high,
                            std::size_t grid_points, double tolerance, std::size_t& evaluations) {
    std::map<double, double> seen;
    auto value = [&](double x) {
        const auto it = seen.find(x);
        if (it != seen.end()) return it->second;
        ++evaluations;
        const double v = f(x);
        seen.emplace(x, std::isfinite(v) ? v : std::numeric_limits<double>::max());
        return seen.at(x);
    };
    const std::size_t points = std::max<std::size_t>(grid_points, 3);
    double best = low;
    for (std::size_t i = 0; i < points; ++i) {
        const double x = low + (high - low) * static_cast<double>(i) / static_cast<double>(points - 1);
        if (value(x) < value(best)) best = x;
    }
    const double step = (high - low) / static_cast<double>(points - 1);
    double a = std::max(low, best - step);
    double b = std::min(high, best + step);

    // Brent's method on [a, b] from the grid's best point.
    constexpr double golden = 0.3819660112501051;
    double x = best;
    double w = best;
    double v = best;
    double fx = value(x);
    double fw = fx;
    double fv = fx;
    double d = 0.0;
    double e = 0.0;
    for (int iteration = 0; iteration < 100; ++iteration) {
        const double middle = 0.5 * (a + b);
        const double tol = tolerance / 2.0;
        if (std::abs(x - middle) <= 2.0 * tol - 0.5 * (b - a)) break;
        bool parabolic = false;
        if (std::abs(e) > tol) {
            const double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0) p = -p;
            q = std::abs(q);
            if (std::abs(p) < std::abs(0.5 * q * e) && p > q * (a - x) && p < q * (b - x)) {
                e = d;
                d = p / q;
                const double u = x + d;
                if (u - a < 2.0 * tol || b - u < 2.0 * tol) d = middle > x ? tol : -tol;
                parabolic = true;
            }
        }
        if (!parabolic) {
            e = (x >= middle ? a : b) - x;
            d = golden * e;
        }
        const double u = std::abs(d) >= tol ? x + d : x + (d > 0.0 ? tol : -tol);
        const double fu = value(u);
        if (fu <= fx) {
            (u >= x ? a : b) = x;
            v = w;
            fv = fw;
            w = x;
            fw = fx;
            x = u;
            fx = fu;
        } else {
            (u < x ? a : b) = u;
            if (fu <= fw || w == x) {
                v = w;
                fv = fw;
                w = u;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    return x;
}

variance_estimate estimate_variances(const mixed_model_equations& equations, const variance_search& search) {
    variance_estimate out;
    const double log_lambda =
        minimise_on_interval([&](double l) { return equations.reml_deviance(std::exp(l)).deviance; },
                             std::log(search.lowest_lambda), std::log(search.highest_lambda),
                             search.grid_points, search.tolerance, out.evaluations);
    out.lambda = std::exp(log_lambda);
    const auto at = equations.reml_deviance(out.lambda);
    out.deviance = at.deviance;
    out.residual_variance = at.residual_variance;
    out.genetic_variance = at.residual_variance / out.lambda;
    return out;
}

}  // namespace tandura::train
