// Filters run over the marker-major call matrix once per step; the dosage matrix is built last, line-major
// as the trainer wants it.
#include "genotype_filters.hpp"

#include <algorithm>
#include <array>
#include <numeric>

#include "values.hpp"

namespace tandura::import {
namespace {

// A linear search keeps the reasons in the order they first occurred.
void count_drop(std::vector<std::pair<std::string, std::uint64_t>>& dropped, const std::string& reason) {
    for (auto& [known, count] : dropped)
        if (known == reason) {
            ++count;
            return;
        }
    dropped.emplace_back(reason, 1);
}

// Holds the state the steps share: flags for the markers and samples still kept, the map
// positions, and the result being filled. Steps only clear flags; the input is never changed, so
// indexes into it stay valid throughout.
class filters {
public:
    filters(const genotype_input& input, const filter_settings& settings, diagnostics& found)
        : m_in(input),
          m_settings(settings),
          m_found(found),
          m_marker_kept(input.markers.size(), true),
          m_cm(input.markers.size(), 0.0) {
        m_out.sample_kept.assign(input.samples.size(), true);
    }

    void place_on_map(const genetic_map* map) {
        // Used only without a map: at 4 cM per Mb this is 250,000 bp per cM, so a marker at
        // 1,000,000 bp lands at 4 cM.
        const double bp_per_cm = 1e6 / m_settings.cm_per_mb;
        for (std::size_t m = 0; m < m_in.markers.size(); ++m) {
            const auto& site = m_in.markers[m];
            if (map == nullptr) {
                m_cm[m] = site.position / bp_per_cm;
                continue;
            }
            // Markers are matched by name, and the chromosome must agree too. A dropped marker
            // keeps position 0.0, which build() never reads.
            const auto found = map->markers.find(site.name);
            if (found == map->markers.end()) {
                drop(m, "not in the map", "the marker is not in the map", site.name);
            } else if (found->second.chromosome != site.chromosome) {
                drop(m, "on another chromosome in the map",
                     "the map places the marker on chromosome " + std::to_string(found->second.chromosome),
                     site.name);
            } else {
                m_cm[m] = found->second.cm;
            }
        }
    }

    void marker_call_rate() {
        const std::size_t samples = m_in.samples.size();
        for (std::size_t m = 0; m < m_in.markers.size(); ++m) {
            if (!m_marker_kept[m]) continue;
            std::size_t called = 0;
            for (std::size_t s = 0; s < samples; ++s) called += m_in.call(m, s) != missing_call ? 1 : 0;
            // All samples count here, because no line has been removed yet at this step.
            const double rate = static_cast<double>(called) / static_cast<double>(samples);
            // A rate equal to the threshold passes. The reason names the threshold, not the
            // marker's own rate, so all markers dropped here share one count.
            if (rate < m_settings.min_marker_call_rate)
                drop(m, "call rate below " + short_number(m_settings.min_marker_call_rate),
                     "marker call rate " + short_number(rate), m_in.markers[m].name);
        }
    }

    void line_call_rate() {
        // Tallied after the marker filter, so markers that failed for nearly everyone do not lower
        // the lines' rates.
        const auto counts = tally_samples();
        // With no markers left there is no rate to compute, and every line stays.
        if (counts.markers == 0) return;
        for (std::size_t s = 0; s < m_in.samples.size(); ++s) {
            const double rate = static_cast<double>(counts.called[s]) / static_cast<double>(counts.markers);
            if (rate >= m_settings.min_line_call_rate) continue;
            m_out.sample_kept[s] = false;
            ++m_out.lines_removed;
            m_found.warn("line_removed",
                         "lines removed by the line call-rate filter (they stay lines, without genotype)",
                         "line call rate " + short_number(rate) + " is below " +
                             short_number(m_settings.min_line_call_rate),
                         sample_location(s));
        }
    }

    void minor_allele_frequency() {
        for (std::size_t m = 0; m < m_in.markers.size(); ++m) {
            if (!m_marker_kept[m]) continue;
            std::size_t alleles = 0;
            std::size_t alternate = 0;
            for (std::size_t s = 0; s < m_in.samples.size(); ++s) {
                const std::int8_t call = m_in.call(m, s);
                // Removed lines must not influence the frequency, which is why this step follows
                // line_call_rate().
                if (!m_out.sample_kept[s] || call == missing_call) continue;
                // Each call stands for two alleles, and its value is the number of alternate ones.
                // Calls 0, 1, 2, 2 and one missing give 5 of 8, a frequency of 0.625 and a minor
                // frequency of 0.375.
                alleles += 2;
                alternate += static_cast<std::size_t>(call);
            }
            // A marker without any call among the kept lines gets 0, so any positive threshold
            // drops it.
            const double frequency =
                alleles == 0 ? 0.0 : static_cast<double>(alternate) / static_cast<double>(alleles);
            const double minor = std::min(frequency, 1.0 - frequency);
            if (minor < m_settings.min_minor_allele_frequency)
                drop(m, "minor allele frequency below " + short_number(m_settings.min_minor_allele_frequency),
                     "minor allele frequency " + short_number(minor), m_in.markers[m].name);
        }
    }

    void heterozygosity() {
        // Tallied anew because the frequency filter may have dropped more markers since
        // line_call_rate().
        const auto counts = tally_samples();
        for (std::size_t s = 0; s < m_in.samples.size(); ++s) {
            // The second test also prevents a division by zero.
            if (!m_out.sample_kept[s] || counts.called[s] == 0) continue;
            const double share =
                static_cast<double>(counts.heterozygous[s]) / static_cast<double>(counts.called[s]);
            if (share <= m_settings.max_heterozygosity) continue;
            ++m_out.heterozygous_lines;
            m_found.warn("heterozygous_line",
                         "lines more heterozygous than inbred lines should be (kept; heterozygous calls "
                         "count as dosage 1)",
                         "heterozygosity " + short_number(share) + " is above " +
                             short_number(m_settings.max_heterozygosity),
                         sample_location(s));
        }
    }

    filtered_genotypes build() {
        std::vector<std::size_t> kept;
        for (std::size_t m = 0; m < m_in.markers.size(); ++m)
            if (m_marker_kept[m]) kept.push_back(m);
        // Order is chromosome, then map position, then base pairs. Markers equal in all three keep
        // their input order, so the result is repeatable.
        std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) {
            const auto& x = m_in.markers[a];
            const auto& y = m_in.markers[b];
            if (x.chromosome != y.chromosome) return x.chromosome < y.chromosome;
            if (m_cm[a] != m_cm[b]) return m_cm[a] < m_cm[b];
            return x.position < y.position;
        });
        auto& matrix = m_out.matrix;
        std::vector<std::size_t> lines;
        for (std::size_t s = 0; s < m_in.samples.size(); ++s)
            if (m_out.sample_kept[s]) {
                lines.push_back(s);
                matrix.line_ids.push_back(m_in.samples[s]);
            }
        // These four vectors run parallel: entry k of each describes column k of the matrix.
        for (const std::size_t m : kept) {
            matrix.chromosomes.push_back(m_in.markers[m].chromosome);
            matrix.positions.push_back(m_in.markers[m].position);
            m_out.marker_cm.push_back(m_cm[m]);
            m_out.marker_names.push_back(m_in.markers[m].name);
        }
        const std::size_t markers = kept.size();
        matrix.dosages.assign(lines.size() * markers, 0);
        for (std::size_t k = 0; k < markers; ++k) {
            const std::size_t m = kept[k];
            // Only kept lines vote on the value that fills this marker's gaps.
            std::array<std::size_t, 3> tally{};
            for (const std::size_t s : lines)
                if (const auto call = m_in.call(m, s); call != missing_call)
                    ++tally[static_cast<std::size_t>(call)];
            // max_element returns the first maximum, so ties go to the lower dosage: tallies 4, 1,
            // 4 give 0, and so does a marker with no calls.
            const auto most_common =
                static_cast<std::uint8_t>(std::max_element(tally.begin(), tally.end()) - tally.begin());
            for (std::size_t l = 0; l < lines.size(); ++l) {
                const std::int8_t call = m_in.call(m, lines[l]);
                if (call == missing_call) ++m_out.imputed_calls;
                matrix.dosages[l * markers + k] =
                    call == missing_call ? most_common : static_cast<std::uint8_t>(call);
            }
        }
        // A member is not moved implicitly on return. It is left emptied, so build() must be the
        // last call and run once.
        return std::move(m_out);
    }

private:
    struct sample_tallies {
        std::size_t markers = 0;
        std::vector<std::size_t> called;
        std::vector<std::size_t> heterozygous;
    };

    // Per sample, over the markers still kept: calls made and heterozygous calls.
    sample_tallies tally_samples() const {
        const std::size_t samples = m_in.samples.size();
        // Removed samples are tallied too; heterozygosity() skips them itself.
        sample_tallies out{0, std::vector<std::size_t>(samples, 0), std::vector<std::size_t>(samples, 0)};
        for (std::size_t m = 0; m < m_in.markers.size(); ++m) {
            if (!m_marker_kept[m]) continue;
            ++out.markers;
            for (std::size_t s = 0; s < samples; ++s) {
                const std::int8_t call = m_in.call(m, s);
                out.called[s] += call != missing_call ? 1 : 0;
                out.heterozygous[s] += call == 1 ? 1 : 0;
            }
        }
        return out;
    }

    // The later filters skip markers already dropped, so each marker is counted under one reason
    // only, the first it met.
    void drop(std::size_t marker, const std::string& reason, const std::string& detail,
              const std::string& value) {
        m_marker_kept[marker] = false;
        count_drop(m_out.dropped_markers, reason);
        m_found.warn("marker_removed", "markers removed by the filters", detail,
                     {m_in.file, m_in.markers[marker].line, 0, {}, value});
    }

    // Samples occupy consecutive columns of one header line: if the first is in column 10, sample
    // 3 is in column 13.
    location sample_location(std::size_t sample) const {
        return {m_in.file, m_in.sample_line, m_in.first_sample_column + sample, {}, m_in.samples[sample]};
    }

    // The input, settings and diagnostics are borrowed and must outlive this object.
    const genotype_input& m_in;
    const filter_settings& m_settings;
    diagnostics& m_found;
    std::vector<bool> m_marker_kept;
    std::vector<double> m_cm;
    filtered_genotypes m_out;
};

}  // namespace

// The order matters: each rate is computed over what the earlier steps kept, so swapping two steps
// can change which markers and lines survive.
filtered_genotypes filter_genotypes(const genotype_input& input, const genetic_map* map,
                                    const filter_settings& settings, diagnostics& found) {
    filters run(input, settings, found);
    run.place_on_map(map);
    run.marker_call_rate();
    run.line_call_rate();
    run.minor_allele_frequency();
    run.heterozygosity();
    return run.build();
}

}  // namespace tandura::import
