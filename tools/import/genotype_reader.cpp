// Chooses the reader by the file's name and holds what the VCF and HapMap readers share.
#include "genotype_reader.hpp"

#include <unordered_map>

#include "input_limits.hpp"
#include "line_id_check.hpp"
#include "values.hpp"

namespace tandura::import {
namespace {

// Picks the HapMap or VCF reader by the end of the file's name and turns a result without markers
// into an error. ends_with folds only the text, so suffixes must be given in lower case. The
// detail functions are the checks a reader calls as it goes: check_sample_names once the header is
// read, calls_fit before a site's calls are added, and site_skips for each site passed over. They
// report to the caller's diagnostics, and a false result tells the reader to stop.
bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && lower_case(text.substr(text.size() - suffix.size())) == suffix;
}

}  // namespace

std::optional<genotype_input> read_genotypes(const source_file& file, diagnostics& found,
                                             const byte_progress& progress) {
    // Every name without one of these endings goes to the VCF reader, a plain ".txt" included.
    auto input = ends_with(file.name, ".hmp.txt") || ends_with(file.name, ".hmp.txt.gz") ||
                         ends_with(file.name, ".hmp")
                     ? detail::read_hapmap(file, found, progress)
                     : detail::read_vcf(file, found, progress);
    if (!input) return std::nullopt;
    if (input->markers.empty()) {
        found.error("no_markers", "no biallelic SNP on chromosomes 1-12 was found",
                    {input->file, 0, 0, {}, {}});
        return std::nullopt;
    }
    return input;
}

std::optional<std::uint8_t> chromosome_number(std::string_view name) {
    std::string text = lower_case(trimmed(name));
    // Longer prefixes come first: were "chr" tried before "chromosome", "chromosome1" would leave
    // "omosome1" and be refused. Only one prefix is removed.
    for (const std::string_view prefix : {"chromosome", "chrom", "chr", "os"}) {
        if (!text.starts_with(prefix)) continue;
        text.erase(0, prefix.size());
        // One separator may follow the prefix: "Chr_01" becomes "_01", then "01", and gives 1.
        if (!text.empty() && (text.front() == '_' || text.front() == '-')) text.erase(0, 1);
        break;
    }
    // The first character must be a digit, so a sign left over, as in "chr--1", never reaches
    // parse_whole.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    const auto number = parse_whole(text);
    if (!number || *number < 1 || *number > 12) return std::nullopt;
    return static_cast<std::uint8_t>(*number);
}

namespace detail {

void site_skips::skip(const skip_reason& reason, std::size_t line, std::size_t column, std::string value) {
    // A plain search through a vector keeps the reasons in the order they were first met.
    auto it = m_counts.begin();
    while (it != m_counts.end() && it->first != reason.text) ++it;
    // insert returns the new entry, so the count below works for a new reason and a known one
    // alike.
    if (it == m_counts.end()) it = m_counts.insert(m_counts.end(), {std::string(reason.text), 0});
    ++it->second;
    m_found.warn("skipped_" + std::string(reason.code), "skipped and counted: " + std::string(reason.text),
                 std::string(reason.text), {m_file, line, column, {}, std::move(value)});
}

void too_many_samples(const std::string& file, std::size_t line, diagnostics& found) {
    found.error("too_many_samples",
                "the file names more than the " + with_thousands(max_samples) + " samples an import takes",
                {file, line, 0, {}, {}});
}

bool calls_fit(const genotype_input& input, diagnostics& found, std::size_t line) {
    // Asks about the site to come, so it must run before the calls are added: 6 calls held and 3
    // samples need room for 9.
    if (input.calls.size() + input.samples.size() <= max_calls) return true;
    found.error("too_many_calls",
                "the genotypes hold more than the " + with_thousands(max_calls) +
                    " calls (sites × samples) an import takes: " + with_thousands(input.markers.size()) +
                    " sites of " + with_thousands(input.samples.size()) +
                    " samples are read; thin or filter the file first",
                {input.file, line, 0, {}, {}});
    return false;
}

bool check_sample_names(const genotype_input& input, diagnostics& found) {
    // Returns at once, so an oversized header gives one error and not one per name.
    if (input.samples.size() > max_samples) {
        too_many_samples(input.file, input.sample_line, found);
        return false;
    }
    // The keys are views into input.samples, which stays unchanged while the map lives.
    std::unordered_map<std::string_view, std::size_t> first;
    bool distinct = true;
    for (std::size_t s = 0; s < input.samples.size(); ++s) {
        const std::size_t column = input.first_sample_column + s;
        if (input.samples[s].empty()) {
            found.error("missing_sample_name", "a sample column has no name",
                        {input.file, input.sample_line, column, {}, {}});
            distinct = false;
            // A blank name is not entered in the map, so two blanks are reported as missing, not
            // as duplicates.
            continue;
        }
        if (!check_line_id(input.samples[s], "the sample name",
                           {input.file, input.sample_line, column, {}, input.samples[s]}, found)) {
            distinct = false;
            continue;
        }
        // The map keeps the first column, so a third use of a name also points back to the first.
        const auto [at, added] = first.try_emplace(input.samples[s], column);
        if (added) continue;
        found.error("duplicate_sample",
                    "the sample is named twice; first in column " + std::to_string(at->second),
                    {input.file, input.sample_line, column, {}, input.samples[s]});
        distinct = false;
    }
    return distinct;
}

}  // namespace detail
}  // namespace tandura::import
