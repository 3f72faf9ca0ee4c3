// Engine benchmarks through the real process: start-up to the metadata answer, predict round trip, and
// ranking a 1,000-line pool (499,500 pairs in one ~12 MB line) with peak memory, each next to a baseline run
// alike.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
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

double ms(clock_type::time_point from) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - from).count();
}

struct summary {
    double median;
    double min;
    double p95;
};

summary summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v[std::min(v.size() - 1, v.size() * 95 / 100)]};
}

std::string metadata_line(int n) {
    return R"({"protocol_version":"1.0.0","request_id":"b-)" + std::to_string(n) +
           R"(","operation":"metadata"})"
           "\n";
}

long status_kb(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

std::string expect_line(engine_process& p) {
    auto line = p.read_line(std::chrono::seconds(60));
    if (!line) throw std::runtime_error("no answer");
    return *line;
}

// Start-up of the installed engine (it finds the shipped bundle beside itself) until its metadata answer.
void bench_startup(const std::string& engine) {
    std::vector<double> engine_ms;
    std::vector<double> cat_ms;
    for (int i = 0; i < 15; ++i) {
        auto start = clock_type::now();
        {
            engine_process p(engine, "");
            p.send(metadata_line(i));
            const json answer = json::parse(expect_line(p));
            if (!answer.at("ok").get<bool>())
                throw std::runtime_error("engine refused its bundle: " + answer.dump());
            engine_ms.push_back(ms(start));
            p.wait_exit();
        }
        start = clock_type::now();
        {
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
    std::vector<std::string> common =
        metadata["traits"]["GY"]["training_parent_ids"].get<std::vector<std::string>>();
    for (const char* t : {"DTF", "NO", "LB"}) {
        const auto ids = metadata["traits"][t]["training_parent_ids"].get<std::vector<std::string>>();
        const std::set<std::string> keep(ids.begin(), ids.end());
        std::erase_if(common, [&](const std::string& id) { return keep.count(id) == 0; });
    }
    if (common.size() < 2) throw std::runtime_error("fewer than two lines eligible for every trait");
    return {common[0], common[1]};
}

void bench_predict(const std::string& engine) {
    engine_process p(engine, "");
    p.send(metadata_line(0));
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
    for (int i = 0; i < 2000; ++i) {
        const auto start = clock_type::now();
        p.send(line);
        const std::string answer = expect_line(p);
        engine_us.push_back(ms(start) * 1000.0);
        if (i == 0 && answer.find("\"ok\":true") == std::string::npos)
            throw std::runtime_error("predict failed: " + answer);
    }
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

// A bench-only bundle: 1,200 genotyped lines, all training parents of GY, DTF and NO, the first 1,000 also of
// LB; 3,000 recorded pairs among the first 1,000; random marker effects.
bundle::contents bench_bundle(std::size_t markers) {
    std::mt19937_64 random(42);
    std::normal_distribution<double> normal(0.0, 1.0);
    bundle::contents b;
    std::vector<std::string> ids;
    for (int i = 1; i <= 1200; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "GID_%05d", i);
        ids.emplace_back(id);
        b.lines.push_back({id, true});
    }
    b.genotypes.marker_count = markers;
    b.genotypes.line_ids = ids;
    const std::size_t row_bytes = model::packed_row_bytes(markers);
    b.genotypes.rows.resize(ids.size() * row_bytes);
    std::vector<std::uint8_t> row(markers);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        for (auto& d : row) d = static_cast<std::uint8_t>(random() % 3);
        model::pack_dosages(row, {b.genotypes.rows.data() + i * row_bytes, row_bytes});
    }
    const std::array<double, 4> intercept{8500.0, 97.0, 6.0, 4.0};
    const std::array<double, 4> scale{8.0, 0.03, 0.01, 0.01};
    json traits = json::object();
    for (model::trait t : model::all_traits) {
        auto& m = b.models[model::index_of(t)];
        m.intercept = intercept[model::index_of(t)];
        m.lambda = 1.0;
        m.centring.assign(markers, 1.0);
        m.effects.resize(markers);
        for (double& e : m.effects) e = scale[model::index_of(t)] * normal(random);
        const std::size_t count = t == model::trait::lb ? 1000 : 1200;
        traits[std::string(model::info(t).code)] = {
            {"training_parent_ids",
             std::vector<std::string>(ids.begin(), ids.begin() + static_cast<long>(count))}};
    }
    std::set<std::pair<std::string, std::string>> recorded;
    while (recorded.size() < 3000) {
        const std::size_t x = random() % 1000;
        const std::size_t y = random() % 1000;
        if (x != y) recorded.emplace(std::minmax(ids[x], ids[y]));
    }
    b.historical_pairs.assign(recorded.begin(), recorded.end());
    b.metadata = {{"bundle_version", bundle_version},
                  {"artifact_version", artifact_version},
                  {"data_notice", "benchmark-only bundle of random numbers"},
                  {"traits", traits}};
    return b;
}

// The inputs of the Python reference: per-line genomic values as the engine computes them.
json reference_model(const bundle::contents& b) {
    model::model_inputs inputs{b.lines, b.genotypes, b.models, {}, b.historical_pairs};
    for (model::trait t : model::all_traits) {
        inputs.training_parents[model::index_of(t)] =
            b.metadata["traits"][std::string(model::info(t).code)]["training_parent_ids"]
                .get<std::vector<std::string>>();
    }
    auto built = model::prediction_model::build(std::move(inputs));
    if (!built) throw std::runtime_error(built.failure().message);
    const model::prediction_model& m = built.value();
    json out;
    for (model::trait t : model::all_traits) {
        const std::string code(model::info(t).code);
        out["intercepts"][code] = m.intercept(t);
        json values = json::object();
        for (std::uint32_t i = 0; i < m.line_count(); ++i) {
            if ((m.eligible_traits(i) & model::prediction_model::bit(t)) != 0)
                values[m.id(i)] = m.genomic_value(t, i);
        }
        out["values"][code] = std::move(values);
        out["eligible"][code] = b.metadata["traits"][code]["training_parent_ids"];
    }
    out["recorded"] = b.historical_pairs;
    return out;
}

double run_python(const std::string& script, const std::string& model_file, const std::string& request_file,
                  const std::string& output_file) {
    std::fflush(nullptr);  // the child must not write our buffered figures a second time
    const auto start = clock_type::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen(output_file.c_str(), "w", stdout);
        ::execl("/usr/bin/python3", "python3", script.c_str(), model_file.c_str(), request_file.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the Python reference failed");
    return ms(start);
}

void bench_rank(const std::string& engine, const std::string& reference_script) {
    char pattern[] = "/tmp/tandura-engine-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    const fs::path dir = pattern;
    const bundle::contents b = bench_bundle(20000);
    if (auto written = bundle::write_bundle(dir / "final-v1", b); !written)
        throw std::runtime_error(written.failure().message);

    // The interface's pair list: each line of the pool with every later one.
    std::string line =
        R"({"protocol_version":"1.0.0","request_id":"rank-1","operation":"rank","candidates":[)";
    for (std::size_t a = 0; a < 1000; ++a) {
        for (std::size_t c = a + 1; c < 1000; ++c) {
            line += (a == 0 && c == 1) ? "[\"" : ",[\"";
            line += b.lines[a].id + "\",\"" + b.lines[c].id + "\"]";
        }
    }
    line += R"(],"objectives":{"GY":"maximize","DTF":"minimize","NO":"minimize","LB":"minimize"},)"
            R"("weights":{"GY":2,"DTF":1,"NO":0.5,"LB":1},"limit":500})";
    const double megabytes = static_cast<double>(line.size()) / 1e6;
    std::ofstream(dir / "request.json") << line;
    std::ofstream(dir / "model.json") << reference_model(b).dump();
    line += "\n";

    engine_process p(engine, (dir / "final-v1").string());
    p.send(metadata_line(0));
    expect_line(p);
    const long resting_kb = status_kb(p.pid(), "VmRSS");
    std::vector<double> engine_ms;
    json engine_answer;
    for (int i = 0; i < 5; ++i) {
        const auto start = clock_type::now();
        p.send(line);
        const std::string answer = expect_line(p);
        engine_ms.push_back(ms(start));
        if (i == 0) engine_answer = json::parse(answer);
    }
    const long peak_kb = status_kb(p.pid(), "VmHWM");
    p.wait_exit();

    std::vector<double> python_ms;
    for (int i = 0; i < 2; ++i) {
        python_ms.push_back(run_python(reference_script, (dir / "model.json").string(),
                                       (dir / "request.json").string(),
                                       (dir / "reference-out.json").string()));
    }
    const json reference = json::parse(std::ifstream(dir / "reference-out.json"));
    const json& ours = engine_answer.at("result");
    bool agree = ours.at("eligible_candidate_count") == reference.at("eligible_candidate_count") &&
                 ours.at("candidates").size() == reference.at("candidates").size();
    for (std::size_t k = 0; agree && k < ours.at("candidates").size(); ++k) {
        agree = ours["candidates"][k]["parent_ids"] == reference["candidates"][k]["parent_ids"];
    }
    std::error_code ec;
    fs::remove_all(dir, ec);

    const summary e = summarise(engine_ms);
    const summary py = summarise(python_ms);
    std::printf(
        "rank of a 1,000-line pool: 499,500 pairs in one %.1f MB line, %zu eligible, top 500: median %.0f "
        "ms, "
        "min %.0f ms (target < 300 ms); peak RSS %.0f MB (resting %.0f MB; target < 200 MB)\n",
        megabytes, ours.at("eligible_candidate_count").get<std::size_t>(), e.median, e.min, peak_kb / 1024.0,
        resting_kb / 1024.0);
    std::printf(
        "  baseline /usr/bin/python3 json + sorted reference: median %.0f ms; engine %.1fx faster (target >= "
        "10x); "
        "same ranking: %s\n",
        py.median, py.median / e.median, agree ? "yes" : "NO");
}

}  // namespace

int main() {
    try {
        std::printf("engine benchmarks (%s)\n", TANDURA_BENCH_ENGINE);
        bench_startup(TANDURA_BENCH_ENGINE);
        bench_predict(TANDURA_BENCH_ENGINE);
        bench_rank(TANDURA_BENCH_ENGINE, TANDURA_BENCH_RANK_REFERENCE);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "engine_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
