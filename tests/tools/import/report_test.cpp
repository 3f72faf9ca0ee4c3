// The report of a failed import is whole whatever failed: the summary of a report that lacks its problem
// lists (as one made in haste after an exception did) is still text, never an abort.
#include <gtest/gtest.h>

#include <string>

#include "diagnostics.hpp"
#include "report.hpp"

namespace {

using tandura::import::document;

TEST(import_report, a_failure_report_is_whole_and_any_report_can_be_summarised) {
    const document made = tandura::import::failure_report("Lowland", "std::bad_alloc");
    for (const char* key :
         {"outcome", "internal_error", "error_count", "errors", "error_groups", "warnings", "timings"})
        EXPECT_TRUE(made.contains(key)) << key;
    EXPECT_NE(tandura::import::summary_text(made).find("std::bad_alloc"), std::string::npos);

    const document bare = {{"outcome", "failed"}, {"internal_error", "stopped"}};
    const std::string text = tandura::import::summary_text(bare);
    EXPECT_NE(text.find("failed"), std::string::npos);
    EXPECT_NE(text.find("stopped"), std::string::npos);
    EXPECT_NE(tandura::import::summary_text(document::array()).find("failed"), std::string::npos);
}

// Many slips of one kind are one line with its count, its first places and how many more; a kind of error
// in another file, or with another message, is its own group, and every group names its file.
TEST(import_report, errors_are_grouped_by_kind_and_file_with_counts) {
    tandura::import::diagnostics found;
    for (std::size_t line = 2; line < 2 + 851; ++line)
        found.error("not_a_number", "GY value is not a number", {"phenotypes.csv", line, 4, "GY", "x"});
    found.error("not_a_number", "GY value is not a number", {"trials.csv", 7, 4, "GY", "y"});
    found.error("missing_trial", "the row has no trial", {"phenotypes.csv", 9, 2, "trial", ""});
    document report = tandura::import::problems_document(found);
    report["outcome"] = "failed";

    ASSERT_EQ(report["error_groups"].size(), 3U);
    EXPECT_EQ(report["error_groups"][0]["count"], 851);
    EXPECT_EQ(report["error_groups"][0]["file"], "phenotypes.csv");
    EXPECT_EQ(report["error_groups"][1]["file"], "trials.csv");
    const std::string text = tandura::import::summary_text(report);
    EXPECT_NE(text.find("phenotypes.csv: GY value is not a number (851)"), std::string::npos) << text;
    EXPECT_NE(text.find("… and 846 more like this"), std::string::npos) << text;
    EXPECT_NE(text.find("trials.csv: GY value is not a number\n"), std::string::npos) << text;
    EXPECT_NE(text.find("phenotypes.csv: the row has no trial"), std::string::npos) << text;
}

// A trait the import kept but could not model is named with its reason, beside the traits validated.
TEST(import_report, the_summary_says_why_a_trait_is_not_modelled) {
    const document report = {
        {"outcome", "done"},
        {"validation", {{"PH", {{"cross_validated_spearman", 0.67}}}}},
        {"traits",
         {{{"code", "PH"}, {"modelled", true}},
          {{"code", "HR"},
           {"modelled", false},
           {"not_modelled_reason", "only 3 lines with records; at least 8 are needed"}}}}};
    const std::string text = tandura::import::summary_text(report);
    EXPECT_NE(text.find("HR"), std::string::npos) << text;
    EXPECT_NE(text.find("not modelled: only 3 lines with records; at least 8 are needed"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("PH                not modelled"), std::string::npos) << text;
}

}  // namespace
