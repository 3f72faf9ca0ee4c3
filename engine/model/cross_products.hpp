// All pairwise dot products between sparse rows and dense rows: the one large product a pool ranking needs.
//
// Row i of the sparse side is a line's genotype measured from each marker's most common dosage (mostly zero);
// row j of the dense side is another line's y = M z. The engine ships as one portable x86-64 build; the
// product is compiled three times (baseline SSE2, AVX2 with FMA, AVX-512) and the best one the processor
// offers is chosen when first used. A row's entries are summed in single precision in their own order and the
// sum is added to a double result, whatever the other rows are, so a pair's product never depends on its
// pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tandura::engine::model {

enum class instruction_set { baseline, avx2, avx512 };

[[nodiscard]] bool supported(instruction_set isa) noexcept;
[[nodiscard]] instruction_set best_instruction_set() noexcept;

// The non-zero entries of one row, by increasing column.
struct sparse_row {
    const std::uint32_t* index = nullptr;
    const float* value = nullptr;
    std::size_t count = 0;
};

// With n = rows.size(): out[i * n + j] += Σ_e value_e · dense[j * depth + index_e] over the entries e of row
// i, for every i <= j < n (entries below the diagonal may be touched too). Runs on worker_count() threads.
void add_upper_sparse_products(std::span<const sparse_row> rows, std::span<const float> dense,
                               std::size_t depth, std::span<double> out,
                               instruction_set isa = best_instruction_set());

}  // namespace tandura::engine::model
