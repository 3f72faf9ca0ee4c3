// The bundle's files: what is encoded decodes to the same bytes again, and parts of another format or of
// mismatched sizes are refused.
#include <gtest/gtest.h>

#include <functional>

#include "bundle/bundle.hpp"
#include "test_bundle.hpp"

namespace tandura::test {
namespace {

using files = bundle_files;

// Encoding the decoded bundle again and comparing bytes covers every file at once. A field lost on
// the way in could still go unnoticed there, so marker positions and one model's values are also
// compared with the source.
TEST(bundle_files, decode_gives_back_what_was_encoded) {
    const files encoded = engine::bundle::encode(synthetic_bundle_contents());
    auto decoded = engine::bundle::decode(file_views(encoded));
    ASSERT_TRUE(decoded) << decoded.failure().message;
    EXPECT_EQ(engine::bundle::encode(decoded.value()), encoded);
    EXPECT_EQ(decoded.value().map.positions_cm, synthetic_bundle_contents().map.positions_cm);
    EXPECT_EQ(decoded.value().models[0].breeding_values,
              synthetic_bundle_contents().models[0].breeding_values);
}

TEST(bundle_files, parts_of_another_format_or_size_are_refused) {
    // Each case damages one file and leaves the others intact. Flipping a bit with ^= 1 changes
    // the byte whatever it held, so these cases do not depend on the synthetic data.
    const std::vector<std::pair<const char*, std::function<void(files&)>>> cases{
        {"a model file of the first format",
         [](files& f) { file_named(f, "models.bin").replace(0, 8, "TBMODL01"); }},
        {"a model flag other than 0 or 1",
         [](files& f) {
             // A reference, so the write reaches the encoded file; the offset below comes to byte
             // 24 and holds as long as the first trait's code has two letters.
             std::string& m = file_named(f, "models.bin");
             m[8 + 12 + 2 + 2] = 2;  // magic, three counts, the code's length and "GY"
         }},
        {"models for other genotype rows", [](files& f) { file_named(f, "models.bin")[12] ^= 1; }},
        {"a map of other markers", [](files& f) { file_named(f, "map.bin")[9] ^= 1; }},
        {"a map of an unknown kernel", [](files& f) { file_named(f, "map.bin")[8] = 5; }},
        {"a map cut short", [](files& f) { file_named(f, "map.bin").pop_back(); }},
        {"no map", [](files& f) { std::erase_if(f, [](const auto& p) { return p.first == "map.bin"; }); }},
    };
    for (const auto& [name, damage] : cases) {
        SCOPED_TRACE(name);
        // Encoded afresh for each case, so damage from one does not carry over to the next.
        files f = engine::bundle::encode(synthetic_bundle_contents());
        damage(f);
        auto decoded = engine::bundle::decode(file_views(f));
        ASSERT_FALSE(decoded);
        // The code is shared by all the cases; the message is not compared.
        EXPECT_EQ(decoded.failure().code, "BUNDLE_INVALID");
    }
}

}  // namespace
}  // namespace tandura::test
