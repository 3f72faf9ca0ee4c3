// The real engine's answers on the shipped sample bundle, byte for byte: metadata, predictions, pair lookups,
// rankings by mean and by usefulness (with parent caps) and refusals, compared by their SHA-256 with the
// transcript recorded when the engine served exactly the four fixed traits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "bundle/bundle.hpp"
#include "driver/engine_process.hpp"

namespace tandura::test {
namespace {

using json = nlohmann::ordered_json;

// The transcript's requests, built from the bundle's own GY training parents so that they name real lines.
std::vector<std::string> sample_requests(const std::vector<std::string>& gy) {
    std::vector<std::string> lines;
    const auto add = [&](const char* operation, const json& members) {
        json r{{"protocol_version", "1.0.0"},
               {"request_id", "t" + std::to_string(lines.size())},
               {"operation", operation}};
        for (const auto& [k, v] : members.items()) r[k] = v;
        lines.push_back(r.dump());
    };
    const json none = json::object();
    add("metadata", none);
    add("predict", {{"parent_a", gy[0]}, {"parent_b", gy[1]}});
    add("predict", {{"parent_a", gy[5]}, {"parent_b", gy[17]}, {"traits", {"LB", "GY"}}});
    add("predict", {{"parent_a", gy[100]}, {"parent_b", gy[901]}, {"traits", {"DTF"}}});
    add("predict", {{"parent_a", gy[2]}, {"parent_b", gy[3]}, {"traits", {"NO", "LB", "DTF", "GY"}}});
    add("historical_pair", {{"parent_a", gy[0]}, {"parent_b", gy[1]}});
    add("historical_pair", {{"parent_a", gy[0]}, {"parent_b", "NOPE"}});
    add("predict", {{"parent_a", gy[0]}, {"parent_b", gy[0]}});
    add("predict", {{"parent_a", gy[0]}, {"parent_b", gy[1]}, {"traits", {"GY", "YIELD"}}});
    add("predict", {{"parent_a", gy[0]}, {"parent_b", gy[1]}, {"traits", json::array()}});
    const std::vector<std::string> pool(gy.begin(), gy.begin() + 300);
    json candidates = json::array();
    for (std::size_t i = 0; i < 60; ++i) {
        for (std::size_t j = i + 1; j < 60; ++j) candidates.push_back({pool[i], pool[j]});
    }
    const json all_four{{"GY", "maximize"}, {"DTF", "minimize"}, {"NO", "minimize"}, {"LB", "minimize"}};
    add("rank", {{"candidates", candidates},
                 {"objectives", {{"GY", "maximize"}, {"DTF", "minimize"}}},
                 {"weights", {{"GY", 2}, {"DTF", 1}}},
                 {"limit", 50}});
    add("rank", {{"pool", pool},
                 {"objectives", all_four},
                 {"weights", {{"GY", 2}, {"DTF", 1}, {"NO", 0.5}, {"LB", 1}}},
                 {"limit", 100}});
    add("rank",
        {{"pool", pool},
         {"objectives", {{"GY", "maximize"}, {"DTF", "maximize"}, {"NO", "minimize"}, {"LB", "minimize"}}},
         {"criterion", "usefulness"},
         {"limit", 100},
         {"max_uses_per_parent", 2}});
    add("rank", {{"pool", std::vector<std::string>(gy.begin(), gy.begin() + 1000)},
                 {"objectives", {{"GY", "maximize"}, {"LB", "minimize"}}},
                 {"criterion", "usefulness"},
                 {"selected_fraction", 0.05},
                 {"limit", 200},
                 {"max_uses_per_parent", 1}});
    const std::vector<std::string> small(pool.begin(), pool.begin() + 40);
    add("rank",
        {{"pool", small}, {"objectives", {{"LB", "minimize"}}}, {"criterion", "mean"}, {"limit", 1000}});
    add("rank", {{"pool", small}, {"objectives", {{"NO", "minimize"}}}, {"criterion", "usefulness"}});
    add("rank", {{"pool", pool}, {"objectives", {{"GY", "maximize"}}}, {"weights", {{"DTF", 0.5}}}});
    add("rank", {{"pool", pool}, {"objectives", {{"GY", "maximize"}}}, {"weights", {{"NO", 0.5}}}});
    add("rank", {{"pool", pool}, {"objectives", {{"GY", "minimize"}}}});
    add("rank", {{"pool", pool}, {"objectives", {{"YLD", "maximize"}}}});
    add("rank", {{"pool", pool}, {"objectives", {{"DTF", "earlier"}}}});
    add("rank", {{"pool", pool}, {"objectives", json::object()}});
    add("rank", {{"pool", pool},
                 {"objectives", {{"GY", "maximize"}, {"DTF", "minimize"}}},
                 {"weights", {{"GY", 0}}}});
    return lines;
}

TEST(sample_answers, the_shipped_bundle_answers_exactly_as_recorded) {
    const std::filesystem::path bundle = TANDURA_SHIPPED_BUNDLE;
    if (!std::filesystem::exists(bundle / "manifest.json")) GTEST_SKIP() << "no shipped bundle in this build";
    const json metadata = json::parse(std::ifstream(bundle / "metadata.json"));
    const auto gy = metadata.at("traits").at("GY").at("training_parent_ids").get<std::vector<std::string>>();
    ASSERT_GE(gy.size(), 1000U);

    engine::driver::engine_process engine(TANDURA_TEST_ENGINE, bundle.string());
    std::string transcript;
    for (const std::string& request : sample_requests(gy)) {
        engine.send(request + "\n");
        const std::optional<std::string> answer = engine.read_line();
        ASSERT_TRUE(answer) << request.substr(0, 200);
        transcript += *answer + "\n";
    }
    EXPECT_EQ(engine.wait_exit(), 0);
    // Recorded with the engine of the four fixed traits; its metadata answer then gained `trait_table` at
    // the end, every other member and every other answer unchanged.
    EXPECT_EQ(engine::bundle::sha256_hex(transcript),
              "7e5b8ae539547fbe4c29f3efd9c16bc80508a8e3fa4f6ec58ed25eb258583a00");
    const std::size_t first_end = transcript.find('\n');
    EXPECT_EQ(engine::bundle::sha256_hex(transcript.substr(first_end + 1)),
              "b958a53429537da8c0ed0cd038a4738f57a63e66ad24787a989c536c580d9ab9");
}

}  // namespace
}  // namespace tandura::test
