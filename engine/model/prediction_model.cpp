// Builds the engine's model state (line index, genotype rows, per-trait values, eligibility, registry) and
// computes progeny variances of pairs.
#include "prediction_model.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <set>

#include "genotype_packing.hpp"
#include "parallel.hpp"

namespace tandura::engine::model {
namespace {

// Turns a bundle's inputs into a checked, indexed model and computes progeny variances from it.
// The build order matters: the line index comes first because genotypes, eligibility and line
// values look lines up by id, and the genotype rows come before the trait models, whose sizes are
// checked against them. The first failed check ends the build with an error. Variance queries then
// turn each pair of lines into sparse, effect-weighted dosage differences and pass them in
// parallel batches to the linkage kernel.
error invalid(std::string message) {
    return error{"BUNDLE_INVALID", std::move(message)};
}

// An empty vector passes, so callers check sizes separately.
bool all_finite(const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Pairs per pass of the running sums: enough to reuse each chromosome's decay table from cache, few enough
// that the difference vectors stay small.
constexpr std::size_t pairs_per_batch = 16;

// One trait's model as the bundle gives it: sized to the genotype block, finite, a positive SD of cross
// means.
status check_trait_model(const trait_definition& t, const trait_model& m,
                         const std::vector<std::string>& parents, std::size_t rows, std::size_t markers) {
    const std::string& code = t.code;
    // The trait table and the model must agree both ways: a modelled trait needs a model, and a
    // trait listed as not modelled must come without one.
    if (m.has_model == !t.modelled())
        return invalid(code + (m.has_model ? " has a model but is listed as not modelled"
                                           : " has no model and no reason why"));
    if (!m.has_model) {
        if (!parents.empty()) return invalid(code + " lists training parents but has no model");
        return success();
    }
    if (m.breeding_values.size() != rows || m.marker_effects.size() != markers)
        return invalid(code + " model does not match the genotype block");
    if (!all_finite(m.breeding_values) || !all_finite(m.marker_effects) || !std::isfinite(m.mean) ||
        !std::isfinite(m.sd) || !std::isfinite(m.spread_scale)) {
        return invalid(code + " model holds a non-finite number");
    }
    // A zero SD is refused, while a zero spread scale passes the next check.
    if (!(m.sd > 0.0)) return invalid(code + " model has no positive SD of cross means");
    if (m.spread_scale < 0.0) return invalid(code + " model has a negative spread scale");
    return success();
}

// Recorded pairs may name parents outside the reference lines: they count, but can never be asked about.
// Returns how many distinct pairs the registry records.
template <typename Find>
std::size_t fill_registry(const std::vector<std::pair<std::string, std::string>>& pairs, const Find& find,
                          flat_pair_set& registry) {
    // Holds views into `pairs`, which outlives it. Putting the smaller name first makes A × B and
    // B × A one entry. For the pairs A × B, B × A, A × A and A × X, with X outside the reference,
    // the count is 2, and only A with B goes into the registry.
    std::set<std::pair<std::string_view, std::string_view>> distinct;
    registry = flat_pair_set(pairs.size());
    for (const auto& [a, b] : pairs) {
        if (a == b) continue;
        distinct.emplace(std::min<std::string_view>(a, b), std::max<std::string_view>(a, b));
        const std::uint32_t ia = find(a);
        const std::uint32_t ib = find(b);
        if (ia != no_line && ib != no_line) registry.insert(ia, ib);
    }
    return distinct.size();
}

}  // namespace

result<prediction_model> prediction_model::build(model_inputs inputs) {
    auto linkage = linkage_kernel::build(inputs.map);
    if (!linkage) return linkage.failure();
    prediction_model model(std::move(linkage).value());

    const std::size_t line_count = inputs.lines.size();
    // no_line marks a missing line or genotype row, so no real line index may reach it.
    if (line_count >= no_line) return invalid("too many reference lines");
    model.m_ids.reserve(line_count);
    model.m_genotyped.reserve(line_count);
    for (reference_line& line : inputs.lines) {
        model.m_ids.push_back(std::move(line.id));
        model.m_genotyped.push_back(line.genotyped ? 1 : 0);
    }
    model.m_index.reserve(line_count);
    for (std::uint32_t i = 0; i < line_count; ++i) {
        // emplace leaves an existing entry alone and reports false, so a repeated id stops the
        // build instead of silently hiding one of the two lines.
        if (!model.m_index.emplace(model.m_ids[i], i).second)
            return invalid("line listed twice: " + model.m_ids[i]);
    }

    // Noted before the genotypes are moved away, since the trait checks below still need the row
    // count.
    const std::size_t rows = inputs.genotypes.line_ids.size();
    if (status attached = model.attach_genotypes(std::move(inputs.genotypes)); !attached)
        return attached.failure();

    const std::size_t table_size = inputs.traits.size();
    if (table_size == 0 || table_size > max_traits) return invalid("the bundle lists no traits or too many");
    if (inputs.models.size() != table_size || inputs.training_parents.size() != table_size)
        return invalid("the models or the training parents do not match the trait table");
    model.m_traits.resize(table_size);
    // The limit set by the map is worked out once; each trait then combines it with its own spread
    // scale.
    const std::optional<spread_limit> map_limit = map_spread_limit(inputs.map);
    for (std::size_t t = 0; t < table_size; ++t) {
        trait_model& m = inputs.models[t];
        const std::vector<std::string>& parents = inputs.training_parents[t];
        if (status checked = check_trait_model(inputs.traits[t], m, parents, rows, model.m_marker_count);
            !checked)
            return checked.failure();
        // A trait without a model keeps its default state, so positions in m_traits still match
        // the trait table.
        if (!m.has_model) continue;
        trait_state& state = model.m_traits[t];
        state.scale = {m.mean, m.sd, m.spread_scale};
        state.spread_withheld = trait_spread_limit(map_limit, m.spread_scale);
        // Moved out only after check_trait_model has read them; nothing later in the build uses
        // the input vectors again.
        state.breeding_values = std::move(m.breeding_values);
        state.marker_effects = std::move(m.marker_effects);
    }

    // Must come after the loop above, which still reads inputs.traits, and before the next two
    // calls, which take the trait count, codes and modelled flags from m_table.
    model.m_table = std::move(inputs.traits);
    if (status marked = model.mark_eligible(inputs.training_parents); !marked) return marked.failure();
    if (status attached = model.attach_line_values(std::move(inputs.line_values)); !attached)
        return attached.failure();

    // Ids the model does not know come back as no_line, which lets fill_registry count such a pair
    // without storing it.
    model.m_registry_pair_count = fill_registry(
        inputs.historical_pairs, [&model](std::string_view id) { return model.find(id); }, model.m_registry);
    return model;
}

// Each trait's accepted parents, every one with a carried genotype.
status prediction_model::mark_eligible(const std::vector<std::vector<std::string>>& training_parents) {
    m_eligible.assign(m_ids.size(), 0);
    for (std::size_t t = 0; t < m_table.size(); ++t) {
        for (const std::string& id : training_parents[t]) {
            const std::uint32_t line = find(id);
            // The first test must come first, because no_line is not a valid index into m_row. The
            // second catches a reference line for which the bundle carried no genotype row.
            if (line == no_line || m_row[line] == no_line)
                return invalid(m_table[t].code + " training parent without a carried genotype: " + id);
            // A line has one mask for all traits, so its bits build up over the outer loop; a line
            // accepted for no trait keeps 0.
            m_eligible[line] |= bit(t);
        }
    }
    return success();
}

// Every line's values as the bundle gives them; without them, the genotyped lines' from their models.
status prediction_model::attach_line_values(std::optional<line_breeding_values> given) {
    const std::size_t traits = m_table.size();
    m_line_values.assign(m_ids.size() * traits, std::numeric_limits<double>::quiet_NaN());
    if (!given) {
        for (std::uint32_t line = 0; line < m_ids.size(); ++line) {
            // A line without a genotype row has no breeding value to look up, so its values stay
            // NaN.
            if (m_row[line] == no_line) continue;
            for (std::size_t t = 0; t < traits; ++t) {
                if (m_table[t].modelled()) m_line_values[line * traits + t] = breeding_value(t, line);
            }
        }
        return success();
    }
    if (given->values.size() != given->line_ids.size() * traits)
        return invalid("line values do not match the trait table");
    // Lines the bundle leaves out keep NaN. If a line is listed twice, the later row's values
    // replace the earlier ones.
    for (std::size_t i = 0; i < given->line_ids.size(); ++i) {
        const std::uint32_t line = find(given->line_ids[i]);
        if (line == no_line)
            return invalid("line values name a line the reference does not list: " + given->line_ids[i]);
        for (std::size_t t = 0; t < traits; ++t) {
            const double value = given->values[i * traits + t];
            // NaN is let through because it is the mark for a missing value; infinities are
            // refused.
            if (std::isinf(value))
                return invalid("line values of " + m_table[t].code + " for " + given->line_ids[i] +
                               " are not finite");
            // A trait the bundle carries no model for has no values, whatever the file says.
            if (m_table[t].modelled()) m_line_values[line * traits + t] = value;
        }
    }
    return success();
}

// Each genotype row to its line, checked; then each marker's most common dosage: the pool-wide spread
// measures genotypes from it, which keeps the numbers small and exactly representable.
status prediction_model::attach_genotypes(packed_genotypes genotypes) {
    const std::size_t markers = genotypes.marker_count;
    const std::size_t rows = genotypes.line_ids.size();
    const std::size_t row_bytes = packed_row_bytes(markers);
    if (m_linkage.marker_count() != markers)
        return invalid("the marker map does not match the genotype marker count");
    // The size must match exactly, so that the row slices taken below stay inside the buffer.
    if (genotypes.rows.size() != rows * row_bytes) return invalid("genotype rows truncated");
    m_marker_count = markers;
    m_row.assign(m_ids.size(), no_line);
    for (std::size_t g = 0; g < rows; ++g) {
        const std::string& id = genotypes.line_ids[g];
        const std::uint32_t line = find(id);
        if (line == no_line) return invalid("genotype of a line outside the reference: " + id);
        if (m_genotyped[line] == 0) return invalid("genotype of a line recorded without one: " + id);
        // A filled slot means an earlier row already claimed this line.
        if (m_row[line] != no_line) return invalid("genotype listed twice: " + id);
        // The counts below have slots for dosages 0, 1 and 2 alone, so a row with any other code
        // must not get past this check.
        if (!packed_row_valid({genotypes.rows.data() + g * row_bytes, row_bytes}, markers))
            return invalid("corrupt genotype row: " + id);
        // Each row has claimed a different line by now, so g is below the line count and fits in
        // 32 bits.
        m_row[line] = static_cast<std::uint32_t>(g);
    }
    // Rows stay in the bundle's order, which may differ from the line order; m_row translates.
    // packed_row reads this member and m_marker_count, so both must be set before the counting
    // below.
    m_packed_rows = std::move(genotypes.rows);

    std::vector<std::array<std::uint32_t, 3>> counts(markers, {0, 0, 0});
    std::vector<std::uint8_t> dosages(markers);
    for (std::size_t g = 0; g < rows; ++g) {
        unpack_dosages(packed_row(static_cast<std::uint32_t>(g)), dosages);
        for (std::size_t j = 0; j < markers; ++j) ++counts[j][dosages[j]];
    }
    m_common_dosage.resize(markers);
    for (std::size_t j = 0; j < markers; ++j) {
        // max_element returns the first of equal maxima, so a tie goes to the lower dosage: counts
        // of 4, 4 and 2 give 0. With no rows at all, each marker gets 0.
        m_common_dosage[j] = static_cast<std::uint8_t>(std::max_element(counts[j].begin(), counts[j].end()) -
                                                       counts[j].begin());
    }
    return success();
}

std::uint32_t prediction_model::find(std::string_view id) const noexcept {
    const auto it = m_index.find(id);
    return it == m_index.end() ? no_line : it->second;
}

line_state prediction_model::state(std::uint32_t line) const noexcept {
    // Covers no_line too, since the build keeps the line count below it, so the result of a failed
    // find can be passed straight in.
    if (line >= m_ids.size()) return line_state::unknown;
    return m_genotyped[line] != 0 ? line_state::genotyped : line_state::not_genotyped;
}

// Takes a genotype row number, as stored in m_row, not a line index, and does no range check. The
// span views the model's own storage and must not outlive it.
std::span<const std::uint8_t> prediction_model::packed_row(std::uint32_t row) const noexcept {
    const std::size_t bytes = packed_row_bytes(m_marker_count);
    return {m_packed_rows.data() + row * bytes, bytes};
}

// Lists the markers where two lines differ, in increasing order, with one weighted difference per
// effect vector side by side. Both lines must have a genotype row. There may be at most max_width
// vectors, because their pointers go into a fixed array; progeny_variances splits wider requests
// to respect that.
void prediction_model::dosage_difference(std::span<const effect_vector> vectors, std::uint32_t a,
                                         std::uint32_t b, sparse_markers& out) const {
    const std::span<const std::uint8_t> ra = packed_row(m_row[a]);
    const std::span<const std::uint8_t> rb = packed_row(m_row[b]);
    const std::size_t width = vectors.size();
    std::array<const double*, linkage_kernel::max_width> effects{};
    for (std::size_t c = 0; c < width; ++c) effects[c] = vectors[c].effects.data();

    // Sized once by counting the differing markers, then written without per-marker growth checks: this
    // runs for every pair a prediction or a ranking reports.
    std::size_t count = 0;
    for (std::size_t byte = 0; byte < ra.size(); ++byte) {
        const auto differ = static_cast<unsigned>(ra[byte] ^ rb[byte]);
        // Folds each marker's two bits onto its low bit, so a marker counts once whichever bits
        // differ. Dosages 2 and 1 give 10 ^ 01 = 11, which folds to one set bit. The mask also
        // drops the bit shifted in from the neighbouring marker.
        count += static_cast<std::size_t>(std::popcount((differ | (differ >> 1U)) & 0x55U));
    }
    // One spare slot: each marker of a differing byte is written, and kept only where the parents differ, so
    // no branch depends on the genotypes.
    out.width = width;
    out.index.resize(count + 1);
    out.value.resize((count + 1) * width);
    std::size_t n = 0;
    for (std::size_t byte = 0; byte < ra.size(); ++byte) {
        if (ra[byte] == rb[byte]) continue;  // four markers alike: the usual case between relatives
        // The last byte's unused tail markers are alike in every row and have no effects to read.
        const std::size_t markers = std::min<std::size_t>(4, m_marker_count - byte * 4);
        for (std::size_t k = 0; k < markers; ++k) {
            const int xa = (ra[byte] >> (2 * k)) & 3;
            const int xb = (rb[byte] >> (2 * k)) & 3;
            const std::size_t j = byte * 4 + k;
            out.index[n] = static_cast<std::uint32_t>(j);
            // With an effect of 0.4, dosages 2 and 0 give 0.5 × 0.4 × 2 = 0.4. Swapping the two
            // lines flips the signs, which leaves a quadratic form unchanged.
            for (std::size_t c = 0; c < width; ++c)
                out.value[n * width + c] = 0.5 * effects[c][j] * (xa - xb);
            // An equal marker does not advance n, so the next one overwrites it. Once n reaches
            // count, the byte's remaining markers land in the spare slot, which the resizes below
            // cut off.
            n += xa != xb ? 1 : 0;
        }
    }
    out.index.resize(count);
    out.value.resize(count * width);
}

double prediction_model::progeny_variance(std::size_t t, std::uint32_t a, std::uint32_t b) const {
    double out = 0.0;
    const std::pair<std::uint32_t, std::uint32_t> pair{a, b};
    // One trait and one pair, passed as one-element spans over locals, so a single query follows
    // the same path as a batch.
    progeny_variances({&t, 1}, {&pair, 1}, {&out, 1});
    return out;
}

void prediction_model::progeny_variances(std::span<const std::size_t> traits,
                                         std::span<const std::pair<std::uint32_t, std::uint32_t>> pairs,
                                         std::span<double> out) const {
    std::vector<effect_vector> vectors;
    vectors.reserve(traits.size());
    for (std::size_t t : traits) vectors.push_back(trait_effects(t));
    progeny_variances(vectors, pairs, out);
}

// Needs room in `out` for one value per pair and vector, stored pair by pair: with 3 vectors,
// vector 2 of pair 5 is at 5 × 3 + 2 = 17. The lines of each pair must have genotype rows.
void prediction_model::progeny_variances(std::span<const effect_vector> vectors,
                                         std::span<const std::pair<std::uint32_t, std::uint32_t>> pairs,
                                         std::span<double> out) const {
    const std::size_t width = vectors.size();
    if (width > linkage_kernel::max_width) {
        // The kernel takes a few vectors at a time; each vector's form is the same in any group.
        std::vector<double> part;
        // If max_width were 4, ten vectors would go as 4, 4 and 2. No slice is wider than the
        // limit, so the recursion goes one level deep.
        for (std::size_t first = 0; first < width; first += linkage_kernel::max_width) {
            const std::size_t count = std::min(linkage_kernel::max_width, width - first);
            part.assign(pairs.size() * count, 0.0);
            progeny_variances(vectors.subspan(first, count), pairs, part);
            for (std::size_t k = 0; k < pairs.size(); ++k) {
                // The slice's results are packed `count` to a pair while `out` has `width` to a
                // pair, so they go through `part` and are spread out here.
                for (std::size_t c = 0; c < count; ++c) out[k * width + first + c] = part[k * count + c];
            }
        }
        return;
    }
    // Rounded up so a partial batch is kept: 40 pairs make 3 batches of 16, 16 and 8.
    const std::size_t batches = (pairs.size() + pairs_per_batch - 1) / pairs_per_batch;
    parallel_for(batches, [&](std::size_t batch) {
        const std::size_t first = batch * pairs_per_batch;
        const std::size_t count = std::min(pairs_per_batch, pairs.size() - first);
        std::vector<sparse_markers> differences(count);
        for (std::size_t k = 0; k < count; ++k) {
            dosage_difference(vectors, pairs[first + k].first, pairs[first + k].second, differences[k]);
        }
        // Each batch has its own stretch of `out` and its own differences, so batches can run in
        // parallel without sharing anything they write.
        const std::span<double> part = out.subspan(first * width, count * width);
        m_linkage.quadratic_forms(differences, part);
        for (std::size_t k = 0; k < count; ++k) {
            for (std::size_t c = 0; c < width; ++c) {
                double& v = part[k * width + c];
                // Rounding may leave a form that should be zero slightly negative, hence the
                // floor. The scale is applied here because the differences were built from
                // unscaled effects.
                v = vectors[c].variance_scale * std::max(0.0, v);
            }
        }
    });
}

}  // namespace tandura::engine::model
