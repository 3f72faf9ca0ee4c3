// The genotypes.bin codec: exact round trips, and refusal of anything truncated, garbled or inconsistent.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "genotype_file.hpp"
#include "temporary_directory.hpp"

namespace {

using tandura::tools::genotype_matrix;
using tandura::tools::read_genotype_file;
using tandura::tools::write_genotype_file;

// Checks the binary codec from both sides: matrices are written and read back, and files are
// compared or altered byte by byte. The byte helpers bypass the codec, so the damage tests can
// write a valid file, load its raw bytes, change them and hand the result to the reader. Refusals
// must carry the right failure code, format for bad content and io for a file that can't be
// opened. Each test works in its own temporary directory.
std::vector<char> bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put_bytes(const std::string& path, const std::vector<char>& bytes) {
    // Truncation matters because the tests write under the same name again and again; a longer
    // earlier content must not show through.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Four markers and three lines need 4 x 3 = 12 dosages. The values probe the edges: a position
// above the signed 32-bit range, position 0, an empty id, an id with multi-byte characters, and
// the chromosomes 1 and 12.
genotype_matrix small_matrix() {
    genotype_matrix m;
    m.chromosomes = {1, 1, 7, 12};
    m.positions = {10, 4'000'000'000u, 5, 0};
    m.line_ids = {"GID_1", "", "línea-ñ"};
    m.dosages = {0, 1, 2, 0, 2, 2, 1, 0, 1, 0, 0, 2};
    return m;
}

TEST(genotype_file, a_matrix_survives_a_write_and_a_read_unchanged) {
    // A matrix with markers but no lines, or lines but no markers, has zero dosages and is still
    // valid; both must keep the half they have.
    genotype_matrix no_lines;
    no_lines.chromosomes = {3, 4};
    no_lines.positions = {1, 2};
    genotype_matrix no_markers;
    no_markers.line_ids = {"GID_9", "GID_10"};
    const std::vector<genotype_matrix> cases = {genotype_matrix{}, no_lines, no_markers, small_matrix()};

    tandura::testing::temporary_directory dir;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const auto path = dir.file("g" + std::to_string(i) + ".bin");
        ASSERT_TRUE(write_genotype_file(path, cases[i]));
        const auto read = read_genotype_file(path);
        ASSERT_TRUE(read) << read.failure().message;
        EXPECT_EQ(read.value().chromosomes, cases[i].chromosomes);
        EXPECT_EQ(read.value().positions, cases[i].positions);
        EXPECT_EQ(read.value().line_ids, cases[i].line_ids);
        EXPECT_EQ(read.value().dosages, cases[i].dosages);
        // The temporary name must be gone after a successful write.
        EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
    }
}

TEST(genotype_file, the_layout_is_the_agreed_little_endian_one) {
    tandura::testing::temporary_directory dir;
    genotype_matrix m;
    m.chromosomes = {2};
    // Four different bytes make the order visible: 0x01020304 has to appear in the file as 4, 3,
    // 2, 1.
    m.positions = {0x01020304};
    m.line_ids = {"ab"};
    m.dosages = {2};
    ASSERT_TRUE(write_genotype_file(dir.file("g.bin"), m));
    const std::vector<char> expected = {'T', 'G', 'E', 'N', 'O', '0', '1', '\0',  // magic
                                        1,   0,   0,   0,   1,   0,   0,   0,     // lines, markers
                                        2,   4,   3,   2,   1,                    // chromosome, position
                                        2,   0,   'a', 'b',                       // id
                                        2};                                       // dosage
    // The whole file is compared, 26 bytes: 8 of magic, two counts of 4, 1 for the chromosome, 4
    // for the position, 2 for the id length, 2 for the id and 1 for the dosage. A change here
    // means that existing files no longer read.
    EXPECT_EQ(bytes_of(dir.file("g.bin")), expected);
}

TEST(genotype_file, reading_refuses_a_file_cut_short_anywhere) {
    tandura::testing::temporary_directory dir;
    ASSERT_TRUE(write_genotype_file(dir.file("whole.bin"), small_matrix()));
    const auto whole = bytes_of(dir.file("whole.bin"));
    // Tries every proper prefix, from the empty file to one byte short, so a cut falls inside each
    // field as well as between fields.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        put_bytes(dir.file("cut.bin"),
                  std::vector<char>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
        const auto read = read_genotype_file(dir.file("cut.bin"));
        ASSERT_FALSE(read) << "accepted a file cut to " << length << " bytes";
        EXPECT_EQ(read.failure().code, "format");
    }
}

TEST(genotype_file, reading_refuses_garbled_content) {
    tandura::testing::temporary_directory dir;
    ASSERT_TRUE(write_genotype_file(dir.file("whole.bin"), small_matrix()));
    const auto whole = bytes_of(dir.file("whole.bin"));
    // The markers start after 8 bytes of magic and two 4-byte counts.
    const std::size_t first_marker = 16;
    // Dosages come last, one byte each, so counting back 12 bytes from the end finds the first
    // without adding up the id lengths.
    const std::size_t first_dosage = whole.size() - small_matrix().dosages.size();
    struct garbling {
        const char* what;
        std::size_t offset;
        char value;
    };
    // Each row changes one byte. Offset 11 is the highest byte of the little-endian line count, so
    // 0x7f turns 3 lines into 0x7f000003, over two billion; offset 15 does the same to the marker
    // count. The reader has to refuse such counts as a format error.
    const std::vector<garbling> cases = {
        {"bad magic", 0, 'X'},
        {"chromosome 0", first_marker, 0},
        {"chromosome 13", first_marker, 13},
        {"dosage 3", first_dosage + 4, 3},
        {"dosage 255", whole.size() - 1, static_cast<char>(255)},
        {"line count far beyond the file", 11, 0x7f},
        {"marker count far beyond the file", 15, 0x7f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = whole;
        bytes[c.offset] = c.value;
        put_bytes(dir.file("bad.bin"), bytes);
        const auto read = read_genotype_file(dir.file("bad.bin"));
        ASSERT_FALSE(read);
        EXPECT_EQ(read.failure().code, "format");
    }
    // A file that is too long is refused too: a single zero byte after the last dosage is enough.
    auto padded = whole;
    padded.push_back(0);
    put_bytes(dir.file("padded.bin"), padded);
    EXPECT_FALSE(read_genotype_file(dir.file("padded.bin")));
}

TEST(genotype_file, a_missing_file_is_an_io_error) {
    tandura::testing::temporary_directory dir;
    const auto read = read_genotype_file(dir.file("absent.bin"));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.failure().code, "io");
}

TEST(genotype_file, writing_refuses_an_inconsistent_matrix_and_leaves_no_file) {
    struct breakage {
        const char* what;
        void (*apply)(genotype_matrix&);
    };
    // Each entry breaks one rule of a valid matrix. The id of 70,000 bytes can't be described by
    // the 2-byte length field, which ends at 65,535.
    const std::vector<breakage> cases = {
        {"one dosage too few", [](genotype_matrix& m) { m.dosages.pop_back(); }},
        {"a position missing", [](genotype_matrix& m) { m.positions.pop_back(); }},
        {"dosage 3", [](genotype_matrix& m) { m.dosages[5] = 3; }},
        {"chromosome 13", [](genotype_matrix& m) { m.chromosomes[2] = 13; }},
        {"an id longer than 65535 bytes",
         [](genotype_matrix& m) { m.line_ids[0] = std::string(70'000, 'x'); }},
    };
    tandura::testing::temporary_directory dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh matrix for each case, so the breakages don't add up.
        auto m = small_matrix();
        c.apply(m);
        const auto written = write_genotype_file(dir.file("g.bin"), m);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.failure().code, "format");
        // Looks at the whole directory, so a leftover temporary file fails the test as well as a
        // finished one.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

}  // namespace
