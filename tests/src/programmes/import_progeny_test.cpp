// The dialog's progeny setting turned into the import tool's options, and anything else refused.
#include <gtest/gtest.h>

#include "programmes/import_progeny.hpp"

namespace tandura::test {
namespace {

using nlohmann::json;

// Runs a table of settings through the progeny conversion, comparing the exact argument words on
// success and the error code on refusal. Type "ril" needs a generation given as a string from the
// accepted values, while "dh" must come without one. A missing or null setting succeeds with no
// options.
TEST(import_progeny, each_setting_becomes_the_tools_options_and_anything_else_is_refused) {
    using options = std::vector<std::string>;
    // An empty optional stands for a refusal, while an empty list stands for success with nothing
    // to pass. The "--out" row shows that option-like text is not passed on as a type.
    const std::vector<std::pair<json, std::optional<options>>> cases{
        {json::object(), options{}},
        {{{"progeny", nullptr}}, options{}},
        {{{"progeny", {{"type", "ril"}, {"generation", "4"}}}},
         options{"--progeny-type", "ril", "--generation", "4"}},
        {{{"progeny", {{"type", "ril"}, {"generation", "inf"}}}},
         options{"--progeny-type", "ril", "--generation", "inf"}},
        {{{"progeny", {{"type", "dh"}}}}, options{"--progeny-type", "dh"}},
        {{{"progeny", {{"type", "dh"}, {"generation", "4"}}}}, std::nullopt},
        {{{"progeny", {{"type", "ril"}, {"generation", "3"}}}}, std::nullopt},
        {{{"progeny", {{"type", "ril"}, {"generation", 4}}}}, std::nullopt},
        {{{"progeny", {{"type", "ril"}}}}, std::nullopt},
        {{{"progeny", {{"type", "--out"}}}}, std::nullopt},
        {{{"progeny", "ril"}}, std::nullopt},
    };
    for (const auto& [args, want] : cases) {
        SCOPED_TRACE(args.dump());
        const auto got = programmes::progeny_arguments(args);
        // This has to stop the test on a mismatch, because the branches below read the value or
        // the failure according to it.
        ASSERT_EQ(static_cast<bool>(got), want.has_value());
        if (got) {
            EXPECT_EQ(got.value(), *want);
        } else {
            EXPECT_EQ(got.failure().code, "argument");
        }
    }
}

}  // namespace
}  // namespace tandura::test
