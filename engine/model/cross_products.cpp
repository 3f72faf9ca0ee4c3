// Sparse rows against panels of dense rows, compiled for three instruction sets and chosen at run time.
//
// The dense rows are packed into panels of W rows, transposed (entry k of all W rows side by side), so that
// one sparse entry (column k, value v) adds v times W consecutive floats to W accumulators held in registers.
// A panel stays in cache while every sparse row that reaches the panel's columns passes over it. This file is
// compiled with -ffp-contract=fast so that the AVX2 and AVX-512 versions use fused multiply-add.
#include "cross_products.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "parallel.hpp"

namespace tandura::engine::model {
namespace {

// Rows of one work item: a panel's rows are split so that both threads find work.
constexpr std::size_t rows_per_item = 64;
// Entries of a panel walked at a time: 256 rows of at most 192 floats stay well inside an L2 cache.
constexpr std::size_t chunk_columns = 256;

using v4 = float __attribute__((vector_size(16)));
using v8 = float __attribute__((vector_size(32)));
using v16 = float __attribute__((vector_size(64)));

// Panel width: twelve accumulator registers of each instruction set.
constexpr std::size_t panel_width(instruction_set isa) noexcept {
    switch (isa) {
        case instruction_set::avx512:
            return std::size_t{12} * 16;
        case instruction_set::avx2:
            return std::size_t{12} * 8;
        case instruction_set::baseline:
            break;
    }
    return std::size_t{12} * 4;
}

struct panels {
    std::size_t n = 0;
    std::size_t depth = 0;
    std::size_t width = 0;
    std::vector<float> packed;  // [panel][k][width], zeros beyond the last row
    const sparse_row* rows = nullptr;
    double* out = nullptr;

    [[nodiscard]] std::size_t count() const noexcept { return (n + width - 1) / width; }
};

struct work_item {
    std::size_t panel;
    std::size_t first_row;
    std::size_t last_row;
};

// Rows [first_row, last_row) against one panel; V is the register vector, NV registers make the panel width.
// The panel is walked in chunks of `chunk_columns` entries so that the part in use stays in the L2 cache.
template <typename V, std::size_t NV>
[[gnu::always_inline]] inline void panel_product(const panels& p, const work_item& item) {
    constexpr std::size_t lanes = sizeof(V) / sizeof(float);
    constexpr std::size_t width = lanes * NV;
    const float* panel = p.packed.data() + item.panel * p.depth * width;
    const std::size_t column = item.panel * width;
    const std::size_t columns = std::min(width, p.n - column);
    std::size_t cursor[rows_per_item] = {};
    for (std::size_t chunk = 0; chunk < p.depth; chunk += chunk_columns) {
        const std::size_t chunk_end = chunk + chunk_columns;
        for (std::size_t i = item.first_row; i < item.last_row; ++i) {
            const sparse_row& row = p.rows[i];
            std::size_t& e = cursor[i - item.first_row];
            if (e == row.count || row.index[e] >= chunk_end) continue;
            V acc[NV];
#pragma GCC unroll 16
            for (std::size_t r = 0; r < NV; ++r) acc[r] = V{};
            for (; e < row.count && row.index[e] < chunk_end; ++e) {
                const float* entry = panel + static_cast<std::size_t>(row.index[e]) * width;
                const float v = row.value[e];
#pragma GCC unroll 16
                for (std::size_t r = 0; r < NV; ++r) {
                    V d;
                    std::memcpy(&d, entry + r * lanes, sizeof d);
                    acc[r] += d * v;
                }
            }
            float sums[width];
            std::memcpy(sums, acc, sizeof sums);
            double* target = p.out + i * p.n + column;
            for (std::size_t c = 0; c < columns; ++c) target[c] += static_cast<double>(sums[c]);
        }
    }
}

__attribute__((target("avx512f"))) void item_avx512(const panels& p, const work_item& item) {
    panel_product<v16, 12>(p, item);
}

__attribute__((target("avx2,fma"))) void item_avx2(const panels& p, const work_item& item) {
    panel_product<v8, 12>(p, item);
}

void item_baseline(const panels& p, const work_item& item) {
    panel_product<v4, 12>(p, item);
}

}  // namespace

bool supported(instruction_set isa) noexcept {
    __builtin_cpu_init();
    switch (isa) {
        case instruction_set::avx512:
            return static_cast<bool>(__builtin_cpu_supports("avx512f"));
        case instruction_set::avx2:
            return static_cast<bool>(__builtin_cpu_supports("avx2")) &&
                   static_cast<bool>(__builtin_cpu_supports("fma"));
        case instruction_set::baseline:
            return true;
    }
    return false;
}

instruction_set best_instruction_set() noexcept {
    static const instruction_set best = [] {
        for (instruction_set isa : {instruction_set::avx512, instruction_set::avx2}) {
            if (supported(isa)) return isa;
        }
        return instruction_set::baseline;
    }();
    return best;
}

void add_upper_sparse_products(std::span<const sparse_row> rows, std::span<const float> dense,
                               std::size_t depth, std::span<double> out, instruction_set isa) {
    const std::size_t n = rows.size();
    if (n == 0 || depth == 0) return;
    if (!supported(isa)) isa = instruction_set::baseline;
    panels p;
    p.n = n;
    p.depth = depth;
    p.width = panel_width(isa);
    p.rows = rows.data();
    p.out = out.data();
    p.packed.resize(p.count() * depth * p.width);
    parallel_for(p.count(), [&](std::size_t panel) {
        float* target = p.packed.data() + panel * depth * p.width;
        for (std::size_t r = 0; r < p.width; ++r) {
            const std::size_t line = panel * p.width + r;
            for (std::size_t k = 0; k < depth; ++k)
                target[k * p.width + r] = line < n ? dense[line * depth + k] : 0.0F;
        }
    });

    // Each panel meets the rows up to its last column (the diagonal and above).
    std::vector<work_item> items;
    for (std::size_t panel = 0; panel < p.count(); ++panel) {
        const std::size_t rows_reaching = std::min(n, (panel + 1) * p.width);
        for (std::size_t first = 0; first < rows_reaching; first += rows_per_item)
            items.push_back({panel, first, std::min(rows_reaching, first + rows_per_item)});
    }
    void (*const run)(const panels&, const work_item&) = isa == instruction_set::avx512 ? item_avx512
                                                         : isa == instruction_set::avx2 ? item_avx2
                                                                                        : item_baseline;
    parallel_for(items.size(), [&](std::size_t i) { run(p, items[i]); });
}

}  // namespace tandura::engine::model
