// The tandura-train executable on a tiny reference database and genotype file: it writes the same bundle as
// training in-process, and refuses a missing database without leaving a bundle behind.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "bundle/bundle.hpp"
#include "synthetic_programme.hpp"
#include "test_bundle.hpp"

namespace tandura::test {
namespace {

namespace fs = std::filesystem;

// ASSERT_EQ needs a function that returns void, and on failure it leaves only this function: the
// caller runs on to its next statement, with SQLite's own message already in the test's output.
void execute(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message != nullptr ? message : "");
}

// Adds the quotes without escaping, so it takes only text that holds no single quote itself.
std::string quoted(const std::string& s) {
    return "'" + s + "'";
}

void write_reference(const std::string& path, const train::training_inputs& inputs) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The trailing BEGIN opens a transaction that the COMMIT after the last insert closes, so the
    // rows are committed together instead of one by one.
    execute(db,
            "CREATE TABLE lines (line_id TEXT NOT NULL, has_genotype INTEGER NOT NULL, observation_count "
            "INTEGER NOT NULL);"
            "CREATE TABLE pedigree (line_id TEXT, parent_1 TEXT, parent_2 TEXT);"
            "CREATE TABLE line_trait_summary (line_id TEXT NOT NULL, trait TEXT NOT NULL, mean_value REAL,"
            " units TEXT NOT NULL, observation_count INTEGER NOT NULL);"
            "CREATE TABLE dataset_summary (key TEXT NOT NULL, value TEXT NOT NULL); BEGIN;");
    execute(db, std::string("INSERT INTO dataset_summary VALUES ('simulated', '") +
                    (inputs.simulated ? "true" : "false") + "')");
    for (const auto& line : inputs.lines) {
        execute(db,
                "INSERT INTO lines VALUES (" + quoted(line.id) + "," + (line.genotyped ? "1" : "0") + ",1)");
    }
    for (const auto& row : inputs.pedigree) {
        // An absent parent goes in as a bare NULL; inside quotes it would be a parent whose id is
        // the text NULL.
        execute(db, "INSERT INTO pedigree VALUES (" + quoted(row.line_id) + "," +
                        (row.parent_1 ? quoted(*row.parent_1) : "NULL") + "," +
                        (row.parent_2 ? quoted(*row.parent_2) : "NULL") + ")");
    }
    for (const auto& mean : inputs.means) {
        char value[64];
        // Seventeen significant digits bring a double back exactly (0.1 is written as
        // 0.10000000000000001). The test compares bundles byte for byte, so a mean rounded here
        // could make them differ.
        std::snprintf(value, sizeof value, "%.17g", mean.value);
        execute(db, "INSERT INTO line_trait_summary VALUES (" + quoted(mean.line_id) + "," +
                        quoted(engine::model::trait_table::reference()[mean.trait].code) + "," + value +
                        ",'u',1)");
    }
    // A row the trainer must skip: no mean recorded.
    execute(db, "INSERT INTO line_trait_summary VALUES ('D001','GY',NULL,'kg/ha',0); COMMIT;");
    sqlite3_close(db);
}

// std::system gives a wait status, not the exit code, so it is unpacked first. A child that did
// not exit normally gives -1, which no exit code from 0 to 255 can equal.
int run_trainer(const std::string& db, const std::string& genotypes, const std::string& output) {
    const std::string command = std::string(TANDURA_TEST_TRAINER) + " --reference-db '" + db +
                                "' --genotypes '" + genotypes + "' --output '" + output + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Stream buffer iterators keep whitespace, and binary mode keeps line ends, as a byte comparison
// needs. A file that cannot be opened reads as an empty string.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(train_command, writes_from_files_the_bundle_that_training_in_process_gives) {
    const synthetic_programme p = make_synthetic_programme();
    const std::string dir = temporary_directory();
    write_reference(dir + "/reference.sqlite", p.inputs);
    ASSERT_TRUE(tools::write_genotype_file(dir + "/genotypes.bin", p.inputs.genotypes));

    ASSERT_EQ(run_trainer(dir + "/reference.sqlite", dir + "/genotypes.bin", dir + "/bundle/final-v1"), 0);
    // The command was given paths only, so its defaults have to agree with a default
    // training_options for the bytes to match.
    auto trained = train::train(p.inputs, train::training_options{});
    ASSERT_TRUE(trained);
    for (const auto& [name, bytes] : engine::bundle::encode(trained.value().bundle)) {
        const std::string path = dir + "/bundle/final-v1/";
        EXPECT_EQ(slurp(path + name), bytes) << name;
    }
    EXPECT_TRUE(engine::bundle::load_bundle(dir + "/bundle/final-v1"));
}

TEST(train_command, a_missing_database_fails_without_leaving_a_bundle) {
    const std::string dir = temporary_directory();
    const synthetic_programme p = make_synthetic_programme();
    // The genotype file is real, so the absent database is the one input that can make the run
    // fail.
    ASSERT_TRUE(tools::write_genotype_file(dir + "/genotypes.bin", p.inputs.genotypes));
    EXPECT_NE(run_trainer(dir + "/absent.sqlite", dir + "/genotypes.bin", dir + "/out"), 0);
    EXPECT_FALSE(fs::exists(dir + "/out"));
}

}  // namespace
}  // namespace tandura::test
