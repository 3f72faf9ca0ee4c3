// The command line of tandura-import as a program the app runs: help and version, exit codes, the progress
// lines, an existing destination, and cancellation by signal leaving nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <csignal>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "import_process.hpp"
#include "temporary_directory.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tandura::testing::import_process;
using tandura::testing::run_import;

// Starts the import program as a child process and checks what its caller can see: exit code, text
// output, progress lines and the files on disk. base_arguments gives a complete command line over
// the base fixture, and tests append options to it or overwrite a value. Where only the result
// matters, run_import hands back a finished run; the signal test holds an import_process instead,
// because it must read progress while the child is still working. Destinations are placed in a
// fresh temporary_directory, so whatever appears there came from the test or the run it started.
const fs::path base = fs::path(TANDURA_IMPORT_FIXTURES) / "base";

// The order matters: the genotype path sits at index 5, and the signal test overwrites it by that
// index.
std::vector<std::string> base_arguments(const fs::path& out) {
    return {
        "--pedigree",  (base / "pedigree.csv").string(),  "--phenotypes", (base / "phenotypes.csv").string(),
        "--genotypes", (base / "genotypes.vcf").string(), "--out",        out.string()};
}

TEST(import_command, help_states_every_filter_default_and_version_names_the_tool) {
    const auto help = run_import({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    for (const char* text :
         {"--min-marker-call-rate X", "(default 0.9)", "--min-maf X", "(default 0.05)",
          "--min-line-call-rate X", "(default 0.8)", "--max-heterozygosity X", "(default 0.1)",
          "--cm-per-mb X", "(default 4)", "--progress FORMAT", "Exit codes: 0 done; 2 bad input"})
        EXPECT_NE(help.output.find(text), std::string::npos) << text;
    const auto version = run_import({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(version.output.rfind("tandura-import ", 0), 0U) << version.output;
}

TEST(import_command, a_wrong_command_line_exits_2_and_writes_nothing) {
    tandura::testing::temporary_directory scratch;
    const fs::path out = scratch.path() / "programme";
    // Works on a new copy of the valid arguments at each call, so the options of one case never
    // reach the next.
    auto with = [&](std::vector<std::string> extra) {
        auto arguments = base_arguments(out);
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    };
    // The first case leaves out two required inputs. The others are complete command lines with
    // one thing wrong at the end, so the added options are what gets refused. The next test
    // accepts "dh" by itself and "ril" with generation 4, so in the last case it is the
    // combination of "dh" and a generation that is refused.
    const std::vector<std::vector<std::string>> cases = {
        {"--pedigree", (base / "pedigree.csv").string(), "--out", out.string()},
        with({"--frobnicate"}),
        with({"--min-maf", "0.7"}),
        with({"--min-marker-call-rate", "1,5"}),
        // --cm-per-mb beside --map is no longer a mistake: it places a map given in base pairs.
        with({"--cm-per-mb", "0"}),
        with({"--column", "trial"}),
        with({"--progress=xml"}),
        with({"--progeny-type", "f1"}),
        with({"--generation", "3"}),
        with({"--progeny-type", "dh", "--generation", "4"}),
    };
    // All cases share one destination. That works because none may create it; a folder left by one
    // case would also fail the cases after it.
    for (const auto& arguments : cases) {
        const auto run = run_import(arguments);
        EXPECT_EQ(run.exit_code, 2) << arguments.back();
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(out.string() + ".partial"));
    }
}

TEST(import_command, the_progeny_type_and_generation_reach_the_bundle) {
    // Pairs the extra options with the "progeny" member expected in the bundle's metadata. The
    // generation stays a string, "4" and not 4, and nullptr stands for no member at all.
    for (const auto& [extra, member] : std::vector<std::pair<std::vector<std::string>, json>>{
             {{"--progeny-type", "ril", "--generation", "4"}, {{"type", "ril"}, {"generation", "4"}}},
             {{"--progeny-type", "dh"}, {{"type", "dh"}}},
             {{"--generation", "inf"}, nullptr}}) {
        tandura::testing::temporary_directory scratch;
        auto arguments = base_arguments(scratch.path() / "programme");
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const auto run = run_import(arguments);
        ASSERT_EQ(run.exit_code, 0) << run.output;
        const json metadata =
            json::parse(std::ifstream(scratch.path() / "programme" / "bundle" / "metadata.json"));
        // A missing member is turned into JSON null first, so the case without a progeny type
        // compares null with null instead of throwing from at().
        EXPECT_EQ(metadata.contains("progeny") ? metadata.at("progeny") : json(nullptr), member)
            << extra.back();
    }
}

TEST(import_command, an_existing_destination_is_refused_and_left_as_it_was) {
    tandura::testing::temporary_directory scratch;
    const fs::path out = scratch.path() / "programme";
    fs::create_directory(out);
    // The unnamed stream closes at the end of this statement, so the four bytes are on disk before
    // the import starts.
    std::ofstream(out / "mine.txt") << "keep";
    const auto refused = run_import(base_arguments(out));
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(fs::file_size(out / "mine.txt"), 4U);
    // One entry means that nothing was added beside the user's own file.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);

    // A leftover work folder is reason enough to refuse, even though "busy" itself does not exist,
    // and the refused run must not remove a folder it did not make.
    fs::create_directory(scratch.path() / "busy.partial");
    EXPECT_EQ(run_import(base_arguments(scratch.path() / "busy")).exit_code, 2);
    EXPECT_TRUE(fs::exists(scratch.path() / "busy.partial"));
}

TEST(import_command, json_progress_runs_every_stage_from_zero_to_total_and_ends_with_the_outcome) {
    tandura::testing::temporary_directory scratch;
    auto arguments = base_arguments(scratch.path() / "programme");
    arguments.insert(arguments.end(), {"--map", (base / "map.csv").string(), "--progress=json"});
    const auto run = run_import(arguments);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    std::vector<std::string> stages;
    json last_progress;
    // Stops before the last line, which carries the outcome and no stage. Adding to i, not
    // subtracting from size(), keeps an empty list from wrapping round to a huge bound.
    for (std::size_t i = 0; i + 1 < run.progress.size(); ++i) {
        const json line = json::parse(run.progress[i]);
        ASSERT_TRUE(line.contains("stage") && line["done"].is_number() && line["total"].is_number()) << line;
        EXPECT_LE(line["done"].get<std::uint64_t>(), line["total"].get<std::uint64_t>()) << line;
        // A new stage name marks a boundary: the line before it must have reached its total, and
        // the new stage must open at 0.
        if (stages.empty() || stages.back() != line["stage"]) {
            if (!last_progress.is_null()) {
                EXPECT_EQ(last_progress["done"], last_progress["total"]) << last_progress;
            }
            EXPECT_EQ(line["done"], 0) << line;
            stages.push_back(line["stage"]);
        }
        last_progress = line;
    }
    const std::vector<std::string> reading = {"read_pedigree", "read_phenotypes", "read_genotypes",
                                              "read_map",      "check",           "build_database"};
    // Six fixed stages, then at least train, write_bundle and finish. This has to be asserted
    // before the indexing below, which would otherwise run past the end.
    ASSERT_GE(stages.size(), reading.size() + 3);
    EXPECT_EQ(std::vector<std::string>(stages.begin(), stages.begin() + 6), reading);
    EXPECT_EQ(stages[6], "train");
    EXPECT_EQ(stages[stages.size() - 2], "write_bundle");
    EXPECT_EQ(stages.back(), "finish");
    const json outcome = json::parse(run.progress.back());
    EXPECT_EQ(outcome["outcome"], "done");
    EXPECT_EQ(outcome["exit_code"], 0);
    EXPECT_EQ(outcome["programme"], (scratch.path() / "programme").string());
    EXPECT_EQ(outcome["report"]["counts"]["lines"], 16);
}

// The genotype file is a sparse file of 32 GiB: fingerprinting it takes many seconds, so the import is
// certainly still running when it reports that it reads it, whatever the machine's speed.
TEST(import_command, a_signal_cancels_the_import_and_removes_what_it_wrote) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        tandura::testing::temporary_directory scratch;
        const fs::path sparse = scratch.path() / "genotypes.vcf";
        std::ofstream(sparse).close();
        // Growing the file by its size alone writes no data. The wide type is needed because 32 <<
        // 30 does not fit in a 32-bit int.
        fs::resize_file(sparse, std::uintmax_t{32} << 30);
        const fs::path out = scratch.path() / "programme";
        auto arguments = base_arguments(out);
        arguments[5] = sparse.string();
        arguments.emplace_back("--progress=json");
        import_process child(arguments);
        // An empty result means the output ended or the wait timed out; the assertion then leaves
        // the test instead of looping forever.
        for (;;) {
            const auto line = child.next_progress_line();
            ASSERT_TRUE(line) << "the import ended before reading the genotypes";
            if (json::parse(*line)["stage"] == "read_genotypes") break;
        }
        // Checked before the signal is sent, so that the absence checks below show a removal and
        // not a folder that was never made.
        EXPECT_TRUE(fs::exists(out.string() + ".partial"));
        child.send(signal);
        // 130 for SIGINT (2) and 143 for SIGTERM (15). wait() gives the same number for a child
        // the signal killed outright, so it takes the "cancelled" outcome below to show that the
        // program handled the signal itself.
        EXPECT_EQ(child.wait(), 128 + signal);
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(out.string() + ".partial"));
        // Must follow wait(), which reads the pipe to its end; the outcome is the last line.
        const auto rest = child.remaining_progress_lines();
        ASSERT_FALSE(rest.empty());
        const json outcome = json::parse(rest.back());
        EXPECT_EQ(outcome["outcome"], "cancelled");
        EXPECT_EQ(outcome["signal"], signal);
    }
}

}  // namespace
