// The dialog's choices as the import tool's words: each column choice one command-line option, each trait
// one CSV row whose fields survive commas and quotes, and anything that is not a choice refused.
#include "programmes/import_choices.hpp"

#include <gtest/gtest.h>

namespace tandura::programmes {
namespace {

using nlohmann::json;

// Feeds the dialog's JSON to the conversion and checks the three things it produces: column
// options, an optional traits table as CSV text, and progeny options. Column choices become
// separate argument words, so names with spaces or commas need no shell quoting, while trait
// fields are quoted by CSV rules. Absent or null choices produce nothing, and malformed ones make
// the whole conversion fail.
TEST(import_choices, columns_become_options_and_traits_a_quoted_traits_file) {
    const auto made = import_choices_of(json::parse(R"({
        "columns": {"accession": "id", "Notes, free text": "skip", "Plant height": "PH"},
        "traits": [{"code": "PH", "name": "Plant \"standing\" height", "unit": "cm", "decimals": 0,
                    "directions": "lower", "kind": "continuous"},
                   {"code": "CHALK", "name": "Chalk; 1-9", "kind": "rating", "min": 1, "max": 9}]
    })"));
    // Upper-case letters sort before lower-case ones, so "Notes, free text" and "Plant height"
    // come ahead of "accession". The value "skip" gives a skip option; other targets are written
    // as target=column.
    ASSERT_TRUE(made) << made.failure().message;
    // Object members arrive sorted by name.
    EXPECT_EQ(made.value().column_arguments,
              (std::vector<std::string>{"--skip-column", "Notes, free text", "--column", "PH=Plant height",
                                        "--column", "id=accession"}));
    ASSERT_TRUE(made.value().traits_csv);
    // Fields a trait does not give stay empty but keep their commas, so columns line up: CHALK has
    // no unit, decimals or directions, hence four commas in a row before "rating". Quotes inside a
    // field are doubled.
    EXPECT_EQ(*made.value().traits_csv,
              "code,name,unit,decimals,directions,kind,min,max\n"
              "PH,\"Plant \"\"standing\"\" height\",cm,0,lower,continuous,,\n"
              "CHALK,\"Chalk; 1-9\",,,,rating,1,9\n");
}

TEST(import_choices, no_choices_leave_the_import_as_the_files_say) {
    for (const char* args : {R"({})", R"({"columns": null, "traits": null})"}) {
        const auto made = import_choices_of(json::parse(args));
        ASSERT_TRUE(made) << args;
        EXPECT_TRUE(made.value().column_arguments.empty());
        // No traits means no table at all, which differs from a table holding only its header row.
        EXPECT_FALSE(made.value().traits_csv);
    }
}

TEST(import_choices, the_progeny_setting_goes_to_the_tool_as_its_options) {
    const auto made = import_choices_of(json::parse(R"({"progeny": {"type": "ril", "generation": "6"}})"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made.value().progeny_arguments,
              (std::vector<std::string>{"--progeny-type", "ril", "--generation", "6"}));
    EXPECT_TRUE(import_choices_of(json::object()).value().progeny_arguments.empty());
}

TEST(import_choices, what_is_not_a_choice_is_refused) {
    // Line breaks are refused in column names, in targets and in trait fields. The JSON escapes
    // inside these raw strings become real newline and carriage-return characters once parsed.
    for (const char* args : {
             R"({"columns": ["accession"]})",
             R"({"columns": {"accession": 1}})",
             R"({"columns": {"": "id"}})",
             R"({"columns": {"two\nlines": "id"}})",
             R"({"columns": {"accession": "i\rd"}})",
             R"({"traits": {"code": "PH"}})",
             R"({"traits": ["PH"]})",
             R"({"traits": [{"code": "PH", "unit": ["cm"]}]})",
             R"({"traits": [{"code": "PH", "name": "a\nb"}]})",
             R"({"progeny": {"type": "ril", "generation": "3"}})",
         }) {
        EXPECT_FALSE(import_choices_of(json::parse(args))) << args;
    }
}

}  // namespace
}  // namespace tandura::programmes
