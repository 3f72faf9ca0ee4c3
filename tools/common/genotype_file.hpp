// Reads and writes genotypes.bin, the marker dosage matrix the simulator hands to the trainer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace tandura::tools {

struct genotype_matrix {
    std::vector<std::uint8_t> chromosomes;  // per marker, 1..12
    std::vector<std::uint32_t> positions;   // per marker, bp
    std::vector<std::string> line_ids;      // per line
    std::vector<std::uint8_t> dosages;      // line-major: dosages[line * marker_count + marker], 0/1/2

    [[nodiscard]] std::size_t marker_count() const noexcept { return chromosomes.size(); }
    [[nodiscard]] std::size_t line_count() const noexcept { return line_ids.size(); }
    [[nodiscard]] std::uint8_t dosage(std::size_t line, std::size_t marker) const noexcept {
        return dosages[line * chromosomes.size() + marker];
    }
};

inline constexpr char genotype_file_magic[8] = {'T', 'G', 'E', 'N', 'O', '0', '1', '\0'};
inline constexpr std::uint8_t max_chromosome = 12;

// Checks the matrix is self-consistent (sizes, chromosome range, dosages 0..2, id lengths).
status validate_genotype_matrix(const genotype_matrix& matrix);

// Whole-file read; refuses truncated, padded or garbled files rather than guessing.
result<genotype_matrix> read_genotype_file(const std::string& path);

// Writes through a temporary file and renames it, so a reader never sees half a file.
status write_genotype_file(const std::string& path, const genotype_matrix& matrix);

}  // namespace tandura::tools
