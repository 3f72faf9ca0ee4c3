// The breeding programme: founders, QTL, yearly trials, selection, crosses, inbred lines, records and
// genotyping.
#include "programme.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

#include "genome.hpp"
#include "rng.hpp"

namespace tandura::simulate {
namespace {

// Programme timeline: years 0..29; a cross made at the end of year y gives lines first trialled in y + 4.
constexpr int programme_years = 30;
// A cross made in year y fills m_quota[y + 4], and founders take first-trial years 0 to 3 from the
// same constant, so changing it moves both the founder cohorts and the first bred cohort (year 5).
constexpr int derivation_years = 4;
constexpr int first_crossing_year = 1;
// Works out as 30 - 1 - 4 = 25, whose lines are first trialled in year 29, the last simulated
// year. A later crossing year would index m_quota past its end.
constexpr int last_crossing_year = programme_years - 1 - derivation_years;
constexpr int parent_window_years = 4;     // lines trialled in the last four years are candidate parents
constexpr int founder_parent_until = 8;    // founders stay candidate parents this long
constexpr int recent_genotyped_years = 4;  // the current breeding population is genotyped
// The trait models ask for 4 + 40 + 250 + 2 + 40 + 3 + 60 = 399 loci without overlap, so this
// leaves one spare. With a smaller pool, the components drawn last come out short without an
// error.
constexpr std::size_t hidden_locus_count = 400;
constexpr std::size_t trial_set_size = 150;
constexpr double mean_lines_per_cross = 4.5;

// Three founder groups: indica, tropical japonica, temperate japonica.
constexpr int group_count = 3;
// Must sum to 1, because make_founders subtracts the shares one after another from a uniform draw.
constexpr std::array<double, group_count> group_shares = {0.45, 0.40, 0.15};
constexpr int ancestral_haplotypes_per_group = 16;
constexpr double mosaic_segment_cm = 2.5;

// Settings of one trait, in the trait's own units. Within a trial, the genetic and residual
// spreads alone make up the phenotypic standard deviation; year and trial effects are shared by
// all plots of a trial and cancel when plots are compared with the checks.
struct trait_parameters {
    double founder_mean;  // both in the population of first crosses among founders
    double genetic_sd;
    double residual_sd;  // plot level: sets the heritability
    double year_sd;
    double trial_sd;
    // Applied per phenotypic standard deviation. A negative weight means that a lower value is
    // better, as for the two ratings.
    double index_weight;
    bool rating;  // a 0-9 field score: observations rounded and clamped
};

// GY h2 0.4, DTF 0.8, NO 0.3, LB 0.6 at plot level.
constexpr std::array<trait_parameters, trait_count> trait_setup = {{
    {7'700.0, 600.0, 735.0, 300.0, 400.0, 1.0, false},
    {96.0, 3.58, 1.79, 1.5, 1.5, -0.1, false},
    {7.0, 0.88, 1.35, 0.4, 0.5, -0.2, true},
    {5.0, 1.55, 1.26, 0.6, 0.6, -0.25, true},
}};
constexpr double gy_dtf_genetic_correlation = 0.2;

// Plot numbers hold per entry. Locations apply to GY and DTF only; each disease nursery is a
// single trial per set, whatever the number of locations.
struct stage_design {
    int locations;
    int yield_reps;      // GY and DTF plots per location
    double no_fraction;  // share of entries scored in the stem rot nursery
    int no_reps;
    double lb_fraction;  // share of entries scored in the blast nursery
    int lb_reps;
};
// Indexed from 0, while individual::stage counts from 1, so stages[0] is the design for stage 1.
constexpr std::array<stage_design, 3> stages = {{
    {1, 1, 0.35, 1, 0.45, 1},  // preliminary: every new line
    {2, 1, 1.0, 1, 1.0, 1},    // advanced
    {4, 1, 1.0, 1, 1.0, 1},    // elite, two years
}};
// Promotion rounds the count up, so even a cohort of one line sends one forward: 20% of 451 lines
// is 90.2 and promotes 91.
constexpr double advance_to_stage_2 = 0.20;
constexpr double advance_to_stage_3 = 0.25;

// Founders and bred lines are the ones trialled, selected and exported as lines. Introductions
// serve only as parents, and ancestors exist only as names in the recorded pedigree, with no
// genome.
enum class origin : std::uint8_t { founder, bred, introduction, ancestor };

// Everything about one germplasm entry. Links to other entries are indices into m_people, with -1
// for none. The true parents (mother, father) are kept apart from the recorded ones, which may
// have gaps.
struct individual {
    origin kind = origin::bred;
    int mother = -1;
    int father = -1;
    int cross = -1;
    int birth = 0;  // year of first trial
    std::array<double, trait_count> value{};
    std::vector<std::uint8_t> qtl_dosages;  // at the union of all traits' QTL, kept after the genome is freed
    // Two haplotypes stored back to back, m_layout.words words each. Empty means that the genome
    // was released or never existed, so test for that before using it.
    genome dna;

    // What the programme itself knows: check-adjusted plot deviations.
    std::array<double, trait_count> adjusted_sum{};
    std::array<int, trait_count> adjusted_count{};
    // Recomputed by evaluate() from the adjusted sums each year; ranked() relies on it being up to
    // date.
    double index = 0;
    bool evaluated = false;
    int stage = 1;
    bool used_as_parent = false;
    // The defaults -1 and -2 form an empty interval, so variety_in() is false in every year until
    // the line is released.
    int variety_from = -1;
    int variety_until = -2;
    // Crosses still allowed for an introduction; it also stops being used after
    // introduction_until, whichever comes first.
    int introduction_uses = 0;
    int introduction_until = -1;

    // What survived in the records.
    std::array<trait_record, trait_count> recorded{};
    bool genotyped = false;
    // The parents as the records give them, filled by record_pedigree(). Either one or both can be
    // -1 although the true parents are known, and a founder can have ancestors here while its
    // mother and father stay -1.
    int recorded_1 = -1;
    int recorded_2 = -1;
    std::uint32_t number = 0;

    [[nodiscard]] bool is_line() const noexcept { return kind == origin::founder || kind == origin::bred; }
    [[nodiscard]] bool variety_in(int year) const noexcept {
        return variety_from <= year && year <= variety_until;
    }
};

// One entry per cross in the order made, so walking the list backwards visits the latest crosses
// first. Its position is the value stored in individual::cross.
struct cross_record {
    int year;
    int mother;
    int father;
};

struct plot {
    int who;
    double value;
};

struct recorded_plot {
    int who;
    int trial;
    std::uint32_t number;  // within its trial: one field plot scored for GY and DTF has one number
    int trait;
    double value;
};

// The programme's year 0 as a calendar year, for the exported trial books.
constexpr int first_calendar_year = 1994;

// A genetic value is the intercept plus the sum of effect * (dosage - 1). With dosages 0, 1 and 2
// coded as -1, 0 and 1, a heterozygote adds nothing.
struct trait_model {
    trait_parameters setup;
    double intercept = 0;
    std::vector<std::pair<std::uint32_t, double>> effects;  // locus, effect per alternate allele copy
};

// Holds the whole state of one simulation. Individuals are only ever appended to m_people and
// never reordered or removed, which is why plain indices can stand for them in crosses, plots and
// pedigrees. run() appends to most of the members, so an object serves for a single run.
class programme {
public:
    // Each purpose draws from its own stream, so that, for example, an extra draw for record
    // keeping leaves the meioses unchanged. Members are initialised in declaration order, so
    // m_master has to stay declared above the streams forked from it.
    explicit programme(const simulation_options& options)
        : m_options(options),
          m_master(options.seed),
          m_layout_rng(m_master.fork(1)),
          m_founder_rng(m_master.fork(2)),
          m_qtl_rng(m_master.fork(3)),
          m_trial_rng(m_master.fork(4)),
          m_crossing_rng(m_master.fork(5)),
          m_meiosis_rng(m_master.fork(6)),
          m_record_rng(m_master.fork(7)),
          m_numbering_rng(m_master.fork(8)),
          m_calibration_rng(m_master.fork(9)) {}

    // Sets up the genome, founders and traits, runs the yearly cycle, then decides what the
    // records and the genotyping show of it. The steps depend on each other in this order, and a
    // failure in a late step is passed on to the caller.
    result<simulated_dataset> run() {
        if (m_options.lines < minimum_lines)
            return error{"argument", "--lines must be at least " + std::to_string(minimum_lines)};
        m_layout = make_genome_layout(m_layout_rng, m_options.markers, hidden_locus_count);
        plan_sizes();
        // Founders come before the trait models, because effects are scaled on crosses among the
        // founders.
        make_founders();
        make_trait_models();
        for (auto& person : m_people)
            if (!person.dna.empty()) {
                // Founders were created before any effects existed, so their values are filled in
                // here. Introductions and bred lines get theirs when they are created.
                person.value = genetic_value(person.dna);
                person.qtl_dosages = qtl_dosages(person.dna);
            }

        // Trials feed the adjusted sums, advance() turns these into indices and releases, and
        // crossing picks parents from both. Genomes are released last, once crossing has marked
        // this year's parents and used up introductions.
        for (int year = 0; year < programme_years; ++year) {
            for (int t = 0; t < trait_count; ++t)
                m_year_effect[t] = m_trial_rng.normal(0, trait_setup[t].year_sd);
            run_trials(year);
            advance(year);
            if (year >= first_crossing_year && year <= last_crossing_year) make_crosses(year);
            release_genomes(year);
        }

        // This adds ancestors to m_people, so it has to precede numbering. The showcase step comes
        // after numbering because it overwrites a number, and after genotyping because its
        // strictest choice asks for genotyped lines.
        record_pedigree();
        if (auto chosen = choose_genotyped(); !chosen) return chosen.failure();
        number_individuals();
        if (auto placed = place_showcase_line(); !placed) return placed.failure();
        return assemble();
    }

private:
    // ---- sizes -------------------------------------------------------------------------------------------

    void plan_sizes() {
        const double n = static_cast<double>(m_options.lines);
        // One founder per 95 lines, within 40 to 250: 19,000 lines give 200 founders. The founders
        // count towards the requested total, so the subtraction below needs at least as many lines
        // as founders.
        m_founder_count = static_cast<std::size_t>(std::clamp(std::round(n / 95.0), 40.0, 250.0));
        const std::size_t bred = m_options.lines - m_founder_count;

        // The programme grows: later years test more lines. Largest remainders make the total exact.
        const int first_birth = first_crossing_year + derivation_years;
        // Weights rise in a straight line from 0.6 for birth year 5 to 1.4 for year 29. With
        // 18,800 bred lines over these 25 years, the shares run from 451.2 to 1,052.8.
        std::vector<double> weights;
        for (int b = first_birth; b < programme_years; ++b)
            weights.push_back(0.6 + 0.8 * (b - first_birth) /
                                        static_cast<double>(programme_years - 1 - first_birth));
        const double total_weight = std::accumulate(weights.begin(), weights.end(), 0.0);
        // Indexed by birth year, not crossing year; years before the first bred cohort stay at
        // zero.
        m_quota.assign(programme_years, 0);
        std::vector<std::pair<double, int>> remainders;
        std::size_t given = 0;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            const double share = static_cast<double>(bred) * weights[i] / total_weight;
            const int birth = first_birth + static_cast<int>(i);
            m_quota[birth] = static_cast<std::size_t>(share);
            given += m_quota[birth];
            remainders.emplace_back(share - std::floor(share), birth);
        }
        // Equal remainders are ordered by year, so the result does not depend on how the sort
        // treats ties.
        std::sort(remainders.begin(), remainders.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        // Truncation loses less than one line per year, so one pass over the largest remainders
        // normally hands out the rest. The modulo keeps the index in range whatever the rounding.
        for (std::size_t i = 0; given < bred; ++i, ++given)
            ++m_quota[remainders[i % remainders.size()].second];

        m_introduction_total =
            std::max<std::size_t>(3, static_cast<std::size_t>(std::round(28.0 * n / 19'000.0)));
        // A requested number is taken as it is; otherwise the target scales with the size of the
        // programme, 1,000 for 19,000 lines and never under 24.
        m_genotype_target =
            m_options.genotyped > 0
                ? m_options.genotyped
                : std::max<std::size_t>(24, static_cast<std::size_t>(std::round(1'000.0 * n / 19'000.0)));
        m_people.reserve(m_options.lines + m_introduction_total + m_founder_count);
    }

    // ---- founders ----------------------------------------------------------------------------------------

    struct clade {
        std::uint64_t members;  // bit h = ancestral haplotype h
        double length;          // branch length above the clade: how likely a mutation lands on it
    };

    // One local genealogy of the ancestral haplotypes: each group coalesces within itself first, the two
    // japonica groups then join, and indica last, so many SNPs separate the groups.
    std::vector<clade> local_genealogy() {
        std::vector<clade> clades;
        struct node {
            std::uint64_t members;
            double time;
        };
        std::array<node, group_count> roots{};
        for (int g = 0; g < group_count; ++g) {
            std::vector<node> active;
            // Haplotype h of group g owns bit g * 16 + h. make_founders() uses the same numbering
            // when it sets alleles and splits the haplotypes by group.
            for (int h = 0; h < ancestral_haplotypes_per_group; ++h)
                active.push_back({std::uint64_t{1} << (g * ancestral_haplotypes_per_group + h), 0.0});
            double time = 0;
            while (active.size() > 1) {
                const double k = static_cast<double>(active.size());
                // The standard coalescent waiting time: with k lineages the mean is 2 / (k(k -
                // 1)), so 1/120 for 16 lineages and 1 for the last two. Early joins are quick and
                // the deepest branches long.
                time += m_founder_rng.exponential(2.0 / (k * (k - 1.0)));
                const auto i = m_founder_rng.below(active.size());
                // Draws from one fewer and steps over i, which gives a distinct partner with equal
                // chances: with i = 3, a draw of 3 becomes 4 and a draw of 2 stays 2.
                auto j = m_founder_rng.below(active.size() - 1);
                if (j >= i) ++j;
                const node a = active[i];
                const node b = active[j];
                clades.push_back({a.members, time - a.time});
                clades.push_back({b.members, time - b.time});
                // The higher position is erased first, so the lower one still points at the right
                // node. Both nodes were copied beforehand because erasing shifts the elements.
                active.erase(active.begin() + static_cast<std::ptrdiff_t>(std::max(i, j)));
                active.erase(active.begin() + static_cast<std::ptrdiff_t>(std::min(i, j)));
                active.push_back({a.members | b.members, time});
            }
            roots[g] = active.front();
        }
        // The join lies at least 0.3 beyond the older of the two group roots, so both branch
        // lengths are positive. The same holds for the 0.8 at the final root.
        const double japonica_time =
            std::max(roots[1].time, roots[2].time) + 0.3 + m_founder_rng.exponential(0.3);
        clades.push_back({roots[1].members, japonica_time - roots[1].time});
        clades.push_back({roots[2].members, japonica_time - roots[2].time});
        const double root_time =
            std::max(japonica_time, roots[0].time) + 0.8 + m_founder_rng.exponential(0.6);
        clades.push_back({roots[0].members, root_time - roots[0].time});
        // The root itself gets no clade: a mutation above it would be carried by every haplotype.
        // As each listed clade is a proper subset, each locus varies among the ancestral
        // haplotypes.
        clades.push_back({roots[1].members | roots[2].members, root_time - japonica_time});
        return clades;
    }

    // Builds the ancestral haplotypes locus by locus, placing one mutation per locus on a branch
    // of the local genealogy, then assembles each founder as a mosaic of them. m_layout and
    // m_founder_count must be set already.
    void make_founders() {
        const std::size_t words = m_layout.words;
        constexpr int haplotype_count = group_count * ancestral_haplotypes_per_group;
        static_assert(haplotype_count <= 64);
        std::vector<std::vector<std::uint64_t>> haplotypes(haplotype_count,
                                                           std::vector<std::uint64_t>(words, 0));
        std::vector<bool> is_marker(m_layout.locus_count(), false);
        for (const auto locus : m_layout.marker_loci) is_marker[locus] = true;

        // Loci within a block share a genealogy, which is what makes nearby SNPs correlated. Marker panels
        // are ascertained for common variants, so markers favour clades that are neither rare nor near-fixed.
        for (const auto& chromosome : m_layout.chromosomes) {
            std::vector<clade> clades;
            std::vector<double> marker_weights;
            std::vector<double> hidden_weights;
            // Starts below any position, so the first locus of each chromosome opens a new block
            // and the weights are never read while empty.
            double block_end = -1;
            for (std::size_t l = chromosome.first_locus; l < chromosome.first_locus + chromosome.locus_count;
                 ++l) {
                if (m_layout.locus_position[l] > block_end) {
                    block_end = m_layout.locus_position[l] + m_founder_rng.exponential(200'000.0);
                    clades = local_genealogy();
                    marker_weights.clear();
                    hidden_weights.clear();
                    double marker_total = 0;
                    double hidden_total = 0;
                    for (const auto& c : clades) {
                        const double share = std::popcount(c.members) / static_cast<double>(haplotype_count);
                        // Of 48 haplotypes, clades of 4 to 44 members count as common (4/48 is
                        // 0.083, 3/48 is 0.063). The others keep a twentieth of their weight, so
                        // markers with rare alleles still occur.
                        const double common = share >= 0.08 && share <= 0.92 ? 1.0 : 0.05;
                        marker_total += c.length * common;
                        hidden_total += c.length;
                        // Running totals rather than single weights are stored, so that a branch
                        // can be found by binary search for each locus.
                        marker_weights.push_back(marker_total);
                        hidden_weights.push_back(hidden_total);
                    }
                }
                const auto& weights = is_marker[l] ? marker_weights : hidden_weights;
                // Picks a branch in proportion to its weight. With totals 2, 5 and 6, a draw of
                // 2.5 lands on the second branch, whose share is 3 of 6. The clamp below covers a
                // draw that rounds up to the last total.
                const double at = m_founder_rng.uniform() * weights.back();
                const auto chosen = static_cast<std::size_t>(
                    std::upper_bound(weights.begin(), weights.end(), at) - weights.begin());
                const std::uint64_t members = clades[std::min(chosen, clades.size() - 1)].members;
                for (int h = 0; h < haplotype_count; ++h)
                    if ((members >> h) & 1u) set_allele(haplotypes[h].data(), l, true);
            }
        }
        for (int g = 0; g < group_count; ++g)
            for (int h = 0; h < ancestral_haplotypes_per_group; ++h)
                m_ancestral[g].push_back(std::move(haplotypes[g * ancestral_haplotypes_per_group + h]));

        for (std::size_t f = 0; f < m_founder_count; ++f) {
            // The draw is reduced by each group's share until it fits: 0.50 is not below 0.45, so
            // 0.05 is carried on to group 1, where it is below 0.40 and stops.
            double pick = m_founder_rng.uniform();
            int group = 0;
            while (group + 1 < group_count && pick >= group_shares[group]) pick -= group_shares[group++];
            individual founder;
            founder.kind = origin::founder;
            // Spreads the founders' first trials over years 0 to 3, which gives the programme new
            // entries before the first bred lines arrive in year 5.
            founder.birth = static_cast<int>(m_founder_rng.below(derivation_years));
            founder.dna = mosaic_genome(group, m_founder_rng);
            m_people.push_back(std::move(founder));
        }
    }

    // An inbred line whose chromosomes are short segments of its group's ancestral haplotypes,
    // which gives linkage disequilibrium over a few cM as in real germplasm.
    genome mosaic_genome(int group, rng& random) {
        const std::size_t words = m_layout.words;
        // Only the first half is filled segment by segment; the second half is copied from it at
        // the end.
        genome dna(2 * words, 0);
        for (const auto& chromosome : m_layout.chromosomes) {
            const auto cm_begin =
                m_layout.locus_cm.begin() + static_cast<std::ptrdiff_t>(chromosome.first_locus);
            const auto cm_end = cm_begin + static_cast<std::ptrdiff_t>(chromosome.locus_count);
            // Map positions restart with each chromosome, and so does the running end of the
            // segment.
            double at = 0;
            std::size_t start = chromosome.first_locus;
            while (start < chromosome.first_locus + chromosome.locus_count) {
                at += random.exponential(mosaic_segment_cm);
                // Index of the first locus at or beyond the segment's end, counted over the whole
                // genome. A segment that holds no locus gives stop == start, copies nothing, and
                // the loop goes on as the end keeps growing. The search needs loci sorted by map
                // position within a chromosome.
                const auto stop = static_cast<std::size_t>(std::lower_bound(cm_begin, cm_end, at) -
                                                           m_layout.locus_cm.begin());
                // One segment in twenty draws its group at random. That draw can return the line's
                // own group too, so about 3.3% of segments really come from another group.
                const int source_group =
                    random.chance(0.05) ? static_cast<int>(random.below(group_count)) : group;
                const auto& source = m_ancestral[source_group][random.below(ancestral_haplotypes_per_group)];
                copy_range(dna.data(), source.data(), start, stop);
                start = stop;
            }
        }
        // Copying the first haplotype onto the second makes the line homozygous at every locus.
        std::copy(dna.begin(), dna.begin() + static_cast<std::ptrdiff_t>(words),
                  dna.begin() + static_cast<std::ptrdiff_t>(words));
        return dna;
    }

    // ---- genetic architecture ----------------------------------------------------------------------------

    // Effects are calibrated on lines from random crosses among founders, the population the programme starts
    // from: calibrating on the founders themselves would count the gaps between founder groups as usable
    // variance.
    void make_calibration_population() {
        constexpr int size = 400;
        for (int i = 0; i < size; ++i) {
            // Founders occupy the first m_founder_count places of m_people, so a draw below that
            // count is directly an index. The second draw skips the first parent, so no founder is
            // crossed with itself.
            const auto a = m_calibration_rng.below(m_founder_count);
            auto b = m_calibration_rng.below(m_founder_count - 1);
            if (b >= a) ++b;
            m_calibration.push_back(self(m_layout,
                                         cross(m_layout, m_people[a].dna, m_people[b].dna, m_calibration_rng),
                                         4, m_calibration_rng));
        }
    }

    // Frequency of the alternate allele. Each line carries two copies, hence the division by twice
    // the number of lines: dosages adding up to 200 over 400 lines give 0.25.
    double calibration_frequency(std::uint32_t locus) const {
        double sum = 0;
        for (const auto& dna : m_calibration) sum += dosage(dna, m_layout.words, locus);
        return sum / (2.0 * static_cast<double>(m_calibration.size()));
    }

    // Calibration genetic values of one set of effects (without intercept).
    std::vector<double> calibration_values(
        const std::vector<std::pair<std::uint32_t, double>>& effects) const {
        std::vector<double> values(m_calibration.size(), 0);
        for (std::size_t i = 0; i < m_calibration.size(); ++i)
            for (const auto& [locus, effect] : effects)
                values[i] += effect * (dosage(m_calibration[i], m_layout.words, locus) - 1);
        return values;
    }

    // Returns the mean and the variance, divided by n and not n - 1. The list must not be empty.
    static std::pair<double, double> mean_variance(const std::vector<double>& values) {
        const double mean =
            std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
        double sum = 0;
        for (const double v : values) sum += (v - mean) * (v - mean);
        return {mean, sum / static_cast<double>(values.size())};
    }

    // Scales a component so its calibration variance is `target`; a monomorphic component stays as drawn.
    void scale_to(std::vector<std::pair<std::uint32_t, double>>& effects, double target) const {
        // Variance grows with the square of the effects, so the factor is a square root: going
        // from variance 4 to target 1 halves each effect. An empty component has variance zero and
        // is left alone as well.
        const double variance = mean_variance(calibration_values(effects)).second;
        if (variance <= 0) return;
        const double factor = std::sqrt(target / variance);
        for (auto& entry : effects) entry.second *= factor;
    }

    // Draws loci and effects for each trait, scales each component to its share of the genetic
    // variance, and finally sets the totals. The order of the take() calls matters, since every
    // call removes loci from what the next ones can choose.
    void make_trait_models() {
        make_calibration_population();
        // Hidden loci are dealt out to traits without overlap; pleiotropy is added explicitly below.
        std::vector<std::uint32_t> pool = m_layout.hidden_loci;
        // Shuffling first lets take() walk the pool from the front and still hand out random loci.
        // frequency and taken are indexed like the shuffled pool.
        for (std::size_t i = pool.size(); i > 1; --i) std::swap(pool[i - 1], pool[m_qtl_rng.below(i)]);
        std::vector<double> frequency(pool.size());
        for (std::size_t i = 0; i < pool.size(); ++i) frequency[i] = calibration_frequency(pool[i]);
        std::vector<bool> taken(pool.size(), false);

        // The first pass accepts only free loci within the frequency range; the second fills any
        // shortfall with whatever is free. The result is shorter than asked for only when the pool
        // is exhausted.
        auto take = [&](std::size_t count, double low, double high) {
            std::vector<std::uint32_t> loci;
            for (int pass = 0; pass < 2 && loci.size() < count; ++pass)
                for (std::size_t i = 0; i < pool.size() && loci.size() < count; ++i)
                    if (!taken[i] && (pass == 1 || (frequency[i] >= low && frequency[i] <= high))) {
                        taken[i] = true;
                        loci.push_back(pool[i]);
                    }
            return loci;
        };
        // The unit spread is arbitrary, because scale_to() later fixes the size of the component
        // as a whole. Only the relative sizes of the effects survive.
        auto normal_effects = [&](const std::vector<std::uint32_t>& loci) {
            std::vector<std::pair<std::uint32_t, double>> effects;
            for (const auto locus : loci) effects.emplace_back(locus, m_qtl_rng.normal());
            return effects;
        };
        // Effects of similar size, 0.7 to 1.3 times `size`, all with the same sign. With sign -1,
        // each alternate allele lowers the score.
        auto sized_effects = [&](const std::vector<std::uint32_t>& loci, double size, double sign) {
            std::vector<std::pair<std::uint32_t, double>> effects;
            for (const auto locus : loci)
                effects.emplace_back(locus, sign * size * (0.7 + 0.6 * m_qtl_rng.uniform()));
            return effects;
        };
        auto variance = [](double sd) { return sd * sd; };
        auto join = [](std::vector<std::pair<std::uint32_t, double>>& into,
                       const std::vector<std::pair<std::uint32_t, double>>& from) {
            into.insert(into.end(), from.begin(), from.end());
        };

        // DTF: a few medium-effect flowering genes plus a polygenic background.
        auto dtf_medium = sized_effects(take(4, 0.15, 0.85), 1.0, 1.0);
        // Each flowering gene can delay or hasten flowering with equal chance, while the major
        // disease genes keep one direction.
        for (auto& entry : dtf_medium) entry.second *= m_qtl_rng.chance(0.5) ? 1.0 : -1.0;
        auto dtf_small = normal_effects(take(40, 0.0, 1.0));
        const double dtf_vg = variance(trait_setup[dtf].genetic_sd);
        scale_to(dtf_medium, 0.55 * dtf_vg);
        scale_to(dtf_small, 0.45 * dtf_vg);
        auto& dtf_model = m_traits[dtf].effects;
        join(dtf_model, dtf_medium);
        join(dtf_model, dtf_small);

        // GY: polygenic, with a pleiotropic share from the flowering genes (later lines yield a little more).
        auto gy_own = normal_effects(take(250, 0.0, 1.0));
        const double gy_vg = variance(trait_setup[gy].genetic_sd);
        const double r = gy_dtf_genetic_correlation;
        scale_to(gy_own, (1.0 - r * r) * gy_vg);
        // Chosen so that the flowering genes add r squared of the yield variance: at a DTF spread
        // of 3.58 it is 0.2 * 600 / 3.58, about 33.5 yield units per genetic day. The tiny floor
        // avoids a division by zero if DTF does not vary.
        const double beta =
            r * std::sqrt(gy_vg / std::max(mean_variance(calibration_values(dtf_model)).second, 1e-9));
        auto& gy_model = m_traits[gy].effects;
        join(gy_model, gy_own);
        // The same loci now appear in both models, which is what ties the traits together. The
        // final rescaling multiplies a whole trait by one factor, so it leaves their correlation
        // as it is.
        for (const auto& [locus, effect] : dtf_model) gy_model.emplace_back(locus, beta * effect);

        // LB: two major resistance genes (the alternate allele resists) over a polygenic background.
        auto lb_major = sized_effects(take(2, 0.2, 0.5), 1.0, -1.0);
        auto lb_small = normal_effects(take(40, 0.0, 1.0));
        const double lb_vg = variance(trait_setup[lb].genetic_sd);
        scale_to(lb_major, 0.6 * lb_vg);
        scale_to(lb_small, 0.4 * lb_vg);
        auto& lb_model = m_traits[lb].effects;
        join(lb_model, lb_major);
        join(lb_model, lb_small);

        // NO: polygenic with a few rare resistance alleles, so most lines score high and the tail is long and
        // low.
        auto no_rare = sized_effects(take(3, 0.03, 0.2), 1.0, -1.0);
        auto no_small = normal_effects(take(60, 0.0, 1.0));
        const double no_vg = variance(trait_setup[no].genetic_sd);
        scale_to(no_rare, 0.35 * no_vg);
        scale_to(no_small, 0.65 * no_vg);
        auto& no_model = m_traits[no].effects;
        join(no_model, no_rare);
        join(no_model, no_small);

        // Linkage among components shifts the totals a little: set each trait's founder mean and variance
        // exactly.
        for (int t = 0; t < trait_count; ++t) {
            m_traits[t].setup = trait_setup[t];
            // Scaling has to come before the intercept, because it changes the mean of the summed
            // effects that the intercept makes up for.
            scale_to(m_traits[t].effects, variance(trait_setup[t].genetic_sd));
            const double mean = mean_variance(calibration_values(m_traits[t].effects)).first;
            m_traits[t].intercept = trait_setup[t].founder_mean - mean;
        }
        // Frees the calibration genomes. The calibration helpers divide by their number, so they
        // cannot be called after this point.
        m_calibration.clear();
        // The set drops the loci shared by GY and DTF and leaves the rest in ascending order,
        // which the binary search in assemble() depends on.
        std::set<std::uint32_t> loci;
        for (const auto& model : m_traits)
            for (const auto& entry : model.effects) loci.insert(entry.first);
        m_qtl_loci.assign(loci.begin(), loci.end());
    }

    // One entry per locus of m_qtl_loci, in that order, so that the exported effects can refer to
    // a dosage by its column.
    std::vector<std::uint8_t> qtl_dosages(const genome& dna) const {
        std::vector<std::uint8_t> out;
        out.reserve(m_qtl_loci.size());
        for (const auto locus : m_qtl_loci)
            out.push_back(static_cast<std::uint8_t>(dosage(dna, m_layout.words, locus)));
        return out;
    }

    std::array<double, trait_count> genetic_value(const genome& dna) const {
        std::array<double, trait_count> value{};
        for (int t = 0; t < trait_count; ++t) {
            double sum = m_traits[t].intercept;
            for (const auto& [locus, effect] : m_traits[t].effects)
                sum += effect * (dosage(dna, m_layout.words, locus) - 1);
            value[t] = sum;
        }
        return value;
    }

    double true_index(const std::array<double, trait_count>& value) const {
        double index = 0;
        for (int t = 0; t < trait_count; ++t)
            index +=
                trait_setup[t].index_weight * (value[t] - trait_setup[t].founder_mean) / phenotypic_sd(t);
        return index;
    }

    static double phenotypic_sd(int t) {
        return std::hypot(trait_setup[t].genetic_sd, trait_setup[t].residual_sd);
    }

    // ---- trials ------------------------------------------------------------------------------------------

    // Early trial books were only partly digitised.
    static double record_survival(int year) { return std::min(1.0, 0.25 + 0.75 * year / 14.0); }

    // Observations are whole numbers for every trait. Ratings are rounded before clamping, so 9.7
    // becomes 10 and then 9.
    double observe(const individual& entry, int t, double environment) {
        const auto& setup = trait_setup[t];
        double value = entry.value[t] + environment + m_trial_rng.normal(0, setup.residual_sd);
        value = std::round(value);
        if (setup.rating) value = std::clamp(value, 0.0, 9.0);
        return value;
    }

    // One trait scored on a set of entries: the programme adjusts every plot against the checks' mean.
    // `survives` says whether this trial's book reached the records.
    // A trial book as the export names it; its plots are recorded only if the book survives.
    int open_trial(int year, int stage, std::size_t set, const std::string& place) {
        // The stage counts from 0 here. Year 0, first set, at location 1 is named 1994-PYT-01-L1.
        static constexpr std::array<const char*, 3> stage_names = {"PYT", "AYT", "EYT"};
        char name[64];
        std::snprintf(name, sizeof name, "%d-%s-%02zu-%s", first_calendar_year + year, stage_names[stage],
                      set + 1, place.c_str());
        m_trials.push_back({first_calendar_year + year, name});
        // The index identifies the trial in recorded plots. A trial gets its entry even when its
        // book is lost, so a trial without plots is normal.
        return static_cast<int>(m_trials.size()) - 1;
    }

    // GY and DTF at one location are scored by two calls with the same entries, checks, replicates
    // and full fraction. Plots are therefore added in the same order, and equal numbers mean the
    // same field plot; changing only one of the calls would break that link.
    void score(int t, const std::vector<int>& entries, const std::vector<int>& checks, int reps,
               double fraction, bool survives, int trial_index) {
        // Drawn once and shared by all plots of the trial, so it drops out when the reference is
        // subtracted.
        const double environment = m_year_effect[t] + m_trial_rng.normal(0, trait_setup[t].trial_sd);
        std::vector<plot> plots;
        double check_sum = 0;
        int check_plots = 0;
        auto add = [&](int who, bool is_check) {
            for (int r = 0; r < reps; ++r) {
                const double value = observe(m_people[who], t, environment);
                plots.push_back({who, value});
                if (is_check) {
                    check_sum += value;
                    ++check_plots;
                }
            }
        };
        // Checks go first and are always scored; only entries are sampled by `fraction`. A
        // fraction of 1 takes no random draw.
        for (const int who : checks) add(who, true);
        for (const int who : entries)
            if (fraction >= 1.0 || m_trial_rng.chance(fraction)) add(who, false);
        if (plots.empty()) return;

        // Without checks, as in year 0 before any release, plots are compared with the mean of the
        // trial itself. For example, an entry at 7,600 against a reference of 7,000 gets +600.
        double reference = 0;
        if (check_plots > 0) {
            reference = check_sum / check_plots;
        } else {
            for (const auto& p : plots) reference += p.value;
            reference /= static_cast<double>(plots.size());
        }
        for (std::size_t number = 0; number < plots.size(); ++number) {
            const auto& p = plots[number];
            auto& person = m_people[p.who];
            // The programme always learns from its own plots, even when the book is lost.
            // Selection thus rests on more data than the exported records show.
            person.adjusted_sum[t] += p.value - reference;
            ++person.adjusted_count[t];
            // Even a surviving book misses about 1% of its plots. Numbers are given before this
            // loss, so the other plots keep theirs and a gap remains.
            if (survives && !m_record_rng.chance(0.01)) {
                person.recorded[t].sum += p.value;
                ++person.recorded[t].count;
                m_plots.push_back({p.who, trial_index, static_cast<std::uint32_t>(number), t, p.value});
            }
        }
    }

    // Sorts the lines into this year's stages, takes up to three varieties as checks, and runs
    // every stage in sets. Year effects must have been drawn before this call.
    void run_trials(int year) {
        std::array<std::vector<int>, 3> entrants;
        std::vector<int> varieties;
        for (int i = 0; i < static_cast<int>(m_people.size()); ++i) {
            const auto& person = m_people[i];
            // Lines are created four years before their first trial, so m_people already holds
            // cohorts that must wait.
            if (!person.is_line() || person.birth > year) continue;
            // A current variety is grown only as a check, never as an entry as well.
            if (person.variety_in(year)) {
                varieties.push_back(i);
                continue;
            }
            // A line enters stage 1 in its birth year b, stage 2 in b + 1 if promoted, and stage 3
            // in both b + 2 and b + 3.
            if (person.birth == year)
                entrants[0].push_back(i);
            else if (person.stage >= 2 && person.birth == year - 1)
                entrants[1].push_back(i);
            else if (person.stage >= 3 && (person.birth == year - 2 || person.birth == year - 3))
                entrants[2].push_back(i);
        }
        // The most recently released varieties serve as checks.
        std::sort(varieties.begin(), varieties.end(), [&](int a, int b) {
            return m_people[a].variety_from != m_people[b].variety_from
                       ? m_people[a].variety_from > m_people[b].variety_from
                       : a < b;
        });
        if (varieties.size() > 3) varieties.resize(3);

        for (int s = 0; s < 3; ++s) {
            auto& entries = entrants[s];
            if (entries.empty()) continue;
            // Lines of one cross sit next to each other in m_people; shuffling spreads them over
            // the sets.
            for (std::size_t i = entries.size(); i > 1; --i)
                std::swap(entries[i - 1], entries[m_trial_rng.below(i)]);
            const auto& design = stages[s];
            for (std::size_t start = 0; start < entries.size(); start += trial_set_size) {
                // The last set takes what is left: 400 entries make sets of 150, 150 and 100.
                const std::vector<int> set(entries.begin() + static_cast<std::ptrdiff_t>(start),
                                           entries.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                 entries.size(), start + trial_set_size)));
                const std::size_t set_number = start / trial_set_size;
                for (int location = 0; location < design.locations; ++location) {
                    // One draw decides for GY and DTF together, since they share a book. The NO
                    // and LB nurseries have books of their own, with a separate draw each.
                    const bool survives = m_trial_rng.chance(record_survival(year));
                    const int trial = open_trial(year, s, set_number, "L" + std::to_string(location + 1));
                    score(gy, set, varieties, design.yield_reps, 1.0, survives, trial);
                    score(dtf, set, varieties, design.yield_reps, 1.0, survives, trial);
                }
                score(no, set, varieties, design.no_reps, design.no_fraction,
                      m_trial_rng.chance(record_survival(year)), open_trial(year, s, set_number, "NO"));
                score(lb, set, varieties, design.lb_reps, design.lb_fraction,
                      m_trial_rng.chance(record_survival(year)), open_trial(year, s, set_number, "LB"));
            }
        }
    }

    // ---- selection ---------------------------------------------------------------------------------------

    void evaluate(individual& person) const {
        double index = 0;
        bool any = false;
        for (int t = 0; t < trait_count; ++t) {
            const int n = person.adjusted_count[t];
            // A trait without plots adds nothing to the index, which treats the line as equal to
            // the checks for it.
            if (n == 0) continue;
            any = true;
            // Shrink towards the checks as a mixed model would, by the plot-level heritability.
            const auto& setup = trait_setup[t];
            const double h2 = setup.genetic_sd * setup.genetic_sd / (phenotypic_sd(t) * phenotypic_sd(t));
            // For GY at heritability 0.4, one plot keeps 1 / (1 + 1.5) = 0.4 of the deviation and
            // four plots keep about 0.73. A line with few plots therefore needs a larger lead to
            // rank as high.
            const double shrink = n / (n + (1.0 - h2) / h2);
            index += setup.index_weight * shrink * (person.adjusted_sum[t] / n) / phenotypic_sd(t);
        }
        person.index = index;
        person.evaluated = any;
    }

    // Best index first, and equal indices by position, so the order is the same for the same seed.
    // The indices must come from evaluate().
    std::vector<int> ranked(const std::vector<int>& who) const {
        std::vector<int> order = who;
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return m_people[a].index != m_people[b].index ? m_people[a].index > m_people[b].index : a < b;
        });
        return order;
    }

    // Re-evaluates every line in trials, promotes the best of each stage and releases new
    // varieties. It has to follow this year's trials and precede crossing, which reads both index
    // and stage.
    void advance(int year) {
        std::vector<int> cohort, advanced, elite;
        for (int i = 0; i < static_cast<int>(m_people.size()); ++i) {
            auto& person = m_people[i];
            if (!person.is_line() || person.birth > year) continue;
            evaluate(person);
            if (!person.evaluated || person.variety_in(year)) continue;
            if (person.birth == year) cohort.push_back(i);
            if (person.birth == year - 1 && person.stage == 2) advanced.push_back(i);
            // Three years after the first trial, so both elite years are counted before a release
            // is decided.
            if (person.birth == year - 3 && person.stage == 3) elite.push_back(i);
        }
        auto promote = [&](const std::vector<int>& group, double share, int stage) {
            const auto order = ranked(group);
            const auto count = static_cast<std::size_t>(std::ceil(share * static_cast<double>(order.size())));
            for (std::size_t i = 0; i < count && i < order.size(); ++i) m_people[order[i]].stage = stage;
        };
        promote(cohort, advance_to_stage_2, 2);
        promote(advanced, advance_to_stage_3, 3);

        // Releases: a variety is tested as a check and favoured as a parent for the next eight to fourteen
        // years.
        auto release = [&](int who) {
            // Takes effect next year. A line released in year 10 serves from year 11 until some
            // year between 18 and 24.
            m_people[who].variety_from = year + 1;
            m_people[who].variety_until = year + 8 + static_cast<int>(m_crossing_rng.below(7));
        };
        // The best three founders of the first cohort become varieties at once, so that trials
        // from year 1 on have checks.
        if (year == 0) {
            const auto order = ranked(cohort);
            for (std::size_t i = 0; i < 3 && i < order.size(); ++i) release(order[i]);
        }
        if (!elite.empty()) {
            // Releases follow the size of the cohort the elite lines came from: a quota of 1,000
            // expects 2.15, which gives two releases and a 15% chance of a third. Founder cohorts
            // have quota zero and fall back to the minimum of one.
            const double expected = 1.4 * static_cast<double>(m_quota[year - 3 >= 0 ? year - 3 : 0]) / 650.0;
            auto count = static_cast<std::size_t>(expected);
            if (m_crossing_rng.chance(expected - std::floor(expected))) ++count;
            count = std::max<std::size_t>(1, count);
            const auto order = ranked(elite);
            for (std::size_t i = 0; i < count && i < order.size(); ++i) release(order[i]);
        }
    }

    // ---- crosses -----------------------------------------------------------------------------------------

    int weighted_pick(const std::vector<int>& pool, const std::vector<double>& weights) {
        // The pool must not be empty, and weights must match it entry by entry. The last entry is
        // returned if rounding lets the draw run past the end.
        const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
        double at = m_crossing_rng.uniform() * total;
        for (std::size_t i = 0; i < pool.size(); ++i) {
            if (at < weights[i]) return pool[i];
            at -= weights[i];
        }
        return pool.back();
    }

    // Testing for bred lines first matters, because founders all carry cross -1 and would
    // otherwise count as sibs. Lines from two separate crosses of the same parents do not count as
    // sibs here.
    bool full_sibs(int a, int b) const {
        return m_people[a].kind == origin::bred && m_people[b].kind == origin::bred &&
               m_people[a].cross == m_people[b].cross;
    }

    void make_introductions(int year) {
        // Introductions are spread evenly over the crossing years after the first.
        const auto span = static_cast<std::size_t>(last_crossing_year - first_crossing_year);
        const auto k = static_cast<std::size_t>(year - first_crossing_year);
        // None arrive in the first crossing year, and k - 1 below would wrap around for an
        // unsigned zero.
        if (k == 0) return;
        // Differences of rounded-down running totals add up exactly to the planned number. With 28
        // over 24 years, k = 6 gives 7 - 5 = 2, while most years give 1.
        const std::size_t due = m_introduction_total * k / span - m_introduction_total * (k - 1) / span;
        for (std::size_t n = 0; n < due; ++n) {
            // Breeders introduce elite material: the best of a few foreign lines.
            genome best;
            std::array<double, trait_count> best_value{};
            for (int candidate = 0; candidate < 4; ++candidate) {
                // Group 0 is indica and group 1 tropical japonica; no introductions come from the
                // temperate group.
                const int group = m_founder_rng.chance(0.6) ? 0 : 1;
                genome dna = mosaic_genome(group, m_founder_rng);
                const auto value = genetic_value(dna);
                if (best.empty() || true_index(value) > true_index(best_value)) {
                    best = std::move(dna);
                    best_value = value;
                }
            }
            individual introduction;
            introduction.kind = origin::introduction;
            introduction.birth = year;
            introduction.dna = std::move(best);
            introduction.value = best_value;
            // Good for two to four crosses, within the arrival year and the two years after it.
            introduction.introduction_uses = 2 + static_cast<int>(m_crossing_rng.below(3));
            introduction.introduction_until = year + 2;
            m_people.push_back(std::move(introduction));
            m_new_introductions.push_back(static_cast<int>(m_people.size()) - 1);
            ++m_introduction_count;
        }
    }

    // Parents are passed as indices because adding the line can move m_people in memory, which
    // would invalidate a reference held by a caller. Both parent genomes must still be present.
    void make_line(int mother, int father, int cross_index, int birth) {
        individual line;
        line.kind = origin::bred;
        line.mother = mother;
        line.father = father;
        line.cross = cross_index;
        line.birth = birth;
        // Single-seed descent from the F1: F5 to F7 lines, residual heterozygosity of a few per cent.
        const genome f1 = cross(m_layout, m_people[mother].dna, m_people[father].dna, m_meiosis_rng);
        line.dna = self(m_layout, f1, 4 + static_cast<int>(m_meiosis_rng.below(3)), m_meiosis_rng);
        // Value and QTL dosages are computed now, as the genome may be released before they are
        // needed for trials or export.
        line.value = genetic_value(line.dna);
        line.qtl_dosages = qtl_dosages(line.dna);
        m_people.push_back(std::move(line));
    }

    // Makes exactly the quota of lines for the cohort four years ahead, provided there are at
    // least two possible parents. Introductions are crossed first, then parents are drawn by
    // weight until the quota is filled.
    void make_crosses(int year) {
        const int birth = year + derivation_years;
        const std::size_t quota = m_quota[birth];
        m_new_introductions.clear();
        make_introductions(year);

        std::vector<int> candidates;
        std::vector<int> varieties;
        for (int i = 0; i < static_cast<int>(m_people.size()); ++i) {
            const auto& person = m_people[i];
            if (!person.is_line() || !person.evaluated || person.birth > year) continue;
            // Includes varieties released a moment ago, which start next year, and those in their
            // last year. Listing them apart from the candidates keeps every line in the pool only
            // once.
            if (person.variety_in(year + 1) || person.variety_in(year)) {
                varieties.push_back(i);
                continue;
            }
            const bool recent = person.birth > year - parent_window_years;
            const bool founder = person.kind == origin::founder && year <= founder_parent_until;
            if (recent || founder) candidates.push_back(i);
        }
        const auto order = ranked(candidates);
        // A quota of 752 lines means about 167 crosses and a pool of 251 candidates. Small
        // programmes still get six if that many exist.
        const double crosses_expected = static_cast<double>(quota) / mean_lines_per_cross;
        const auto pool_size =
            std::min(order.size(),
                     std::max<std::size_t>(6, static_cast<std::size_t>(std::round(1.5 * crosses_expected))));
        std::vector<int> pool(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(pool_size));
        std::vector<double> weights;
        for (std::size_t r = 0; r < pool.size(); ++r) {
            // Stage raises the weight and rank lowers it: the factor for rank falls from 1 for the
            // best candidate to about a third for the last, so a good line can appear in many
            // crosses.
            const double stage_weight = m_people[pool[r]].stage == 3   ? 2.0
                                        : m_people[pool[r]].stage == 2 ? 1.5
                                                                       : 1.0;
            weights.push_back(stage_weight /
                              (1.0 + 2.0 * static_cast<double>(r) / static_cast<double>(pool.size())));
        }
        // The newest varieties are favoured parents; older ones still appear now and then.
        std::sort(varieties.begin(), varieties.end(), [&](int a, int b) {
            return m_people[a].variety_from != m_people[b].variety_from
                       ? m_people[a].variety_from > m_people[b].variety_from
                       : a < b;
        });
        for (std::size_t v = 0; v < varieties.size(); ++v) {
            pool.push_back(varieties[v]);
            weights.push_back(v < 6 ? 1.5 : 0.5);
        }
        if (pool.size() < 2) return;

        // Pairs are stored with the smaller index first, so a cross and its reciprocal count as
        // the same. The set covers one year only, and the pair may be crossed again later.
        std::set<std::pair<int, int>> made;
        std::size_t lines_made = 0;
        auto make = [&](int a, int b) {
            // Either parent can be the mother with equal chance, introductions included.
            if (m_crossing_rng.chance(0.5)) std::swap(a, b);
            const int cross_index = static_cast<int>(m_crosses.size());
            m_crosses.push_back({year, a, b});
            made.insert({std::min(a, b), std::max(a, b)});
            m_people[a].used_as_parent = true;
            m_people[b].used_as_parent = true;
            // One line is certain and up to 13 more are drawn, so a cross asks for 1 to 14 lines.
            const auto wanted = 1 + static_cast<std::size_t>(std::min(
                                        13.0, m_crossing_rng.exponential(mean_lines_per_cross - 1.0)));
            // The last cross is cut to what the quota still allows. Callers check that the quota
            // is not yet reached, which keeps this unsigned subtraction from wrapping.
            const std::size_t count = std::min(wanted, quota - lines_made);
            for (std::size_t i = 0; i < count; ++i) make_line(a, b, cross_index, birth);
            lines_made += count;
        };
        auto acceptable = [&](int a, int b) {
            return a != b && !full_sibs(a, b) && made.count({std::min(a, b), std::max(a, b)}) == 0;
        };
        // Tries up to 30 more times for a partner that is neither a full sib nor a repeat, then
        // accepts either. Selfing is still ruled out by the last loop, which ends because the pool
        // holds at least two different lines.
        auto pick_partner = [&](int a) {
            int b = weighted_pick(pool, weights);
            for (int attempt = 0; attempt < 30 && !acceptable(a, b); ++attempt)
                b = weighted_pick(pool, weights);
            while (b == a) b = pool[m_crossing_rng.below(pool.size())];
            return b;
        };

        // Every introduction is crossed onto local elite material in the year it arrives.
        for (const int introduction : m_new_introductions) {
            if (lines_made >= quota) break;
            make(weighted_pick(pool, weights), introduction);
            --m_people[introduction].introduction_uses;
        }
        // Also covers this year's arrivals, which still have uses left after their first cross.
        std::vector<int> active_introductions;
        for (int i = 0; i < static_cast<int>(m_people.size()); ++i)
            if (m_people[i].kind == origin::introduction && m_people[i].introduction_until >= year &&
                m_people[i].introduction_uses > 0)
                active_introductions.push_back(i);

        while (lines_made < quota) {
            const int a = weighted_pick(pool, weights);
            if (!active_introductions.empty() && m_crossing_rng.chance(0.03)) {
                const int introduction =
                    active_introductions[m_crossing_rng.below(active_introductions.size())];
                // The list is not rebuilt between crosses, so an introduction may have been used
                // up meanwhile. In that case the draw falls through to an ordinary cross with the
                // same first parent.
                if (m_people[introduction].introduction_uses > 0) {
                    --m_people[introduction].introduction_uses;
                    make(a, introduction);
                    continue;
                }
            }
            make(a, pick_partner(a));
        }
    }

    // Genomes are kept only while they may still be crossed or genotyped; a run asked for a set number of
    // genotyped lines keeps them all, so older lines can make up the number.
    void release_genomes(int year) {
        if (m_options.genotyped != 0) return;
        const int next = year + 1;
        for (auto& person : m_people) {
            // Founders keep their genomes to the end, since a few of them are genotyped as
            // historical lines.
            if (person.dna.empty() || person.kind == origin::founder) continue;
            bool keep = false;
            if (person.kind == origin::introduction) {
                keep = person.introduction_until >= next && person.introduction_uses > 0;
            } else {
                // Lines that were used as parents are kept even after their time, because
                // choose_genotyped() prefers them. The last condition holds cohorts from year 26
                // on until the run ends.
                keep = person.used_as_parent || person.variety_until >= next ||
                       person.birth > next - parent_window_years ||
                       person.birth >= programme_years - recent_genotyped_years;
            }
            // Swapping with an empty genome gives the memory back, which clear() need not do. The
            // line keeps its value and QTL dosages for later trials and export.
            if (!keep) genome().swap(person.dna);
        }
    }

    // ---- records -----------------------------------------------------------------------------------------

    int add_ancestor() {
        individual ancestor;
        ancestor.kind = origin::ancestor;
        m_people.push_back(std::move(ancestor));
        return static_cast<int>(m_people.size()) - 1;
    }

    // Copies the true parents of every bred line into the records, invents ancestors for some
    // founders, and then removes some entries. The true mother and father are not touched.
    void record_pedigree() {
        std::vector<int> bred;
        for (int i = 0; i < static_cast<int>(m_people.size()); ++i) {
            auto& person = m_people[i];
            if (person.kind == origin::bred) {
                person.recorded_1 = person.mother;
                person.recorded_2 = person.father;
                bred.push_back(i);
            }
        }
        // Some old cultivars came with the names of their own (foreign) parents.
        for (std::size_t f = 0; f < m_founder_count; ++f) {
            if (!m_record_rng.chance(0.12)) continue;
            // Both ancestors are added before m_people[f] is looked up, because adding can move
            // the vector.
            const int a = add_ancestor();
            const int b = add_ancestor();
            m_people[f].recorded_1 = a;
            m_people[f].recorded_2 = b;
        }

        // Recording gaps, more often in early years; fixed counts so every run has a few of each kind.
        std::vector<std::pair<double, int>> keyed;
        for (const int i : bred) {
            const double weight = m_people[i].birth < 15 ? 3.0 : 1.0;
            // Weighted sampling without replacement: the largest keys win, and a higher weight
            // pushes the key towards 1. A draw of 0.5 stays 0.5 for weight 1 but becomes 0.79 for
            // weight 3, so early lines lose their records more often.
            keyed.emplace_back(std::pow(m_record_rng.uniform_open(), 1.0 / weight), i);
        }
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        const double n = static_cast<double>(bred.size());
        // Of 18,800 bred lines, 470 lose both parents, 376 only the second and 75 only the first.
        // The groups are consecutive stretches of the sorted keys, so no line falls into two of
        // them.
        const auto missing = std::max<std::size_t>(2, static_cast<std::size_t>(std::round(0.025 * n)));
        const auto only_first = std::max<std::size_t>(2, static_cast<std::size_t>(std::round(0.02 * n)));
        const auto only_second = std::max<std::size_t>(2, static_cast<std::size_t>(std::round(0.004 * n)));
        for (std::size_t k = 0; k < keyed.size() && k < missing + only_first + only_second; ++k) {
            auto& person = m_people[keyed[k].second];
            if (k < missing) {
                person.recorded_1 = person.recorded_2 = -1;
            } else if (k < missing + only_first) {
                person.recorded_2 = -1;
            } else {
                person.recorded_1 = -1;
            }
        }
    }

    // Fills the target in three steps: up to 60% recent parents, then about 2% founders, then the
    // newest lines that still have a genome. For a target of 1,000 these are 600, 20 and the rest.
    status choose_genotyped() {
        const std::size_t target = std::min(m_genotype_target, m_options.lines);
        const auto old_count = std::max<std::size_t>(
            1, static_cast<std::size_t>(std::round(0.02 * static_cast<double>(target))));
        const auto parent_target = static_cast<std::size_t>(std::round(0.6 * static_cast<double>(target)));
        std::size_t chosen = 0;
        // Requests for introductions, lines already chosen, lines without a genome, or lines
        // beyond the target are ignored, so callers need not check.
        auto choose = [&](int who) {
            auto& person = m_people[who];
            if (!person.is_line() || person.genotyped || person.dna.empty() || chosen >= target) return;
            person.genotyped = true;
            ++chosen;
        };
        // Parents of the most recent crosses first: their crosses are what a genomic model learns from.
        for (auto it = m_crosses.rbegin(); it != m_crosses.rend() && chosen < parent_target; ++it) {
            choose(it->mother);
            if (chosen < parent_target) choose(it->father);
        }
        // A few historical founders.
        std::vector<int> founders;
        for (std::size_t f = 0; f < m_founder_count; ++f) founders.push_back(static_cast<int>(f));
        for (std::size_t i = founders.size(); i > 1; --i)
            std::swap(founders[i - 1], founders[m_record_rng.below(i)]);
        std::size_t old_chosen = 0;
        for (std::size_t i = 0; i < founders.size() && old_chosen < old_count; ++i) {
            // A founder already chosen as a recent parent does not use up a place in the
            // historical share.
            if (m_people[founders[i]].genotyped) continue;
            choose(founders[i]);
            ++old_chosen;
        }
        // Then the current breeding population, newest and most advanced first.
        std::vector<int> recent;
        for (int i = 0; i < static_cast<int>(m_people.size()); ++i)
            if (m_people[i].is_line() && !m_people[i].genotyped && !m_people[i].dna.empty())
                recent.push_back(i);
        std::sort(recent.begin(), recent.end(), [&](int a, int b) {
            const auto& x = m_people[a];
            const auto& y = m_people[b];
            if (x.birth != y.birth) return x.birth > y.birth;
            if (x.stage != y.stage) return x.stage > y.stage;
            if (x.index != y.index) return x.index > y.index;
            return a < b;
        });
        for (const int who : recent) choose(who);
        // Fewer lines than the target is accepted; only an empty selection is an error.
        if (chosen == 0) return error{"simulation", "no line could be genotyped"};
        return unit{};
    }

    void number_individuals() {
        // Germplasm numbers grow with time and skip entries that never reached this dataset.
        std::uint32_t number = 0;
        for (auto& person : m_people) {
            // Every step adds at least 1, so numbers are unique and rise in the order of m_people.
            // One entry in five may skip up to three further numbers.
            number +=
                1 + (m_numbering_rng.chance(0.2) ? static_cast<std::uint32_t>(m_numbering_rng.below(4)) : 0u);
            person.number = number;
        }
    }

    // Gives the fixed showcase number to a line with enough recorded family around it, relaxing
    // the demands level by level. It works on the recorded pedigree, so gaps there can rule out a
    // line.
    status place_showcase_line() {
        // Counts direct offspring only, as recorded. The second test keeps a line whose two
        // recorded parents are the same from counting twice.
        std::vector<int> descendants(m_people.size(), 0);
        for (const auto& person : m_people) {
            if (!person.is_line()) continue;
            if (person.recorded_1 >= 0) ++descendants[person.recorded_1];
            if (person.recorded_2 >= 0 && person.recorded_2 != person.recorded_1)
                ++descendants[person.recorded_2];
        }
        // False when a parent is missing or is an introduction or ancestor, as those have no line
        // of their own in the dataset.
        auto both_parents_lines = [&](int who) {
            const auto& person = m_people[who];
            return person.recorded_1 >= 0 && person.recorded_2 >= 0 &&
                   m_people[person.recorded_1].is_line() && m_people[person.recorded_2].is_line();
        };
        auto phenotyped = [&](int who) {
            for (const auto& record : m_people[who].recorded)
                if (record.count > 0) return true;
            return false;
        };
        // Strictest first: a genotyped, phenotyped line whose parents and four grandparents are all recorded
        // lines, with a handful of descendants so the graph stays readable.
        auto fits = [&](int who, int level) {
            const auto& person = m_people[who];
            if (person.kind != origin::bred || !both_parents_lines(who)) return false;
            const int p1 = person.recorded_1;
            const int p2 = person.recorded_2;
            if (level == 0)
                return both_parents_lines(p1) && both_parents_lines(p2) && person.genotyped &&
                       phenotyped(who) && m_people[p1].genotyped && m_people[p2].genotyped &&
                       descendants[who] >= 3 && descendants[who] <= 12;
            // Drops the genotype and phenotype demands and widens the range of descendants; all
            // four grandparents still have to be lines.
            if (level == 1)
                return both_parents_lines(p1) && both_parents_lines(p2) && descendants[who] >= 1 &&
                       descendants[who] <= 30;
            // The last resort needs one recorded grandparent and one descendant, with both parents
            // still recorded lines.
            return (m_people[p1].recorded_1 >= 0 || m_people[p1].recorded_2 >= 0 ||
                    m_people[p2].recorded_1 >= 0 || m_people[p2].recorded_2 >= 0) &&
                   descendants[who] >= 1;
        };
        for (int level = 0; level < 3; ++level) {
            std::vector<int> fitting;
            for (int i = 0; i < static_cast<int>(m_people.size()); ++i)
                if (fits(i, level)) fitting.push_back(i);
            if (fitting.empty()) continue;
            const int chosen = fitting[m_numbering_rng.below(fitting.size())];
            // Whoever holds the showcase number already takes over the chosen line's number, which
            // keeps all numbers unique. This must happen before the chosen line is renumbered.
            for (auto& person : m_people)
                if (person.number == showcase_line_number) person.number = m_people[chosen].number;
            m_people[chosen].number = showcase_line_number;
            return unit{};
        }
        return error{"simulation",
                     "no line has recorded parents, grandparents and descendants; raise --lines"};
    }

    // Copies the finished state into the exported dataset. Lines, genotype rows and plot
    // references all follow the order of `lines`, and marker columns follow m_layout.marker_loci.
    simulated_dataset assemble() const {
        simulated_dataset dataset;
        dataset.seed = m_options.seed;
        dataset.introduction_count = m_introduction_count;
        dataset.cross_count = m_crosses.size();
        auto id = [&](int who) { return "GID_" + std::to_string(m_people[who].number); };

        std::vector<int> lines;
        for (int i = 0; i < static_cast<int>(m_people.size()); ++i)
            if (m_people[i].is_line()) lines.push_back(i);
        std::sort(lines.begin(), lines.end(),
                  [&](int a, int b) { return m_people[a].number < m_people[b].number; });

        for (const auto locus : m_qtl_loci)
            dataset.truth_model.loci.push_back({m_layout.locus_chromosome[locus], m_layout.locus_cm[locus]});
        for (int t = 0; t < trait_count; ++t) {
            auto& out = dataset.truth_model.traits[t];
            out.intercept = m_traits[t].intercept;
            for (const auto& [locus, effect] : m_traits[t].effects) {
                // Turns a locus into its column among the QTL dosages. Each effect's locus was put
                // into m_qtl_loci, so the search always finds an exact match.
                const auto column =
                    std::lower_bound(m_qtl_loci.begin(), m_qtl_loci.end(), locus) - m_qtl_loci.begin();
                out.effects.push_back({static_cast<std::uint32_t>(column), effect});
            }
        }

        auto& matrix = dataset.genotypes;
        for (const auto& locus : m_layout.marker_loci) {
            matrix.chromosomes.push_back(m_layout.locus_chromosome[locus]);
            matrix.positions.push_back(m_layout.locus_position[locus]);
            dataset.marker_cm.push_back(m_layout.locus_cm[locus]);
        }
        std::size_t genotyped = 0;
        for (const int who : lines) genotyped += m_people[who].genotyped ? 1 : 0;
        matrix.dosages.reserve(genotyped * m_layout.marker_loci.size());

        // Maps positions in m_people to positions in the exported lines. Other entries keep 0,
        // which is never read, because only lines are planted in trials.
        std::vector<std::uint32_t> line_of(m_people.size(), 0);
        for (std::size_t i = 0; i < lines.size(); ++i) line_of[lines[i]] = static_cast<std::uint32_t>(i);
        dataset.trials = m_trials;
        dataset.plots.reserve(m_plots.size());
        for (const auto& p : m_plots)
            dataset.plots.push_back({line_of[p.who], static_cast<std::uint32_t>(p.trial), p.number,
                                     static_cast<std::uint8_t>(p.trait), p.value});

        for (const int who : lines) {
            const auto& person = m_people[who];
            dataset_line line;
            line.id = id(who);
            line.genotyped = person.genotyped;
            // A parent that was not recorded is left unset. A recorded introduction or ancestor
            // appears here by its identifier only, without an entry among the lines.
            if (person.recorded_1 >= 0) line.parent_1 = id(person.recorded_1);
            if (person.recorded_2 >= 0) line.parent_2 = id(person.recorded_2);
            line.phenotypes = person.recorded;
            line.truth = person.value;
            line.year = person.birth;
            line.qtl_dosages = person.qtl_dosages;
            // Genotyped lines still have their genome, as choose_genotyped() accepts no others.
            // Each adds one row, with the marker dosage as the sum of its two haplotypes, 0 to 2.
            if (person.genotyped) {
                matrix.line_ids.push_back(line.id);
                const std::uint64_t* first = person.dna.data();
                const std::uint64_t* second = person.dna.data() + m_layout.words;
                for (const auto locus : m_layout.marker_loci)
                    matrix.dosages.push_back(
                        static_cast<std::uint8_t>(allele(first, locus) + allele(second, locus)));
            }
            dataset.lines.push_back(std::move(line));
        }
        return dataset;
    }

    simulation_options m_options;
    rng m_master;
    rng m_layout_rng;
    rng m_founder_rng;
    rng m_qtl_rng;
    rng m_trial_rng;
    rng m_crossing_rng;
    rng m_meiosis_rng;
    rng m_record_rng;
    rng m_numbering_rng;
    rng m_calibration_rng;
    std::vector<genome> m_calibration;

    genome_layout m_layout;
    std::vector<std::uint32_t> m_qtl_loci;  // sorted union of the traits' QTL
    // Indexed by group, then haplotype, then word of packed alleles. Filled once by
    // make_founders() and read again for every later introduction.
    std::array<std::vector<std::vector<std::uint64_t>>, group_count> m_ancestral;
    std::array<trait_model, trait_count> m_traits{};
    // Redrawn at the start of each simulated year and shared by all of that year's trials for the
    // trait.
    std::array<double, trait_count> m_year_effect{};
    // Founders come first, then introductions and bred lines as they arise, and the founders'
    // recorded ancestors last.
    std::vector<individual> m_people;
    std::vector<simulated_trial> m_trials;
    // Only plots that reached the records; the adjusted sums in m_people also include the lost
    // ones.
    std::vector<recorded_plot> m_plots;
    std::vector<cross_record> m_crosses;
    std::vector<int> m_new_introductions;
    std::vector<std::size_t> m_quota;
    std::size_t m_founder_count = 0;
    std::size_t m_introduction_total = 0;
    std::size_t m_introduction_count = 0;
    std::size_t m_genotype_target = 0;
};

}  // namespace

// A new programme is built for each call, so calls share no state through it.
result<simulated_dataset> simulate_programme(const simulation_options& options) {
    programme simulation(options);
    return simulation.run();
}

}  // namespace tandura::simulate
