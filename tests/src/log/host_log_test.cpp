// The host log: one line per event, rotation by size, foreign paths masked, and the archive of the files.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include "lib/log/host_log.hpp"
#include "lib/log/log_archive.hpp"

namespace tandura::log {
namespace {

namespace fs = std::filesystem;

// Tests the host log in three steps: masking paths in text, writing and rotating files, and
// packing the files into an archive. A rotating_log is opened on a temporary folder, filled with
// lines of known length so that the rotation points can be worked out, and its files list is then
// checked or handed to write_log_archive. This helper returns a file's raw bytes, or an empty
// string if it cannot be opened.
std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test its own temporary folder, removed afterwards, so rotated files from one test
// cannot be counted in another.
class host_log : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tandura-log-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
    }
    void TearDown() override { fs::remove_all(m_root); }
    fs::path m_root;
};

TEST(mask_paths, keeps_the_application_s_own_folders_and_masks_every_other_path) {
    // One folder ends in a slash and the other does not; both forms must work.
    const std::vector<fs::path> own = {"/home/ana/.config/com.tandura.desktop", "/opt/tandura/"};
    // A folder matches only at a whole path component, so a longer sibling name is masked, and two
    // dots that climb out of an own folder are masked as well. Punctuation around a path survives,
    // while ratios and web links are not taken for paths.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"cannot open /home/ana/Documents/plan.csv: Permission denied",
         "cannot open <path>: Permission denied"},
        {"kept as /home/ana/.config/com.tandura.desktop/tandura.db.damaged-1",
         "kept as /home/ana/.config/com.tandura.desktop/tandura.db.damaged-1"},
        {"bundle '/opt/tandura/_internal/bundles/final-v1' ok",
         "bundle '/opt/tandura/_internal/bundles/final-v1' ok"},
        {"not inside: /home/ana/.config/com.tandura.desktop-evil/x", "not inside: <path>"},
        {"escapes: /opt/tandura/../../etc/passwd", "escapes: <path>"},
        {"(\"/tmp/a\", /tmp/b)", "(\"<path>\", <path>)"},
        {"GY/DTF ratio 1/2 and https://example.org/x", "GY/DTF ratio 1/2 and https://example.org/x"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(mask_paths(text, own), expected) << text;
}

TEST_F(host_log, writes_one_line_per_event_and_shifts_the_files_when_one_is_full) {
    // At most 200 bytes per file and three files. The logs folder does not exist yet, so open has
    // to create it.
    rotating_log log({m_root / "logs", 200, 3, {}});
    ASSERT_TRUE(log.open());
    const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(1748766600123));
    log.write("INFO", "start-up", "first\nsecond\x01 line", at);
    // The line break and the control character are written as visible escapes, which keeps one
    // event on one line.
    EXPECT_EQ(read(m_root / "logs" / "host.log"),
              "2025-06-01T08:30:00.123Z INFO start-up: first\\nsecond\\x01 line\n");

    const std::string filler(80, 'x');
    // A line is 120 bytes, or 121 from number 10 on, so two never fit into 200. The first event
    // takes 63 bytes and shares its file with number 0; each later line starts a new file, and the
    // last three files hold 9, 10 and 11.
    for (int i = 0; i < 12; ++i) log.write("WARN", "engine", filler + std::to_string(i), at);
    const auto files = log.files();
    ASSERT_EQ(files.size(), 3U);  // the oldest lines went with the file that fell off the end
    // The list runs from oldest to newest, and the file being written comes last.
    EXPECT_EQ(files.back().filename(), "host.log");
    EXPECT_EQ(files.front().filename(), "host.log.2");
    for (const auto& file : files) EXPECT_LE(fs::file_size(file), 200U) << file;
    EXPECT_NE(read(files.back()).find(filler + "11"), std::string::npos);
    EXPECT_EQ(read(files.front()).find("first"), std::string::npos);
}

TEST_F(host_log, the_archive_holds_each_log_file_under_its_own_name) {
    rotating_log log({m_root / "logs", 150, 5, {}});
    ASSERT_TRUE(log.open());
    // A line is 103 bytes, so with a limit of 150 each gets its own file. Five lines fill the five
    // allowed files and none is dropped.
    for (int i = 0; i < 5; ++i) log.write("INFO", "test", "line " + std::to_string(i) + std::string(60, '.'));
    const fs::path target = m_root / "logs.tar.gz";
    ASSERT_TRUE(write_log_archive(log.files(), target));

    archive* reader = archive_read_new();
    // libarchive recognises only the filters and formats enabled before the archive is opened.
    archive_read_support_filter_gzip(reader);
    archive_read_support_format_tar(reader);
    ASSERT_EQ(archive_read_open_filename(reader, target.c_str(), 10240), ARCHIVE_OK);
    std::vector<std::string> names;
    std::string all;
    archive_entry* entry = nullptr;
    while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
        // The entry belongs to the reader and is reused for the next header, so the name is
        // copied.
        names.emplace_back(archive_entry_pathname(entry));
        std::string content(static_cast<std::size_t>(archive_entry_size(entry)), '\0');
        archive_read_data(reader, content.data(), content.size());
        all += content;
    }
    archive_read_free(reader);
    std::vector<std::string> expected;
    for (const auto& file : log.files()) expected.push_back(file.filename().string());
    // Names are compared without folders and in the order of files, oldest first.
    EXPECT_EQ(names, expected);
    EXPECT_NE(all.find("line 4"), std::string::npos);
}

}  // namespace
}  // namespace tandura::log
