// The progeny kernel as a sum of exponentials, its tables, and the running sums that apply it.
//
// The hot loops keep their running sums in small fixed arrays that the compiler vectorises; they are compiled
// for AVX-512, AVX2 and the baseline and chosen at run time. Only element-wise operations are vectorised, so
// the order of every sum is the same in each version; but the AVX-512 one forms fused multiply-adds (its
// target brings FMA with it) and the others do not, so progeny variances can differ in their last bits
// between processors. On one processor they are the same every time.
#include "linkage.hpp"

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>

namespace tandura::engine::model {
namespace {

constexpr std::size_t kept_series_terms = 8;
constexpr std::size_t gauss_nodes = 8;
constexpr std::size_t series_terms = kept_series_terms + gauss_nodes;
// Atoms of the remainder measure beyond these weigh less than 2^-128: nothing a double can see.
constexpr std::size_t remainder_atoms = 120;
// The largest exponent a scaled table entry may reach: e^300 leaves room for sums of many such terms.
constexpr double max_exponent = 300.0;

struct exponential_sum {
    std::vector<double> weights;
    std::vector<double> rates;
};

// The Gauss rule of the measure Σ_(k>kept) 2^(−k) δ(θ − 2k): Lanczos on the diagonal matrix of the atoms
// (with full re-orthogonalisation, the atoms' weights spanning many decades) gives the Jacobi matrix, whose
// eigenvalues are the nodes and whose eigenvectors' first components give the weights (Golub–Welsch).
exponential_sum series_remainder_rule() {
    const auto atoms_count = static_cast<Eigen::Index>(remainder_atoms);
    Eigen::VectorXd atoms(atoms_count);
    Eigen::VectorXd mass(atoms_count);
    for (Eigen::Index i = 0; i < atoms_count; ++i) {
        const int k = static_cast<int>(kept_series_terms) + 1 + static_cast<int>(i);
        atoms(i) = 2.0 * k;
        mass(i) = std::ldexp(1.0, -k);
    }
    const double total = mass.sum();
    const auto n = static_cast<Eigen::Index>(gauss_nodes);
    Eigen::MatrixXd basis(atoms_count, n + 1);
    basis.col(0) = (mass / total).cwiseSqrt();
    Eigen::MatrixXd jacobi = Eigen::MatrixXd::Zero(n, n);
    for (Eigen::Index j = 0; j < n; ++j) {
        Eigen::VectorXd v = basis.col(j).cwiseProduct(atoms);
        jacobi(j, j) = basis.col(j).dot(v);
        for (int pass = 0; pass < 2; ++pass) {
            for (Eigen::Index i = 0; i <= j; ++i) v -= basis.col(i) * basis.col(i).dot(v);
        }
        const double norm = v.norm();
        basis.col(j + 1) = v / norm;
        if (j + 1 < n) jacobi(j, j + 1) = jacobi(j + 1, j) = norm;
    }
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solved(jacobi);
    exponential_sum rule;
    for (Eigen::Index i = 0; i < n; ++i) {
        const double first = solved.eigenvectors()(0, i);
        rule.weights.push_back(total * first * first);
        rule.rates.push_back(solved.eigenvalues()(i));
    }
    return rule;
}

exponential_sum kernel_terms(progeny_kernel kernel, std::uint8_t generation) {
    if (kernel == progeny_kernel::doubled_haploid) return {{1.0}, {2.0}};
    exponential_sum terms;
    if (generation != fully_inbred) {
        for (int m = 1; m < generation; ++m) {
            terms.weights.push_back(std::ldexp(1.0, -m));
            terms.rates.push_back(2.0 * m);
        }
        return terms;
    }
    for (std::size_t k = 1; k <= kept_series_terms; ++k) {
        terms.weights.push_back(std::ldexp(1.0, -static_cast<int>(k)));
        terms.rates.push_back(2.0 * static_cast<double>(k));
    }
    const exponential_sum rest = series_remainder_rule();
    terms.weights.insert(terms.weights.end(), rest.weights.begin(), rest.weights.end());
    terms.rates.insert(terms.rates.end(), rest.rates.begin(), rest.rates.end());
    return terms;
}

struct tables {
    std::size_t terms;
    double self;
    const double* weights;
    const double* step;
    const double* decay;
    const double* growth;
    const std::uint32_t* section;
    const double* carry;
};

// Off-diagonal forms Σ_(i<j) a_i a_j K(d_ij) of W vectors sharing one chromosome's entries, with T terms;
// added to out[0..W). The per-term sums sit side by side in small arrays (vectorised across the terms) and W
// is fixed at compile time, so they stay in registers; the terms are summed only at the end.
template <std::size_t T, std::size_t W>
[[gnu::always_inline]] inline void forms_of(const tables& t, const std::uint32_t* index, const double* value,
                                            std::size_t count, double* out) {
    double running[W][T] = {};
    double acc[W][T] = {};
    std::uint32_t section = t.section[index[0]];
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t j = index[k];
        while (section < t.section[j]) {
            ++section;
            const double* carry = t.carry + section * T;
            for (std::size_t c = 0; c < W; ++c) {
                for (std::size_t l = 0; l < T; ++l) running[c][l] *= carry[l];
            }
        }
        const double* decay = t.decay + j * T;
        const double* growth = t.growth + j * T;
#pragma GCC unroll 4
        for (std::size_t c = 0; c < W; ++c) {
            const double a = value[k * W + c];
            for (std::size_t l = 0; l < T; ++l) {
                acc[c][l] += a * decay[l] * running[c][l];
                running[c][l] += a * growth[l];
            }
        }
    }
    for (std::size_t c = 0; c < W; ++c) {
        double sum = 0.0;
        for (std::size_t l = 0; l < T; ++l) sum += t.weights[l] * acc[c][l];
        out[c] += 2.0 * sum;
    }
}

template <std::size_t T>
[[gnu::always_inline]] inline void forms_of(const tables& t, const std::uint32_t* index, const double* value,
                                            std::size_t count, std::size_t width, double* out) {
    switch (width) {
        case 1:
            forms_of<T, 1>(t, index, value, count, out);
            break;
        case 2:
            forms_of<T, 2>(t, index, value, count, out);
            break;
        case 3:
            forms_of<T, 3>(t, index, value, count, out);
            break;
        default:
            forms_of<T, 4>(t, index, value, count, out);
            break;
    }
}

// Vectors applied side by side, one lane each, so that the per-term sums of a marker add up lane by lane.
constexpr std::size_t lanes = linkage_kernel::apply_lanes;

// One value per lane: the vectors applied side by side.
using lane_values = double __attribute__((vector_size(lanes * sizeof(double))));

// The vectors go by reference: passed or returned by value, this vector type would change the calling
// convention between the instruction-set versions.
[[gnu::always_inline]] inline void load_lanes(lane_values& into, const double* from) {
    __builtin_memcpy(&into, from, sizeof(lane_values));
}
[[gnu::always_inline]] inline void store_lanes(double* to, const lane_values& from) {
    __builtin_memcpy(to, &from, sizeof(lane_values));
}

// out[j][b] = w[j][b] + Σ_(i≠j) w[i][b] K(d_ij) on [first, last) for `lanes` vectors interleaved by marker,
// indexed from first. The sums carry the weights: running_l = c_l Σ w_i e^(−θ_l |Δp|), one lane per vector,
// so every operation is lane by lane.
template <std::size_t T>
[[gnu::always_inline]] inline void apply_of(const tables& t, const double* w, double* out, std::size_t first,
                                            std::size_t last) {
    lane_values running[T];
#pragma GCC unroll 16
    for (std::size_t l = 0; l < T; ++l) running[l] = lane_values{};
    for (std::size_t j = first; j < last; ++j) {
        const double* step = t.step + j * T;
        lane_values v;
        load_lanes(v, w + (j - first) * lanes);
        lane_values below{};
#pragma GCC unroll 16
        for (std::size_t l = 0; l < T; ++l) {
            running[l] *= step[l];
            below += running[l];
            running[l] += t.weights[l] * v;
        }
        below += t.self * v;
        store_lanes(out + (j - first) * lanes, below);
    }
#pragma GCC unroll 16
    for (std::size_t l = 0; l < T; ++l) running[l] = lane_values{};
    for (std::size_t j = last; j-- > first;) {
        const double* step = t.step + j * T;
        lane_values v;
        load_lanes(v, w + (j - first) * lanes);
        lane_values above{};
#pragma GCC unroll 16
        for (std::size_t l = 0; l < T; ++l) {
            above += running[l];
            running[l] = step[l] * (running[l] + t.weights[l] * v);
        }
        lane_values sum;
        load_lanes(sum, out + (j - first) * lanes);
        sum += above;
        store_lanes(out + (j - first) * lanes, sum);
    }
}

// Kept out of line like the series version: the caller's output size is only known at run time.
[[gnu::noinline]] void single_term_forms(const tables& t, const std::uint32_t* index, const double* value,
                                         std::size_t count, std::size_t width, double* out) {
    forms_of<1>(t, index, value, count, width, out);
}

// Plants selected at F4 and F6: three and five terms.
[[gnu::noinline]] void three_term_forms(const tables& t, const std::uint32_t* index, const double* value,
                                        std::size_t count, std::size_t width, double* out) {
    forms_of<3>(t, index, value, count, width, out);
}
[[gnu::noinline]] void five_term_forms(const tables& t, const std::uint32_t* index, const double* value,
                                       std::size_t count, std::size_t width, double* out) {
    forms_of<5>(t, index, value, count, width, out);
}

__attribute__((target_clones("avx512f", "avx2", "default"))) void series_forms(
    const tables& t, const std::uint32_t* index, const double* value, std::size_t count, std::size_t width,
    double* out) {
    forms_of<series_terms>(t, index, value, count, width, out);
}

__attribute__((target_clones("avx512f", "avx2", "default"))) void series_apply(const tables& t,
                                                                               const double* w, double* out,
                                                                               std::size_t first,
                                                                               std::size_t last) {
    apply_of<series_terms>(t, w, out, first, last);
}

// What the running sums rely on: finite positions, chromosomes ascending, positions ascending within each.
status check_map(const marker_map& map) {
    const std::size_t markers = map.chromosomes.size();
    if (map.positions_cm.size() != markers)
        return error{"BUNDLE_INVALID", "marker map: chromosome and position counts differ"};
    if (map.kernel != progeny_kernel::doubled_haploid && map.kernel != progeny_kernel::recombinant_inbred)
        return error{"BUNDLE_INVALID", "marker map: unknown progeny kernel"};
    if (!known_generation(map.generation))
        return error{"BUNDLE_INVALID", "marker map: selection at an unknown selfing generation"};
    if (map.kernel == progeny_kernel::doubled_haploid && map.generation != fully_inbred)
        return error{"BUNDLE_INVALID", "marker map: doubled haploids have no selfing generation"};
    for (std::size_t j = 0; j < markers; ++j) {
        if (!std::isfinite(map.positions_cm[j]))
            return error{"BUNDLE_INVALID", "marker map: a position is not finite"};
        if (j == 0) continue;
        if (map.chromosomes[j] < map.chromosomes[j - 1])
            return error{"BUNDLE_INVALID", "marker map: chromosomes out of order"};
        if (map.chromosomes[j] == map.chromosomes[j - 1] && map.positions_cm[j] < map.positions_cm[j - 1])
            return error{"BUNDLE_INVALID", "marker map: positions out of order"};
    }
    return success();
}

}  // namespace

result<linkage_kernel> linkage_kernel::build(const marker_map& map) {
    if (status checked = check_map(map); !checked) return checked.failure();
    const std::size_t markers = map.chromosomes.size();
    linkage_kernel kernel;
    kernel.m_marker_count = markers;
    const exponential_sum terms = kernel_terms(map.kernel, map.generation);
    if (map.generation != fully_inbred) kernel.m_self = 1.0 - std::ldexp(1.0, 1 - map.generation);
    const std::size_t count = terms.weights.size();
    if (count == 0) return error{"BUNDLE_INVALID", "marker map: the progeny kernel has no terms"};
    kernel.m_weights = terms.weights;
    kernel.m_rates = terms.rates;
    const double fastest = *std::max_element(terms.rates.begin(), terms.rates.end());
    const double section_morgans = max_exponent / fastest;

    kernel.m_step.assign(markers * count, 0.0);
    kernel.m_decay.resize(markers * count);
    kernel.m_growth.resize(markers * count);
    kernel.m_section.resize(markers);
    double anchor = 0.0;
    for (std::size_t j = 0; j < markers; ++j) {
        const double morgans = map.positions_cm[j] / 100.0;
        const bool starts_chromosome = j == 0 || map.chromosomes[j] != map.chromosomes[j - 1];
        if (starts_chromosome) {
            if (!kernel.m_chromosomes.empty()) kernel.m_chromosomes.back().second = j;
            kernel.m_chromosomes.emplace_back(j, markers);
            kernel.m_carry.insert(kernel.m_carry.end(), count, 0.0);
            anchor = morgans;
        } else {
            const double gap = morgans - map.positions_cm[j - 1] / 100.0;
            for (std::size_t l = 0; l < count; ++l)
                kernel.m_step[j * count + l] = std::exp(-terms.rates[l] * gap);
            if (morgans - anchor > section_morgans) {
                for (std::size_t l = 0; l < count; ++l)
                    kernel.m_carry.push_back(std::exp(-terms.rates[l] * (morgans - anchor)));
                anchor = morgans;
            }
        }
        kernel.m_section[j] = static_cast<std::uint32_t>(kernel.m_carry.size() / count - 1);
        for (std::size_t l = 0; l < count; ++l) {
            kernel.m_decay[j * count + l] = std::exp(-terms.rates[l] * (morgans - anchor));
            kernel.m_growth[j * count + l] = std::exp(terms.rates[l] * (morgans - anchor));
        }
    }
    return kernel;
}

double linkage_kernel::quadratic_form(std::span<const double> a) const {
    sparse_markers entries;
    for (std::size_t j = 0; j < a.size(); ++j) {
        if (a[j] == 0.0) continue;
        entries.index.push_back(static_cast<std::uint32_t>(j));
        entries.value.push_back(a[j]);
    }
    double out = 0.0;
    quadratic_forms({&entries, 1}, {&out, 1});
    return out;
}

void linkage_kernel::quadratic_forms(std::span<const sparse_markers> vectors, std::span<double> out) const {
    const tables t{term_count(),   m_self,          m_weights.data(), m_step.data(),
                   m_decay.data(), m_growth.data(), m_section.data(), m_carry.data()};
    std::size_t at = 0;
    std::vector<std::size_t> cursor(vectors.size(), 0);
    for (const sparse_markers& s : vectors) {
        for (std::size_t c = 0; c < s.width; ++c) {
            double diagonal = 0.0;
            for (std::size_t k = 0; k < s.index.size(); ++k)
                diagonal += s.value[k * s.width + c] * s.value[k * s.width + c];
            out[at + c] = m_self * diagonal;
        }
        at += s.width;
    }
    for (const auto& chromosome : m_chromosomes) {
        const std::size_t last = chromosome.second;
        at = 0;
        for (std::size_t v = 0; v < vectors.size(); ++v) {
            const sparse_markers& s = vectors[v];
            std::size_t& k = cursor[v];
            const std::size_t begin = k;
            while (k < s.index.size() && s.index[k] < last) ++k;
            if (k > begin) {
                const std::uint32_t* index = s.index.data() + begin;
                const double* value = s.value.data() + begin * s.width;
                switch (term_count()) {
                    case 1:
                        single_term_forms(t, index, value, k - begin, s.width, &out[at]);
                        break;
                    case 3:
                        three_term_forms(t, index, value, k - begin, s.width, &out[at]);
                        break;
                    case 5:
                        five_term_forms(t, index, value, k - begin, s.width, &out[at]);
                        break;
                    default:
                        series_forms(t, index, value, k - begin, s.width, &out[at]);
                        break;
                }
            }
            at += s.width;
        }
    }
}

void linkage_kernel::apply(std::span<const double> w, std::span<double> out, std::size_t first,
                           std::size_t last) const {
    if (first >= last) return;
    const tables t{term_count(),   m_self,          m_weights.data(), m_step.data(),
                   m_decay.data(), m_growth.data(), m_section.data(), m_carry.data()};
    switch (term_count()) {
        case 1:
            apply_of<1>(t, w.data(), out.data(), first, last);
            break;
        case 3:
            apply_of<3>(t, w.data(), out.data(), first, last);
            break;
        case 5:
            apply_of<5>(t, w.data(), out.data(), first, last);
            break;
        default:
            series_apply(t, w.data(), out.data(), first, last);
            break;
    }
}

double linkage_kernel::exact(progeny_kernel kernel, double morgans, std::uint8_t generation) noexcept {
    const double decay = std::exp(-2.0 * morgans);  // 1 − 2c for Haldane's c
    if (kernel == progeny_kernel::doubled_haploid) return decay;
    const double inbred = decay / (2.0 - decay);
    if (generation == fully_inbred) return inbred;
    return inbred * (1.0 - std::pow(decay / 2.0, generation - 1));
}

}  // namespace tandura::engine::model
