// The bundle's files: what is encoded decodes to the same bytes again, and parts of another format or of
// mismatched sizes are refused.
#include <gtest/gtest.h>

#include <functional>

#include "bundle/bundle.hpp"
#include "test_bundle.hpp"

namespace tandura::test {
namespace {

using files = std::vector<std::pair<std::string, std::string>>;

// The views point into the strings of the argument, so that collection must outlive the result and
// stay unchanged while it is in use.
std::vector<std::pair<std::string, std::string_view>> views(const files& f) {
    std::vector<std::pair<std::string, std::string_view>> out;
    for (const auto& [name, bytes] : f) out.emplace_back(name, bytes);
    return out;
}

// Returns a reference so that a case can damage the bytes in place. A misspelt name throws instead
// of leaving the bundle undamaged.
std::string& part(files& f, const std::string& name) {
    for (auto& [n, bytes] : f) {
        if (n == name) return bytes;
    }
    throw std::out_of_range(name);
}

TEST(bundle_files, decode_gives_back_what_was_encoded) {
    const files encoded = engine::bundle::encode(synthetic_bundle_contents());
    auto decoded = engine::bundle::decode(views(encoded));
    ASSERT_TRUE(decoded) << decoded.failure().message;
    // Encoding the decoded contents again compares every byte of every file; the checks below also
    // compare decoded numbers directly with the source values.
    EXPECT_EQ(engine::bundle::encode(decoded.value()), encoded);
    EXPECT_EQ(decoded.value().map.positions_cm, synthetic_bundle_contents().map.positions_cm);
    EXPECT_EQ(decoded.value().models[0].breeding_values,
              synthetic_bundle_contents().models[0].breeding_values);
}

TEST(bundle_files, parts_of_another_format_or_size_are_refused) {
    // Each entry damages one part in a fresh encoding. Some edits keep the file's size and alter a
    // single field, others change the length or drop the part, and all must end in the same error
    // code.
    const std::vector<std::pair<const char*, std::function<void(files&)>>> cases{
        {"a model file of the first format",
         [](files& f) { part(f, "models.bin").replace(0, 8, "TBMODL01"); }},
        {"a model flag other than 0 or 1",
         [](files& f) {
             // The offset is 8 + 12 + 2 + 2 = 24, the first byte after the first trait's code. It
             // shifts if the header or that code changes length.
             std::string& m = part(f, "models.bin");
             m[8 + 12 + 2 + 2] = 2;  // magic, three counts, the code's length and "GY"
         }},
        {"models for other genotype rows", [](files& f) { part(f, "models.bin")[12] ^= 1; }},
        {"a map of other markers", [](files& f) { part(f, "map.bin")[9] ^= 1; }},
        {"a map of an unknown kernel", [](files& f) { part(f, "map.bin")[8] = 5; }},
        {"a map cut short", [](files& f) { part(f, "map.bin").pop_back(); }},
        {"no map", [](files& f) { std::erase_if(f, [](const auto& p) { return p.first == "map.bin"; }); }},
    };
    for (const auto& [name, damage] : cases) {
        SCOPED_TRACE(name);
        // Encoding anew for each case keeps one case's damage out of the next.
        files f = engine::bundle::encode(synthetic_bundle_contents());
        damage(f);
        // The views are taken after the damage, because shortening a string or erasing a part
        // would leave earlier views out of date.
        auto decoded = engine::bundle::decode(views(f));
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.failure().code, "BUNDLE_INVALID");
    }
}

}  // namespace
}  // namespace tandura::test
