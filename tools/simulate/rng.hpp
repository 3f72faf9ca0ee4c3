// Seeded random numbers whose sequences are fixed by this file alone, so outputs repeat byte for byte.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace tandura::simulate {

inline std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// xoshiro256**; the standard library's distributions are avoided because their output differs between
// versions.
class rng {
public:
    explicit rng(std::uint64_t seed) {
        std::uint64_t state = seed;
        for (auto& word : m_s) word = splitmix64(state);
    }

    // A generator for an independent purpose, so adding draws in one stage doesn't shift another stage.
    [[nodiscard]] rng fork(std::uint64_t stream) { return rng(next() ^ (stream * 0xD1B54A32D192ED03ull)); }

    std::uint64_t next() noexcept {
        const std::uint64_t result = rotl(m_s[1] * 5, 7) * 9;
        const std::uint64_t t = m_s[1] << 17;
        m_s[2] ^= m_s[0];
        m_s[3] ^= m_s[1];
        m_s[1] ^= m_s[2];
        m_s[0] ^= m_s[3];
        m_s[2] ^= t;
        m_s[3] = rotl(m_s[3], 45);
        return result;
    }

    // Uniform in [0, 1) with 53 random bits.
    double uniform() noexcept { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    // Uniform in (0, 1]: safe to take the logarithm of.
    double uniform_open() noexcept { return 1.0 - uniform(); }

    // Uniform integer in [0, n), rejecting the biased low end.
    std::uint64_t below(std::uint64_t n) noexcept {
        if (n <= 1) return 0;
        const std::uint64_t threshold = (0 - n) % n;
        for (;;) {
            const std::uint64_t r = next();
            if (r >= threshold) return r % n;
        }
    }

    bool chance(double p) noexcept { return uniform() < p; }

    double normal() noexcept {
        // Box-Muller without caching the second value keeps the stream position easy to reason about.
        const double u = uniform_open();
        const double v = uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
    }

    double normal(double mean, double sd) noexcept { return mean + sd * normal(); }

    double exponential(double mean) noexcept { return -mean * std::log(uniform_open()); }

    // Knuth's method: the means used here are small (crossovers per chromosome).
    int poisson(double mean) noexcept {
        const double limit = std::exp(-mean);
        int count = 0;
        double product = uniform_open();
        while (product > limit) {
            ++count;
            product *= uniform_open();
        }
        return count;
    }

    // Marsaglia-Tsang, with the shape < 1 boost.
    double gamma(double shape) noexcept {
        if (shape < 1.0) return gamma(shape + 1.0) * std::pow(uniform_open(), 1.0 / shape);
        const double d = shape - 1.0 / 3.0;
        const double c = 1.0 / std::sqrt(9.0 * d);
        for (;;) {
            double x = 0;
            double v = 0;
            do {
                x = normal();
                v = 1.0 + c * x;
            } while (v <= 0);
            v = v * v * v;
            const double u = uniform_open();
            if (u < 1.0 - 0.0331 * x * x * x * x) return d * v;
            if (std::log(u) < 0.5 * x * x + d * (1.0 - v + std::log(v))) return d * v;
        }
    }

    double beta(double a, double b) noexcept {
        const double x = gamma(a);
        const double y = gamma(b);
        return x + y > 0 ? x / (x + y) : 0.5;
    }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) noexcept { return (x << k) | (x >> (64 - k)); }
    std::uint64_t m_s[4]{};
};

}  // namespace tandura::simulate
