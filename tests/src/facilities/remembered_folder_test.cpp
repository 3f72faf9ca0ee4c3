// The folder dialogs start in: Documents at first, then the last folder a file was chosen in, across runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/facilities/dialog/remembered_folder.hpp"

namespace tandura::facilities {
namespace {
namespace fs = std::filesystem;

TEST(remembered_folder, starts_in_the_fallback_then_the_last_folder_used_kept_across_runs) {
    const fs::path root = fs::path(testing::TempDir()) / "tandura-remembered-folder";
    fs::remove_all(root);
    const fs::path documents = root / "Documents";
    const fs::path trials = root / "trials 2026";
    fs::create_directories(documents);
    fs::create_directories(trials);
    const fs::path file = root / "last-folder";

    std::vector<file_request> asked;
    std::vector<fs::path> answer;
    const file_chooser inner = [&](const file_request& request, const file_choice& done) {
        asked.push_back(request);
        done(answer);
    };
    auto folder = std::make_shared<remembered_folder>(file, documents);
    const file_chooser chooser = remembering_chooser(inner, folder);
    std::vector<fs::path> received;
    const auto choose = [&](std::vector<fs::path> chosen) {
        answer = std::move(chosen);
        chooser(file_request{}, [&](std::vector<fs::path> got) { received = std::move(got); });
        return asked.back().start_folder;
    };

    EXPECT_EQ(choose({}), documents);  // a cancelled dialog teaches nothing
    EXPECT_EQ(choose({trials / "plots.csv", trials / "map.csv"}), documents);
    EXPECT_EQ(received, (std::vector<fs::path>{trials / "plots.csv", trials / "map.csv"}));
    EXPECT_EQ(choose({}), trials);

    // A later run reads it back; once the folder is gone, Documents again.
    EXPECT_EQ(remembered_folder(file, documents).start(), trials);
    fs::remove_all(trials);
    EXPECT_EQ(remembered_folder(file, documents).start(), documents);
    fs::remove_all(root);
}

}  // namespace
}  // namespace tandura::facilities
