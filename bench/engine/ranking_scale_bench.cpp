// Ranking and crossing plans at scale on two processors, through the real engine process: the sample's 1,000
// lines by the usefulness of the four-trait index, and a 5,000-line pool by usefulness under parent caps
// (against the same pool uncapped); a plan of 100 crosses with its frontier on each. No bundle of 5,000
// genotyped lines ships, so one is made from the sample's: each new line a recombinant of two sample lines
// along the map, its breeding values from the sample's marker effects.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bundle/bundle.hpp"
#include "driver/engine_process.hpp"
#include "model/genotype_packing.hpp"

namespace {

namespace fs = std::filesystem;
using tandura::engine::driver::engine_process;
using json = nlohmann::ordered_json;
using clock_type = std::chrono::steady_clock;
using namespace tandura::engine;

// Times rank and plan requests against a running engine process and prints the medians beside
// their targets, which are shown but not enforced. main narrows the processors first, then runs
// two benches; both build their requests with rank_line, pass them through time_answer and take
// the printed figures from the last JSON result. The large bench also makes its own data: it
// decodes the sample, recombines its lines in memory, writes them out as a bundle and starts an
// engine on that. Failures travel as exceptions to main, which prints them and exits with 1.
constexpr std::size_t large_pool = 5000;

// Milliseconds since `from`, with their fraction; the steady clock keeps a change of the system
// time out of the result.
double ms(clock_type::time_point from) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - from).count();
}

// This process and the engines it starts run on two processors, the first two it may use; false when it
// has fewer.
bool keep_to_two_processors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
    cpu_set_t two;
    CPU_ZERO(&two);
    int kept = 0;
    // With processors 3, 5 and 8 allowed, this picks 3 and 5 and stops. With a single one allowed,
    // `kept` ends at 1, the return below skips sched_setaffinity and the mask stays as it was.
    for (int cpu = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &two);
            ++kept;
        }
    }
    // Pid 0 is the calling thread, and child processes inherit its mask, so this has to run before
    // an engine is started.
    return kept == 2 && ::sched_setaffinity(0, sizeof two, &two) == 0;
}

bundle::contents read_contents(const fs::path& dir) {
    std::vector<std::string> bytes;
    // `files` holds views into these strings. Without the reserve, a growing vector would move the
    // strings, and a short one keeps its characters inside the string object, so its view would
    // dangle.
    bytes.reserve(bundle::content_files.size());
    std::vector<std::pair<std::string, std::string_view>> files;
    for (std::string_view name : bundle::content_files) {
        // A file that cannot be opened reads as empty bytes here; what to make of them is left to
        // decode, whose failure becomes the exception below.
        std::ifstream in(dir / name, std::ios::binary);
        bytes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        files.emplace_back(std::string(name), bytes.back());
    }
    auto decoded = bundle::decode(files);
    if (!decoded) throw std::runtime_error(decoded.failure().message);
    return std::move(decoded).value();
}

// One meiosis between two lines: Haldane crossovers along each chromosome, a random strand at its start.
void recombine(const std::vector<std::uint8_t>& first, const std::vector<std::uint8_t>& second,
               const model::marker_map& map, std::mt19937_64& random, std::vector<std::uint8_t>& out) {
    // Both parents and the map's arrays must be at least as long as `out`, with markers grouped by
    // chromosome and positions rising within one.
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    bool from_first = true;
    for (std::size_t j = 0; j < out.size(); ++j) {
        // A new chromosome draws its strand afresh at one half, whatever the last one ended on; a
        // distance taken across the boundary would be meaningless.
        if (j == 0 || map.chromosomes[j] != map.chromosomes[j - 1]) {
            from_first = uniform(random) < 0.5;
        } else {
            const double morgans = (map.positions_cm[j] - map.positions_cm[j - 1]) / 100.0;
            // Haldane's function gives the chance of an odd number of crossovers between
            // neighbouring markers. At 10 cM, 0.1 morgans, it is 0.5 * (1 - exp(-0.2)), about
            // 0.09; at distance 0 it is 0, and far apart it nears 0.5.
            if (uniform(random) < 0.5 * (1.0 - std::exp(-2.0 * morgans))) from_first = !from_first;
        }
        out[j] = from_first ? first[j] : second[j];
    }
}

double breeding_value(const model::trait_model& m, const std::vector<std::uint8_t>& dosages,
                      const std::vector<double>& mean_dosage) {
    // Starts from the trait's mean, so a line whose dosages all equal the sample means gets
    // exactly that mean. An effect of 0.5 at a marker with dosage 2 and sample mean 1.2 adds 0.4.
    double v = m.mean;
    for (std::size_t j = 0; j < dosages.size(); ++j) v += m.marker_effects[j] * (dosages[j] - mean_dosage[j]);
    return v;
}

// `count` lines S0001..., each recombined from two random sample lines, with breeding values centred as
// the sample's and moved by its marker effects.
bundle::contents recombinant_pool(const bundle::contents& sample, std::size_t count) {
    const std::size_t markers = sample.genotypes.marker_count;
    const std::size_t rows = sample.genotypes.line_ids.size();
    const std::size_t row_bytes = model::packed_row_bytes(markers);
    std::vector<std::vector<std::uint8_t>> parents(rows, std::vector<std::uint8_t>(markers));
    std::vector<double> mean_dosage(markers, 0.0);
    for (std::size_t g = 0; g < rows; ++g) {
        model::unpack_dosages({sample.genotypes.rows.data() + g * row_bytes, row_bytes}, parents[g]);
        // Adds up the mean one share at a time: dosages 0, 2, 2, 0 over four lines give 0 + 0.5 +
        // 0.5 + 0 = 1. The cast matters, since dividing as integers would drop the fractions.
        for (std::size_t j = 0; j < markers; ++j) mean_dosage[j] += parents[g][j] / static_cast<double>(rows);
    }

    bundle::contents out;
    out.metadata = sample.metadata;
    out.traits = sample.traits;
    out.map = sample.map;
    // The marker effects are carried over unchanged; the copied breeding values belong to the
    // sample's lines and are replaced below.
    out.models = sample.models;
    out.genotypes.marker_count = markers;
    out.genotypes.rows.resize(count * row_bytes);
    // Sizes the values to the new line count for every trait. A trait without a model keeps these
    // zeros, as the loop below skips it.
    for (model::trait_model& m : out.models) m.breeding_values.assign(count, 0.0);
    // The fixed seed repeats the same draws from run to run, so timings are taken on the same
    // pool.
    std::mt19937_64 random(5000);
    // The bounds are inclusive, and the sample must have at least one line, or rows - 1 would wrap
    // round.
    std::uniform_int_distribution<std::size_t> pick(0, rows - 1);
    std::vector<std::uint8_t> dosages(markers);
    json ids = json::array();
    for (std::size_t i = 0; i < count; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "S%04zu", i + 1);
        out.lines.push_back({id, true});
        out.genotypes.line_ids.emplace_back(id);
        ids.push_back(id);
        // The two draws are independent, so a and b may be the same line; the new line is then an
        // exact copy of it.
        const std::size_t a = pick(random);
        const std::size_t b = pick(random);
        recombine(parents[a], parents[b], sample.map, random, dosages);
        // Row i starts at i * row_bytes in the one buffer sized above, in the same order as
        // `lines`, `line_ids` and each model's breeding values.
        model::pack_dosages(dosages, {out.genotypes.rows.data() + i * row_bytes, row_bytes});
        for (model::trait_model& m : out.models) {
            if (m.has_model) m.breeding_values[i] = breeding_value(m, dosages, mean_dosage);
        }
    }
    for (std::size_t t = 0; t < out.models.size(); ++t) {
        // The copied metadata still names the sample's lines here, so the new ids replace them.
        // Models and traits are matched by index.
        if (out.models[t].has_model) out.metadata["traits"][out.traits[t].code]["training_parent_ids"] = ids;
    }
    return out;
}

// One request as a line of JSON. The defaults describe the four-trait index, and the newline ends
// the request.
std::string rank_line(const std::vector<std::string>& pool, const json& options) {
    json r{{"protocol_version", "1.0.0"},
           {"request_id", "rank"},
           {"operation", "rank"},
           {"pool", pool},
           {"objectives", {{"GY", "maximize"}, {"DTF", "minimize"}, {"NO", "minimize"}, {"LB", "minimize"}}},
           {"weights", {{"GY", 2}, {"DTF", 1}, {"NO", 0.5}, {"LB", 1}}},
           {"limit", 500}};
    // Options come last so that they win: a key already present, such as `limit`, is replaced, and
    // a new one, such as `criterion`, is added.
    for (const auto& [k, v] : options.items()) r[k] = v;
    return r.dump() + "\n";
}

struct timed {
    double median_ms;
    std::size_t rows;
};

// The median time of `runs` answers to one request line, and the last answer's result.
std::pair<double, json> time_answer(engine_process& p, const std::string& line, int runs) {
    // `runs` must be at least 1, as the median is read from this vector without a check for empty.
    std::vector<double> times;
    json result;
    for (int i = 0; i < runs; ++i) {
        const auto start = clock_type::now();
        p.send(line);
        const auto answer = p.read_line(std::chrono::minutes(10));
        // The clock covers the send, the engine's work and the reading of the whole line; it stops
        // before the JSON is parsed, so parsing here does not count.
        times.push_back(ms(start));
        if (!answer) throw std::runtime_error("no answer");
        json parsed = json::parse(*answer);
        // A refused request would be quick and spoil the median, so it ends the bench with the
        // first 300 characters of the answer.
        if (!parsed.at("ok").get<bool>())
            throw std::runtime_error("request failed: " + answer->substr(0, 300));
        result = std::move(parsed.at("result"));
    }
    // For the odd run counts used here this is the true middle: index 1 of 3, index 3 of 7. One
    // slow answer, such as a cold first one, does not set the result.
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], std::move(result)};
}

timed time_rank(engine_process& p, const std::string& line, int runs) {
    const auto [median, result] = time_answer(p, line, runs);
    // The row count shows whether a parent cap left the list short of the limit of 500.
    return {median, result.at("candidates").size()};
}

// A plan of 100 crosses, each parent at most three times, by the four-trait index's usefulness, with a
// frontier of 10 plans; prints its time and its figures.
void time_plan(engine_process& p, const std::vector<std::string>& pool, const char* what, double target_s) {
    // Starts from the rank request to keep the same pool, objectives and weights, then turns it
    // into a plan. `limit` belongs to the ranked list and is dropped.
    json r = json::parse(rank_line(pool, {{"criterion", "usefulness"}}));
    r.erase("limit");
    r["operation"] = "plan";
    r["crosses"] = 100;
    // 100 crosses have 200 parent places, so with three uses at most a plan needs at least 67
    // distinct parents.
    r["max_uses_per_parent"] = 3;
    r["frontier_points"] = 10;
    const auto [median, result] = time_answer(p, r.dump() + "\n", 3);
    const json& plan = result.at("plan");
    const json& frontier = result.at("frontier");
    // The first figures come from `plan`, the diversity-first ones from the frontier's last point,
    // so the frontier must not be empty. `gap` is a fraction and is printed times 100: 0.012 shows
    // as 1.20%.
    std::printf(
        "plan of %s, N = 100, at most 3 uses, frontier of %zu, 2 processors: median %.0f ms (target < %.0f "
        "s)\n  gain only: gain %.4f, coancestry %.4f, %d parents, bound %.4f, gap %.2f%%; diversity first: "
        "gain %.4f, coancestry %.4f, %d parents, gap %.1f%%\n",
        what, frontier.size(), median, target_s, plan.at("gain").get<double>(),
        plan.at("coancestry").get<double>(), plan.at("distinct_parents").get<int>(),
        plan.at("bound").get<double>(), 100.0 * plan.at("gap").get<double>(),
        frontier.back().at("gain").get<double>(), frontier.back().at("coancestry").get<double>(),
        frontier.back().at("distinct_parents").get<int>(), 100.0 * frontier.back().at("gap").get<double>());
}

void bench_large_pool(const std::string& engine, const fs::path& sample_dir) {
    const bundle::contents pool_bundle = recombinant_pool(read_contents(sample_dir), large_pool);
    // A writable array, because mkdtemp puts the name it made in place of the X's; the clean-up
    // below uses that same array.
    char pattern[] = "/tmp/tandura-scale-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    const fs::path dir = fs::path(pattern) / "bundle";
    if (tandura::status written = bundle::write_bundle(dir, pool_bundle); !written)
        throw std::runtime_error(written.failure().message);
    std::vector<std::string> pool;
    for (const auto& line : pool_bundle.lines) pool.push_back(line.id);

    {
        // The inner block ends this object's life before the directory its engine was started on
        // is removed.
        engine_process p(engine, dir.string());
        const timed mean = time_rank(p, rank_line(pool, json::object()), 3);
        const timed useful = time_rank(p, rank_line(pool, {{"criterion", "usefulness"}}), 3);
        const timed cap2 =
            time_rank(p, rank_line(pool, {{"criterion", "usefulness"}, {"max_uses_per_parent", 2}}), 3);
        const timed cap1 =
            time_rank(p, rank_line(pool, {{"criterion", "usefulness"}, {"max_uses_per_parent", 1}}), 3);
        // The cap of 1 is also timed by mean, so the cost of capping can be told from the cost of
        // usefulness.
        const timed mean_cap1 = time_rank(p, rank_line(pool, {{"max_uses_per_parent", 1}}), 3);
        time_plan(p, pool, "a 5,000-line pool", 20);
        p.close_input();
        p.wait_exit(std::chrono::minutes(1));
        std::printf(
            "rank of a 5,000-line pool (12,497,500 pairs, four traits, top 500; lines recombined from the "
            "sample's), 2 processors:\n"
            "  by usefulness, each parent at most twice: median %.0f ms (target < 6 s), %zu rows; "
            "at most once: %.0f ms, %zu rows\n"
            "  baseline the same pool uncapped: by usefulness %.0f ms, by mean %.0f ms; the cap of 2 costs "
            "%.2fx the uncapped usefulness rank; by mean with a cap of 1: %.0f ms (%.1fx the uncapped)\n",
            cap2.median_ms, cap2.rows, cap1.median_ms, cap1.rows, useful.median_ms, mean.median_ms,
            cap2.median_ms / useful.median_ms, mean_cap1.median_ms, mean_cap1.median_ms / mean.median_ms);
    }
    // With an error code, a failed clean-up does not throw and the measured figures stand.
    std::error_code ec;
    fs::remove_all(pattern, ec);
}

// The shipped bundle's 1,000 genotyped lines by the usefulness of the four-trait index (one pool-wide
// product), against the same pool by mean and by one trait's usefulness (also one product).
void bench_index(const std::string& engine, const fs::path& sample_dir) {
    // The ids are all this bench needs, so it reads the metadata alone and leaves the bundle
    // undecoded.
    const json metadata = json::parse(std::ifstream(sample_dir / "metadata.json"));
    std::vector<std::string> pool =
        metadata["traits"]["GY"]["training_parent_ids"].get<std::vector<std::string>>();
    if (pool.size() < 1000)
        throw std::runtime_error("the shipped bundle has fewer than 1,000 genotyped lines");
    // Cut to exactly 1,000 so that the pair count printed below holds: 1,000 * 999 / 2 = 499,500.
    pool.resize(1000);
    engine_process p(engine, sample_dir.string());
    const timed index = time_rank(p, rank_line(pool, {{"criterion", "usefulness"}}), 7);
    const timed mean = time_rank(p, rank_line(pool, json::object()), 7);
    json one_trait = json::parse(rank_line(pool, {{"criterion", "usefulness"}}));
    // Assigning replaces the whole object, so GY is the one objective left; the weights are
    // emptied too, or they would still name the dropped traits.
    one_trait["objectives"] = {{"GY", "maximize"}};
    one_trait["weights"] = json::object();
    const timed single = time_rank(p, one_trait.dump() + "\n", 7);
    time_plan(p, pool, "the sample's 1,000 genotyped lines", 2);
    p.close_input();
    p.wait_exit(std::chrono::minutes(1));
    std::printf(
        "rank of the sample's 1,000 genotyped lines (499,500 pairs, top 500), 2 processors: by the "
        "usefulness "
        "of the four-trait index median %.0f ms (target < 300 ms); baseline by mean %.0f ms (index %.1fx), "
        "by "
        "GY's usefulness alone %.0f ms\n",
        index.median_ms, mean.median_ms, index.median_ms / mean.median_ms, single.median_ms);
}

}  // namespace

int main() {
    try {
        if (!keep_to_two_processors())
            std::printf("(fewer than two processors available: running on what there is)\n");
        std::printf("engine ranking at scale (%s)\n", TANDURA_BENCH_ENGINE);
        bench_index(TANDURA_BENCH_ENGINE, TANDURA_BENCH_BUNDLE);
        bench_large_pool(TANDURA_BENCH_ENGINE, TANDURA_BENCH_BUNDLE);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ranking_scale_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
