// The line-years file: what the tools write reads back, and each malformed file is refused at its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/line_years_file.hpp"

namespace {

using tandura::line_years::format;
using tandura::line_years::parse;

// `format` writes the header and then the rows in the order given; `parse` returns a map from line
// id to year, so the checks look years up by id and not by position.
TEST(line_years_file, reads_back_what_is_written_including_crlf_rows_and_a_missing_final_newline) {
    const std::string text = format({{"L1", 1994}, {"Ciherang-Sub1", 2023}});
    EXPECT_EQ(text, "line_id\tyear\nL1\t1994\nCiherang-Sub1\t2023\n");
    auto read = parse(text);
    ASSERT_TRUE(read) << read.failure().message;
    EXPECT_EQ(read.value().size(), 2U);
    EXPECT_EQ(read.value().at("Ciherang-Sub1"), 2023);

    // The blank line between the rows is skipped even though it ends in CRLF, and the carriage
    // return does not become part of the year.
    auto windows = parse("line_id\tyear\r\nL1\t2001\r\n\r\nL2\t2002");
    ASSERT_TRUE(windows) << windows.failure().message;
    EXPECT_EQ(windows.value().at("L1"), 2001);
    EXPECT_EQ(windows.value().at("L2"), 2002);
    auto cohorts = parse("line_id\tyear\nL1\t-3\nL2\t0\n");
    ASSERT_TRUE(cohorts) << cohorts.failure().message;
    EXPECT_EQ(cohorts.value().at("L1"), -3);
    EXPECT_EQ(cohorts.value().at("L2"), 0) << "cohort 0 is a value, not a missing year";
    // An empty list still writes the header, and a file with a header and no rows is valid; a file
    // with no text at all is refused by the next test.
    ASSERT_TRUE(parse(format({})));
    EXPECT_TRUE(parse(format({})).value().empty());
}

TEST(line_years_file, refuses_each_malformed_file_naming_the_line) {
    struct refused {
        const char* behaviour;
        std::string text;
        std::string message;
    };
    // The shape of a row is judged before its parts: a third field gives the message about the
    // tab, whereas an empty id or year still has its one tab and gets the message for that part.
    const std::vector<refused> cases = {
        {"empty file", "", "line-years.tsv: line 1: the file is empty"},
        {"another header", "id\tyear\nL1\t2000\n",
         "line-years.tsv: line 1: the header is not \"line_id<TAB>year\""},
        {"no tab", "line_id\tyear\nL1 2000\n",
         "line-years.tsv: line 2: expected a line id and a year separated by one tab"},
        {"three fields", "line_id\tyear\nL1\t2000\tx\n",
         "line-years.tsv: line 2: expected a line id and a year separated by one tab"},
        {"blank id", "line_id\tyear\n\t2000\n", "line-years.tsv: line 2: the id is empty"},
        {"decimal year", "line_id\tyear\nL1\t2000.5\n",
         "line-years.tsv: line 2: the year is not a whole number from -1000000 to 1000000"},
        {"blank year", "line_id\tyear\nL1\t\n",
         "line-years.tsv: line 2: the year is not a whole number from -1000000 to 1000000"},
        {"beyond a million", "line_id\tyear\nL1\t1000001\n",
         "line-years.tsv: line 2: the year is not a whole number from -1000000 to 1000000"},
        {"id twice", "line_id\tyear\nL1\t2000\nL2\t2001\nL1\t2002\n",
         "line-years.tsv: line 4: line L1 is given twice"},
    };
    // Messages are compared whole, so a change of wording in the parser must be made here too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        auto read = parse(c.text);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.failure().message, c.message);
    }
}

}  // namespace
