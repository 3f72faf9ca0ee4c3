// Reads the genotype file, VCF (plain, gzip or bgzip, through htslib) or HapMap, into one call matrix:
// biallelic SNPs on chromosomes 1-12, each call the dosage of the alternate allele (0, 1, 2) or missing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics.hpp"
#include "source_file.hpp"

namespace tandura::import {

inline constexpr std::int8_t missing_call = -1;

struct marker_site {
    std::string name;
    std::uint8_t chromosome = 0;  // 1..12
    std::uint32_t position = 0;   // bp
    std::size_t line = 0;         // where the site is in the file
};

struct genotype_input {
    std::string file;
    std::string format;  // "VCF", "BCF" or "HapMap"
    std::vector<std::string> samples;
    std::size_t sample_line = 0;          // the header line naming the samples
    std::size_t first_sample_column = 0;  // 1-based column of the first sample
    std::vector<marker_site> markers;
    std::vector<std::int8_t> calls;  // marker-major: calls[marker * samples + sample]
    std::uint64_t sites_read = 0;
    std::vector<std::pair<std::string, std::uint64_t>> skipped;  // reason, sites; in a fixed order
    std::uint64_t haploid_calls = 0;

    [[nodiscard]] std::int8_t call(std::size_t marker, std::size_t sample) const noexcept {
        return calls[marker * samples.size() + sample];
    }
};

using byte_progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Errors: no GT field, a sample named twice, an unreadable record, no usable sites. Warnings: skipped sites
// (multi-allelic, indels and other non-SNPs, other chromosomes, repeated positions) with their counts.
std::optional<genotype_input> read_genotypes(const source_file& file, diagnostics& found,
                                             const byte_progress& progress);

// The number of a rice chromosome name: "1", "01", "chr1", "Chr01", "Os01", "chromosome1"; nothing for
// other contigs (unplaced, chloroplast, mitochondrion) and numbers outside 1-12.
[[nodiscard]] std::optional<std::uint8_t> chromosome_number(std::string_view name);

namespace detail {

struct skip_reason {
    std::string_view code;
    std::string_view text;
};
inline constexpr skip_reason multi_allelic{"multi_allelic", "multi-allelic site"};
inline constexpr skip_reason not_snp{"not_snp", "indel or other non-SNP site"};
inline constexpr skip_reason no_alternate{"no_alternate", "site without an alternate allele"};
inline constexpr skip_reason other_chromosome{"other_chromosome", "site off chromosomes 1-12"};
inline constexpr skip_reason repeated_position{"repeated_position", "site at a position already read"};

// Counts skipped sites by reason and warns on each, with the place and value that made it skip.
class site_skips {
public:
    site_skips(std::string file, diagnostics& found) : m_file(std::move(file)), m_found(found) {}
    void skip(const skip_reason& reason, std::size_t line, std::size_t column, std::string value);
    [[nodiscard]] std::vector<std::pair<std::string, std::uint64_t>> counts() const { return m_counts; }

private:
    std::string m_file;
    diagnostics& m_found;
    std::vector<std::pair<std::string, std::uint64_t>> m_counts;
};

// Reports more samples than an import takes, names the engine would refuse as line ids, and samples named
// twice; true when every name is distinct and usable.
bool check_sample_names(const genotype_input& input, diagnostics& found);
void too_many_samples(const std::string& file, std::size_t line, diagnostics& found);
// True when one more site of `input`'s samples stays within the calls an import holds; else reports it.
bool calls_fit(const genotype_input& input, diagnostics& found, std::size_t line);

std::optional<genotype_input> read_vcf(const source_file& file, diagnostics& found,
                                       const byte_progress& progress);
std::optional<genotype_input> read_hapmap(const source_file& file, diagnostics& found,
                                          const byte_progress& progress);

}  // namespace detail
}  // namespace tandura::import
