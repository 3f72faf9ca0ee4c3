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
    counted_function(const std::function<double(double)>& f, minimum_search& search)
        : m_f(f), m_search(search) {}

    double operator()(double x) {
        const auto it = m_seen.find(x);
        if (it != m_seen.end()) return it->second;
        ++m_search.evaluations;
        const double v = m_f(x);
        if (!std::isfinite(v)) ++m_search.non_finite;
        return m_seen.emplace(x, std::isfinite(v) ? v : std::numeric_limits<double>::max()).first->second;
    }

private:
    const std::function<double(double)>& m_f;
    minimum_search& m_search;
    std::map<double, double> m_seen;
};

// Brent's method: the bracket [a, b], the best point x, the second best w, the previous w in v.
struct brent_state {
    double a = 0.0;
    double b = 0.0;
    double x = 0.0;
    double w = 0.0;
    double v = 0.0;
    double fx = 0.0;
    double fw = 0.0;
    double fv = 0.0;
    double d = 0.0;  // the last step
    double e = 0.0;  // the step before it
};

// The parabola through x, w and v, if its minimum is a step the bracket and the previous steps allow.
bool take_parabolic_step(brent_state& s, double middle, double tol) {
    if (std::abs(s.e) <= tol) return false;
    const double r = (s.x - s.w) * (s.fx - s.fv);
    double q = (s.x - s.v) * (s.fx - s.fw);
    double p = (s.x - s.v) * q - (s.x - s.w) * r;
    q = 2.0 * (q - r);
    if (q > 0.0) p = -p;
    q = std::abs(q);
    if (std::abs(p) >= std::abs(0.5 * q * s.e) || p <= q * (s.a - s.x) || p >= q * (s.b - s.x)) return false;
    s.e = s.d;
    s.d = p / q;
    const double u = s.x + s.d;
    if (u - s.a < 2.0 * tol || s.b - u < 2.0 * tol) s.d = middle > s.x ? tol : -tol;
    return true;
}

// Narrows the bracket with the new point u and keeps x, w, v the three best points.
void keep_best(brent_state& s, double u, double fu) {
    if (fu <= s.fx) {
        (u >= s.x ? s.a : s.b) = s.x;
        s.v = s.w;
        s.fv = s.fw;
        s.w = s.x;
        s.fw = s.fx;
        s.x = u;
        s.fx = fu;
        return;
    }
    (u < s.x ? s.a : s.b) = u;
    if (fu <= s.fw || s.w == s.x) {
        s.v = s.w;
        s.fv = s.fw;
        s.w = u;
        s.fw = fu;
    } else if (fu <= s.fv || s.v == s.x || s.v == s.w) {
        s.v = u;
        s.fv = fu;
    }
}

// Brent's method on [a, b] from `best`, a point of it no worse than the ends: parabolic steps where they
// are safe, golden-section steps otherwise.
double brent(counted_function& value, double a, double b, double best, double tolerance,
             std::size_t max_iterations, bool& iteration_limit) {
    constexpr double golden = 0.3819660112501051;
    const double f_best = value(best);
    brent_state s{a, b, best, best, best, f_best, f_best, f_best};
    const double tol = tolerance / 2.0;
    iteration_limit = true;
    for (std::size_t iteration = 0; iteration < max_iterations; ++iteration) {
        const double middle = 0.5 * (s.a + s.b);
        if (std::abs(s.x - middle) <= 2.0 * tol - 0.5 * (s.b - s.a)) {
            iteration_limit = false;
            break;
        }
        if (!take_parabolic_step(s, middle, tol)) {
            s.e = (s.x >= middle ? s.a : s.b) - s.x;
            s.d = golden * s.e;
        }
        const double u = std::abs(s.d) >= tol ? s.x + s.d : s.x + (s.d > 0.0 ? tol : -tol);
        keep_best(s, u, value(u));
    }
    return s.x;
}

}  // namespace

double minimise_from(const std::function<double(double)>& f, double start, double step, double low,
                     double high, double tolerance, std::size_t& evaluations) {
    minimum_search search;
    const double x = minimise_from(f, start, step, low, high, tolerance, 100, search);
    evaluations = search.evaluations;
    return x;
}

double minimise_from(const std::function<double(double)>& f, double start, double step, double low,
                     double high, double tolerance, std::size_t max_iterations, minimum_search& search) {
    counted_function value(f, search);
    double best = std::clamp(start, low, high);
    // Walk downhill in steps of `step` until the next point is no better or the interval ends.
    double direction = value(std::min(high, best + step)) < value(best) ? 1.0 : -1.0;
    for (;;) {
        const double next = std::clamp(best + direction * step, low, high);
        if (next == best || value(next) >= value(best)) break;
        best = next;
    }
    return brent(value, std::max(low, best - step), std::min(high, best + step), best, tolerance,
                 max_iterations, search.iteration_limit);
}

variance_estimate estimate_variances(const mixed_model_equations& equations, const variance_search& search) {
    variance_estimate out;
    minimum_search searched;
    const double low = std::log(search.lowest_lambda);
    const double high = std::log(search.highest_lambda);
    const double log_lambda =
        minimise_from([&](double l) { return equations.reml_deviance(std::exp(l)).deviance; },
                      std::log(search.start_lambda), search.step, low, high, search.tolerance,
                      search.max_iterations, searched);
    out.evaluations = searched.evaluations;
    out.non_finite_evaluations = searched.non_finite;
    out.iteration_limit = searched.iteration_limit;
    out.at_lowest = log_lambda - low <= search.tolerance;
    out.at_highest = high - log_lambda <= search.tolerance;
    out.lambda = std::exp(log_lambda);
    const auto at = equations.reml_deviance(out.lambda);
    out.deviance = at.deviance;
    out.residual_variance = at.residual_variance;
    out.genetic_variance = at.residual_variance / out.lambda;
    return out;
}

}  // namespace tandura::train
