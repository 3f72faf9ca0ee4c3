// Bracketing walks and Brent minimisation of the REML deviance over ln λ.
#include "variance_estimation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace tandura::train {

namespace {

// Memoises f, counts the evaluations, and reads a non-finite value as +∞ so the search steps away from it.
class counted_function {
public:
    counted_function(const std::function<double(double)>& f, std::size_t& evaluations)
        : m_f(f), m_evaluations(evaluations) {}

    double operator()(double x) {
        const auto it = m_seen.find(x);
        if (it != m_seen.end()) return it->second;
        ++m_evaluations;
        const double v = m_f(x);
        return m_seen.emplace(x, std::isfinite(v) ? v : std::numeric_limits<double>::max()).first->second;
    }

private:
    const std::function<double(double)>& m_f;
    std::size_t& m_evaluations;
    std::map<double, double> m_seen;
};

// Brent's method on [a, b] from `best`, a point of it no worse than the ends.
double brent(counted_function& value, double a, double b, double best, double tolerance) {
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

}  // namespace

double minimise_from(const std::function<double(double)>& f, double start, double step, double low,
                     double high, double tolerance, std::size_t& evaluations) {
    counted_function value(f, evaluations);
    double best = std::clamp(start, low, high);
    // Walk downhill in steps of `step` until the next point is no better or the interval ends.
    double direction = value(std::min(high, best + step)) < value(best) ? 1.0 : -1.0;
    for (;;) {
        const double next = std::clamp(best + direction * step, low, high);
        if (next == best || value(next) >= value(best)) break;
        best = next;
    }
    return brent(value, std::max(low, best - step), std::min(high, best + step), best, tolerance);
}

variance_estimate estimate_variances(const mixed_model_equations& equations, const variance_search& search) {
    variance_estimate out;
    const double log_lambda =
        minimise_from([&](double l) { return equations.reml_deviance(std::exp(l)).deviance; },
                      std::log(search.start_lambda), search.step, std::log(search.lowest_lambda),
                      std::log(search.highest_lambda), search.tolerance, out.evaluations);
    out.lambda = std::exp(log_lambda);
    const auto at = equations.reml_deviance(out.lambda);
    out.deviance = at.deviance;
    out.residual_variance = at.residual_variance;
    out.genetic_variance = at.residual_variance / out.lambda;
    return out;
}

}  // namespace tandura::train
