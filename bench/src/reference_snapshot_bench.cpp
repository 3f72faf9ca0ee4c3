// Times reference_snapshot on the shipped (simulated) dataset and on a generated 100,000-line database,
// against the sqlite3 shell running the same three queries with -json.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "reference/reference_snapshot.hpp"
#include "reference_database.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr int runs = 15;

// CPU time as well as wall time: the build machine is shared, and wall time alone mostly measures the queue.
double cpu_ms(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct timing {
    double wall_ms;
    double cpu_ms;
};
constexpr const char* queries[] = {
    "SELECT l.line_id,l.has_genotype,l.observation_count,p.parent_1,p.parent_2 FROM lines l LEFT JOIN "
    "pedigree p ON "
    "p.line_id=l.line_id ORDER BY l.line_id",
    "SELECT line_id,trait,mean_value,units,observation_count FROM line_trait_summary ORDER BY line_id,trait",
    "SELECT key,value FROM dataset_summary ORDER BY key",
};

double median_ms(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Medians over `runs`; `who` says whose CPU time counts (this process, or its waited-for children).
template <typename work>
timing time_ms(int who, work run) {
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        const double cpu_start = cpu_ms(who);
        const auto start = clock_type::now();
        run();
        wall.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - start).count());
        cpu.push_back(cpu_ms(who) - cpu_start);
    }
    return {median_ms(wall), median_ms(cpu)};
}

// sqlite3 -json FILE Q1 Q2 Q3 > /dev/null, process start included (as the host's call includes its open).
bool run_sqlite_shell(const std::string& database) {
    std::vector<std::string> argv_text = {"sqlite3",  "-readonly", "-json",   database,
                                          queries[0], queries[1],  queries[2]};
    std::vector<char*> argv;
    for (auto& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A database shaped like the shipped one: most lines with parents, four trait means per phenotyped line.
bool generate(const fs::path& path, int line_count) {
    tandura::tools::reference_content content;
    const double means[] = {8500.0, 97.0, 6.0, 3.0};
    unsigned state = 20261215;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    auto id_of = [](int i) {
        char id[32];
        std::snprintf(id, sizeof id, "SIM-%06d", i);
        return std::string(id);
    };
    for (int i = 0; i < line_count; ++i) {
        auto& line = content.lines.emplace_back();
        line.id = id_of(i);
        line.genotyped = i % 19 == 0;
        const bool phenotyped = i % 5 != 0;
        const auto observations = phenotyped ? 1 + static_cast<std::uint64_t>(next() % 9) : 0;
        if (i >= 200 && i % 10 != 0) {
            line.parent_1 = id_of(static_cast<int>(next() % static_cast<unsigned>(i)));
            line.parent_2 = id_of(static_cast<int>(next() % static_cast<unsigned>(i)));
        }
        for (int t = 0; phenotyped && t < 4; ++t)
            line.traits[t] = {means[t] * (0.8 + (next() % 4000) / 10000.0), observations};
    }
    content.marker_count = 20'000;
    content.chromosome_count = 12;
    content.extra_figures = {{"source", "\"generated for a benchmark (simulated)\""}};
    fs::remove(path);
    return tandura::tools::write_reference_database(path.string(), content).ok();
}

void compare(const char* label, const fs::path& database) {
    auto first = tandura::reference::read_reference_database(database);
    if (!first) {
        std::printf("%s: reference_snapshot failed: %s\n", label, first.failure().message.c_str());
        return;
    }
    const timing ours =
        time_ms(RUSAGE_SELF, [&] { (void)tandura::reference::read_reference_database(database); });
    bool shell_ok = true;
    const timing shell =
        time_ms(RUSAGE_CHILDREN, [&] { shell_ok = run_sqlite_shell(database.string()) && shell_ok; });
    std::printf(
        "%s (%.1f MB of JSON):\n  reference_snapshot  wall %8.2f ms  cpu %8.2f ms\n"
        "  sqlite3 -json       wall %8.2f ms  cpu %8.2f ms%s\n  ratio (ours/sqlite3) wall %.2f  cpu %.2f\n",
        label, static_cast<double>(first.value().size()) / 1e6, ours.wall_ms, ours.cpu_ms, shell.wall_ms,
        shell.cpu_ms, shell_ok ? "" : "  (sqlite3 failed)", ours.wall_ms / shell.wall_ms,
        ours.cpu_ms / shell.cpu_ms);
}

}  // namespace

// No argument: the shipped dataset and a generated one. `--generate FILE`: write the generated database and
// stop. `FILE`: time that database only.
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--generate") return generate(argv[2], 100000) ? 0 : 1;
    if (argc == 2) {
        compare(argv[1], argv[1]);
        return 0;
    }
#ifdef TANDURA_REFERENCE_DB
    const fs::path shipped = TANDURA_REFERENCE_DB;
    if (fs::exists(shipped)) {
        compare("shipped simulated dataset", shipped);
    } else {
        std::printf("shipped simulated dataset: %s not built; skipped\n", shipped.c_str());
    }
#endif
    const fs::path generated =
        fs::temp_directory_path() / ("tandura-bench-reference-" + std::to_string(getpid()) + ".sqlite");
    if (!generate(generated, 100000)) {
        std::printf("generated dataset: could not be written\n");
        return 1;
    }
    compare("generated 100,000 lines", generated);
    fs::remove(generated);
    return 0;
}
