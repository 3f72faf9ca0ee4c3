// Engine benchmarks through the real process: start-up to the metadata answer, predict round trip, and
// ranking a 1,000-line pool of the shipped bundle by mean and by usefulness with peak memory, each next to a
// baseline run alike.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bundle/bundle.hpp"
#include "driver/engine_process.hpp"
#include "model/cross_products.hpp"

namespace {

namespace fs = std::filesystem;
using tandura::engine::driver::engine_process;
using json = nlohmann::ordered_json;
using clock_type = std::chrono::steady_clock;
using namespace tandura::engine;

// A steady clock keeps a change of the system time from bending a figure, and the fraction is kept
// because bench_predict turns the result into microseconds.
double ms(clock_type::time_point from) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - from).count();
}

// The unit is that of the samples: milliseconds, except in bench_predict, which feeds in
// microseconds.
struct summary {
    double median;
    double min;
    double p95;
};

// Works on its own copy, so the caller's order stays as it was; the samples must not be empty. The
// median is the element at size / 2, which for an even count is the upper of the two middle ones:
// index 7 of 15 samples, index 1 (the slower run) of 2. The p95 index is 95% of the size rounded
// down and held to the last element: 1900 of 2000, and 14 of 15, which is the maximum.
summary summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v[std::min(v.size() - 1, v.size() * 95 / 100)]};
}

std::string metadata_line(int n) {
    return R"({"protocol_version":"1.0.0","request_id":"b-)" + std::to_string(n) +
           R"(","operation":"metadata"})"
           "\n";
}

// Reads one memory figure of a live process from the kernel's status text. Returns -1 when the
// field or the whole file is absent, so it has to be called before the process is gone.
long status_kb(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        // The colon makes the whole field name match and not just a prefix; stol then skips the
        // blanks before the number and stops at the unit after it.
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// Turns a missing answer into an exception, so a silent process ends the benchmark after at most a
// minute's wait and its time never enters the samples.
std::string expect_line(engine_process& p) {
    auto line = p.read_line(std::chrono::seconds(60));
    if (!line) throw std::runtime_error("no answer");
    return *line;
}

// Start-up of the installed engine (it finds the shipped bundle beside itself) until its metadata answer.
void bench_startup(const std::string& engine) {
    std::vector<double> engine_ms;
    std::vector<double> cat_ms;
    // Engine and cat take turns inside one loop, so a change in the machine's load falls on both
    // sets of samples.
    for (int i = 0; i < 15; ++i) {
        // The clock starts before the process object is built, because the spawn is part of what
        // is measured.
        auto start = clock_type::now();
        {
            engine_process p(engine, "");
            p.send(metadata_line(i));
            const json answer = json::parse(expect_line(p));
            if (!answer.at("ok").get<bool>())
                throw std::runtime_error("engine refused its bundle: " + answer.dump());
            // Taken before wait_exit, so shutting down is not counted; parsing the metadata answer
            // is.
            engine_ms.push_back(ms(start));
            p.wait_exit();
        }
        start = clock_type::now();
        {
            // cat sends the request line straight back, which gives the cost of a spawn and one
            // pipe round trip with no engine work in it.
            engine_process p("/bin/cat", "");
            p.send(metadata_line(i));
            expect_line(p);
            cat_ms.push_back(ms(start));
            p.wait_exit();
        }
    }
    const summary e = summarise(engine_ms);
    const summary c = summarise(cat_ms);
    std::printf(
        "start-up to metadata answer: median %.1f ms, min %.1f ms (target < 100 ms); "
        "baseline spawn+echo of /bin/cat: median %.2f ms; ratio %.1fx\n",
        e.median, e.min, c.median, e.median / c.median);
}

// Two lines eligible for every trait, from the metadata.
std::pair<std::string, std::string> eligible_pair(const json& metadata) {
    // Starts from the GY list and strikes out the ids that each further trait lacks. What remains
    // keeps the GY order, so the same metadata gives the same pair on every run.
    std::vector<std::string> common =
        metadata["traits"]["GY"]["training_parent_ids"].get<std::vector<std::string>>();
    for (const char* t : {"DTF", "NO", "LB"}) {
        const auto ids = metadata["traits"][t]["training_parent_ids"].get<std::vector<std::string>>();
        const std::set<std::string> keep(ids.begin(), ids.end());
        std::erase_if(common, [&](const std::string& id) { return !keep.contains(id); });
    }
    if (common.size() < 2) throw std::runtime_error("fewer than two lines eligible for every trait");
    return {common[0], common[1]};
}

void bench_predict(const std::string& engine) {
    engine_process p(engine, "");
    p.send(metadata_line(0));
    // Waiting for this answer keeps start-up out of the predict times, and the metadata supplies
    // the two parents.
    const json metadata = json::parse(expect_line(p)).at("result");
    const auto [a, b] = eligible_pair(metadata);
    const std::string line = json{{"protocol_version", "1.0.0"},
                                  {"request_id", "p"},
                                  {"operation", "predict"},
                                  {"parent_a", a},
                                  {"parent_b", b}}
                                 .dump() +
                             "\n";
    std::vector<double> engine_us;
    // Strictly one request at a time: the next line is sent only after the last answer was read,
    // so this is latency and not throughput.
    for (int i = 0; i < 2000; ++i) {
        const auto start = clock_type::now();
        p.send(line);
        const std::string answer = expect_line(p);
        engine_us.push_back(ms(start) * 1000.0);
        // Only the first answer is checked, after its time is taken. The search is for compact
        // JSON, with no blank after the colon.
        if (i == 0 && answer.find("\"ok\":true") == std::string::npos)
            throw std::runtime_error("predict failed: " + answer);
    }
    // The same line goes through cat, so the ratio compares equal request bytes. A slow first echo
    // while cat is still starting hardly moves a median of 2000.
    engine_process echo("/bin/cat", "");
    std::vector<double> cat_us;
    for (int i = 0; i < 2000; ++i) {
        const auto start = clock_type::now();
        echo.send(line);
        expect_line(echo);
        cat_us.push_back(ms(start) * 1000.0);
    }
    const summary e = summarise(engine_us);
    const summary c = summarise(cat_us);
    std::printf(
        "predict round trip: median %.0f us, p95 %.0f us (target < 1 ms); baseline echo through /bin/cat: "
        "median %.0f us; ratio %.2fx\n",
        e.median, e.p95, c.median, e.median / c.median);
}

// The inputs of the Python reference, from the shipped bundle: breeding values, scales, eligibility,
// registry.
json reference_model(const model::prediction_model& m, const std::filesystem::path& bundle_dir) {
    json out;
    const json metadata = json::parse(std::ifstream(bundle_dir / "metadata.json"));
    for (model::trait t : model::all_traits) {
        const std::string code(model::info(t).code);
        // An explicit object, so a trait without an eligible line is written as {} and not as
        // null.
        json values = json::object();
        for (std::uint32_t i = 0; i < m.line_count(); ++i) {
            if ((m.eligible_traits(i) & model::prediction_model::bit(t)) != 0)
                values[m.id(i)] = m.breeding_value(t, i);
        }
        out["breeding_values"][code] = std::move(values);
        out["scale"][code] = {m.scale(t).mean, m.scale(t).sd};
        out["eligible"][code] = metadata["traits"][code]["training_parent_ids"];
    }
    // Must be an array before the first push_back: it makes each two-string list a nested pair,
    // and a model without recorded crosses still gives [].
    out["recorded"] = json::array();
    for (std::uint32_t a = 0; a < m.line_count(); ++a) {
        // Starting at a + 1 visits each unordered pair once and leaves out a line crossed with
        // itself.
        for (std::uint32_t b = a + 1; b < m.line_count(); ++b) {
            // Only pairs of eligible lines matter to the reference.
            if (m.eligible_traits(a) != 0 && m.eligible_traits(b) != 0 && m.is_historical(a, b))
                out["recorded"].push_back({m.id(a), m.id(b)});
        }
    }
    return out;
}

// Runs the reference script as a child with its standard output sent to output_file, and returns
// the wall time from fork to exit in milliseconds. That includes starting the interpreter and
// reading both input files.
double run_python(const std::string& script, const std::string& model_file, const std::string& request_file,
                  const std::string& output_file) {
    std::fflush(nullptr);  // the child must not write our buffered figures a second time
    const auto start = clock_type::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Done in the child only, so the parent goes on printing to its own standard output. Mode
        // "w" empties the file, so a second run replaces the first one's output.
        std::freopen(output_file.c_str(), "w", stdout);
        ::execl("/usr/bin/python3", "python3", script.c_str(), model_file.c_str(), request_file.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The exit code has a meaning only after a normal exit, hence the order of the two tests. A
    // failed exec arrives here as code 127.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the Python reference failed");
    return ms(start);
}

struct timed_answers {
    summary figures;
    json first;
};

// Sends the same line `runs` times over an engine that is already up and keeps the first answer's
// result for comparison. `runs` must be at least 1, or there is neither a sample nor a result.
timed_answers time_requests(engine_process& p, const std::string& line, int runs) {
    std::vector<double> times;
    json first;
    for (int i = 0; i < runs; ++i) {
        const auto start = clock_type::now();
        p.send(line);
        const std::string answer = expect_line(p);
        // Parsing and checking come after this point, so the times cover sending the line and
        // reading the answer only.
        times.push_back(ms(start));
        if (i == 0) {
            first = json::parse(answer);
            if (!first.at("ok").get<bool>()) throw std::runtime_error("rank failed: " + answer);
        }
    }
    return {summarise(times), first.at("result")};
}

// Compares the eligible count, the list length and the parents at each rank, order included.
// Scores are left out, so a difference in their last digits does not count as another ranking.
bool same_ranking(const json& a, const json& b) {
    if (a.at("eligible_candidate_count") != b.at("eligible_candidate_count")) return false;
    if (a.at("candidates").size() != b.at("candidates").size()) return false;
    for (std::size_t k = 0; k < a.at("candidates").size(); ++k) {
        if (a["candidates"][k]["parent_ids"] != b["candidates"][k]["parent_ids"]) return false;
    }
    return true;
}

// Ranking a 1,000-line pool of the shipped (simulated) bundle: every genotyped line, 499,500 pairs, four
// traits.
void bench_rank(const std::string& engine, const std::filesystem::path& bundle_dir,
                const std::string& reference_script) {
    auto loaded = bundle::load_bundle(bundle_dir);
    if (!loaded) throw std::runtime_error(loaded.failure().message);
    // A reference into `loaded`, which therefore has to stay alive until reference_model has run.
    const model::prediction_model& m = loaded.value().model;
    const json metadata = json::parse(std::ifstream(bundle_dir / "metadata.json"));
    std::vector<std::string> pool =
        metadata["traits"]["GY"]["training_parent_ids"].get<std::vector<std::string>>();
    if (pool.size() < 1000)
        throw std::runtime_error("the shipped bundle has fewer than 1,000 genotyped lines");
    // Cut to exactly 1,000 so that the printed pair count holds: 1000 * 999 / 2 = 499,500.
    pool.resize(1000);

    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tandura-engine-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    const fs::path dir = pattern;
    const json head{{"protocol_version", "1.0.0"}, {"request_id", "rank-1"}, {"operation", "rank"}};
    const json rest{
        {"objectives", {{"GY", "maximize"}, {"DTF", "minimize"}, {"NO", "minimize"}, {"LB", "minimize"}}},
        {"weights", {{"GY", 2}, {"DTF", 1}, {"NO", 0.5}, {"LB", 1}}},
        {"limit", 500}};
    // Merges the parts in order, a later part replacing an equal key of an earlier one. All
    // requests share head and rest, so they differ only in the source of the pairs and in the
    // extra options.
    const auto request = [&](const json& source, const json& options) {
        json r = head;
        for (const auto& [k, v] : source.items()) r[k] = v;
        for (const auto& [k, v] : rest.items()) r[k] = v;
        for (const auto& [k, v] : options.items()) r[k] = v;
        return r.dump() + "\n";
    };
    // Spells out the pairs that the pool implies, in pool order, so both forms of the request ask
    // for the same ranking and their results can be compared.
    json expanded = json::array();
    for (std::size_t a = 0; a < pool.size(); ++a) {
        for (std::size_t c = a + 1; c < pool.size(); ++c) expanded.push_back({pool[a], pool[c]});
    }
    const std::string pool_mean = request({{"pool", pool}}, json::object());
    const std::string list_mean = request({{"candidates", expanded}}, json::object());
    const std::string pool_useful = request({{"pool", pool}}, {{"criterion", "usefulness"}});
    const std::string pool_capped =
        request({{"pool", pool}}, {{"criterion", "usefulness"}, {"max_uses_per_parent", 2}});
    // The temporary streams close at the end of each statement, so both files are complete before
    // Python opens them.
    std::ofstream(dir / "request.json") << pool_mean;
    std::ofstream(dir / "model.json") << reference_model(m, bundle_dir).dump();

    engine_process p(engine, bundle_dir.string());
    p.send(metadata_line(0));
    expect_line(p);
    // Read after the metadata answer and before the first ranking, as the level to compare the
    // peaks with.
    const long resting_kb = status_kb(p.pid(), "VmRSS");
    const timed_answers by_pool = time_requests(p, pool_mean, 7);
    const timed_answers by_list = time_requests(p, list_mean, 3);
    // VmHWM is the highest resident size since the process began and does not fall again. The mean
    // rankings therefore have to run, and be read, before the usefulness ones; the other way round
    // this figure would include both.
    const long mean_peak_kb = status_kb(p.pid(), "VmHWM");
    const timed_answers useful = time_requests(p, pool_useful, 3);
    const timed_answers capped = time_requests(p, pool_capped, 3);
    const long peak_kb = status_kb(p.pid(), "VmHWM");
    // Comes after the last memory reading, which needs the live process, and before the Python
    // runs, so that the two do not compete for the machine.
    p.wait_exit();

    std::vector<double> python_ms;
    python_ms.reserve(2);
    for (int i = 0; i < 2; ++i) {
        python_ms.push_back(run_python(reference_script, (dir / "model.json").string(),
                                       (dir / "request.json").string(),
                                       (dir / "reference-out.json").string()));
    }
    const json reference = json::parse(std::ifstream(dir / "reference-out.json"));
    std::error_code ec;
    // The error code form does not throw, so a failed clean-up cannot cost the figures that
    // follow.
    fs::remove_all(dir, ec);

    const summary py = summarise(python_ms);
    // "Same answer" compares the two complete results, not just the order of the pairs.
    std::printf(
        "rank of a 1,000-line pool by mean (499,500 pairs, %zu eligible, four traits, top 500), sent as the "
        "pool: "
        "median %.0f ms, min %.0f ms (target < 300 ms); sent as the %.1f MB pair list: median %.0f ms; same "
        "answer: %s\n",
        by_pool.first.at("eligible_candidate_count").get<std::size_t>(), by_pool.figures.median,
        by_pool.figures.min, static_cast<double>(list_mean.size()) / 1e6, by_list.figures.median,
        by_pool.first == by_list.first ? "yes" : "NO");
    // Python was given the mean request only, so its time and its ranking are set against the mean
    // ranking by pool.
    std::printf(
        "  baseline /usr/bin/python3 json + sorted reference: median %.0f ms; engine %.1fx faster; same "
        "ranking: "
        "%s\n",
        py.median, py.median / by_pool.figures.median, same_ranking(by_pool.first, reference) ? "yes" : "NO");
    std::printf(
        "rank of the same pool by usefulness (best 10%% of progeny): median %.0f ms, min %.0f ms (target < 5 "
        "s); "
        "with each parent at most twice: median %.0f ms; %.1fx the mean ranking\n",
        useful.figures.median, useful.figures.min, capped.figures.median,
        useful.figures.median / by_pool.figures.median);
    std::printf(
        "  peak RSS %.0f MB by mean, %.0f MB with usefulness (resting %.0f MB); product instruction set: "
        "%s\n",
        static_cast<double>(mean_peak_kb) / 1024.0, static_cast<double>(peak_kb) / 1024.0,
        static_cast<double>(resting_kb) / 1024.0,
        model::best_instruction_set() == model::instruction_set::avx512 ? "AVX-512"
        : model::best_instruction_set() == model::instruction_set::avx2 ? "AVX2"
                                                                        : "baseline");
}

}  // namespace

int main() {
    // An exception from a benchmark skips the ones after it and gives exit status 1; figures
    // already printed stay. A "NO" in a comparison is only printed and leaves the status at 0.
    try {
        std::printf("engine benchmarks (%s)\n", TANDURA_BENCH_ENGINE);
        bench_startup(TANDURA_BENCH_ENGINE);
        bench_predict(TANDURA_BENCH_ENGINE);
        bench_rank(TANDURA_BENCH_ENGINE, TANDURA_BENCH_BUNDLE, TANDURA_BENCH_RANK_REFERENCE);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "engine_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
