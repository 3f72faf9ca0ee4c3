// The report of a failed import is whole whatever failed: the summary of a report that lacks its problem
// lists (as one made in haste after an exception did) is still text, never an abort.
#include <gtest/gtest.h>

#include <string>

#include "report.hpp"

namespace {

using tandura::import::document;

TEST(import_report, a_failure_report_is_whole_and_any_report_can_be_summarised) {
    const document made = tandura::import::failure_report("Lowland", "std::bad_alloc");
    for (const char* key : {"outcome", "internal_error", "error_count", "errors", "warnings", "timings"})
        EXPECT_TRUE(made.contains(key)) << key;
    EXPECT_NE(tandura::import::summary_text(made).find("std::bad_alloc"), std::string::npos);

    const document bare = {{"outcome", "failed"}, {"internal_error", "stopped"}};
    const std::string text = tandura::import::summary_text(bare);
    EXPECT_NE(text.find("failed"), std::string::npos);
    EXPECT_NE(text.find("stopped"), std::string::npos);
    EXPECT_NE(tandura::import::summary_text(document::array()).find("failed"), std::string::npos);
}

}  // namespace
