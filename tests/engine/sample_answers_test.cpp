// The real engine's answers on the shipped sample bundle, byte for byte: metadata, predictions, pair lookups,
// rankings by mean and by usefulness (with parent caps) and refusals, each compared by its SHA-256 with the
// answer recorded when the engine served exactly the four fixed traits.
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

// How an answer stands to the one recorded with the engine of the four fixed traits.
enum class since {
    unchanged,
    // a predict of several traits: the same bytes once its trailing `genetic_correlations` is taken off
    gained_correlations,
    // a usefulness rank of several traits, now ranked on the index's own spread: a new recording
    ranked_on_the_index,
};

struct recorded_answer {
    const char* sha256;
    since change;
};

// SHA-256 of each answer in request order. The metadata answer is the recorded one with `trait_table`
// appended, as the engine of trait tables first served it; the two usefulness ranks of several traits are
// recorded anew (requests t12 and t13), every other answer is the old engine's.
const std::vector<recorded_answer>& recorded_answers() {
    static const std::vector<recorded_answer> answers{
        {"5720bcd6fec6e8061d32421c00213c3a973b8171416e58620395a92c90751f5f", since::unchanged},
        {"1316f4667df0af26ebf40c7333980010470f35939e136fa11989295083a7ef26", since::gained_correlations},
        {"91bdbef4ed0191cf79804297a784a72753a83ffc1538980a8ff26f10132b5722", since::gained_correlations},
        {"5944426775ffdd7fc875dd79727660e1f2465d89c45d48ada5bcf882b362720b", since::unchanged},
        {"8579d0adeef20db45f92a1b0d1ec27b35fdc903f622d38dba5d420db738a5df8", since::gained_correlations},
        {"3526b1c6cfefb5bc06546d15b0ff598ca82319dfe3a6802c101a6289ae660f0c", since::unchanged},
        {"db697dd352f3a35038f5525e32894ed3a0d4a4263aecf47664020371847ddbae", since::unchanged},
        {"61de2a4f099f689be04dfbc013649305237249584eb29824c07f76cd2c8d2686", since::unchanged},
        {"8da8596e750e9167e090f8a36caac18fe6d8f6c24f526a4356ac1528457bf43f", since::unchanged},
        {"7ed41a62ffa2630fbf2d2a73f0b0ea4447f85e086ab460b3e0f3203e6f25b0ec", since::unchanged},
        {"658eb83864e53edfbf0c644137ec1d55a1e32f2c0d10a0a66bf369fddd442760", since::unchanged},
        {"fcbad5af6d7a58e7a1a5a610f8d3cff5a076b6bc5d1cf96ffbb62ceeb649b455", since::unchanged},
        {"527651973cd7881d49ae793ab562e3438cd52b61cff7520a8715905753582c43", since::ranked_on_the_index},
        {"7814e34a44b86a1a93e3b098a51706e700856837de05de1bc5158aea210eae2f", since::ranked_on_the_index},
        {"a18d5c8271e63478d8c9267f5785abe5e08aed3503793524cadb0c15a201fea7", since::unchanged},
        {"f72f97b3cc14920d75740f8c965a11e02df8baff4d76ce60e2b5a37ab915971c", since::unchanged},
        {"02eca7869915a04b9f9f5a1d7a6816197fd70bd31f5e864fc532a37b76bd2ef8", since::unchanged},
        {"b1a1739e7f39bbf9035101a5b9588017d107fc501b0de80e2cecedba4a557555", since::unchanged},
        {"62658dab887ae7b859266fb9d0f168003449598a0fe070a74dee39afc17e60c7", since::unchanged},
        {"ac97c82a09b70521f1685efdf54484b61435fae24fa84173f753efe43e5a43c1", since::unchanged},
        {"3e51eda33e1f361ee50d6ca1f690ba07ac823f7a8f29f376d25c1d9a15d62e2d", since::unchanged},
        {"3190220a943cec07f5be02d1a8df77d5a457a03e166beb76e2b8fc527302455f", since::unchanged},
        {"764db10bd8a11fcfd237f75b44180d2a9a961b1c633a2ebdbf8a462462a15fd0", since::unchanged},
    };
    return answers;
}

std::string without_correlations(const std::string& answer) {
    json parsed = json::parse(answer);
    EXPECT_TRUE(parsed.at("result").contains("genetic_correlations")) << answer.substr(0, 200);
    parsed.at("result").erase("genetic_correlations");
    return parsed.dump(-1, ' ', false, json::error_handler_t::replace);
}

TEST(sample_answers, the_shipped_bundle_answers_exactly_as_recorded) {
    const std::filesystem::path bundle = TANDURA_SHIPPED_BUNDLE;
    if (!std::filesystem::exists(bundle / "manifest.json")) GTEST_SKIP() << "no shipped bundle in this build";
    const json metadata = json::parse(std::ifstream(bundle / "metadata.json"));
    const auto gy = metadata.at("traits").at("GY").at("training_parent_ids").get<std::vector<std::string>>();
    ASSERT_GE(gy.size(), 1000U);

    engine::driver::engine_process engine(TANDURA_TEST_ENGINE, bundle.string());
    const std::vector<std::string> requests = sample_requests(gy);
    ASSERT_EQ(requests.size(), recorded_answers().size());
    for (std::size_t k = 0; k < requests.size(); ++k) {
        SCOPED_TRACE("request t" + std::to_string(k));
        engine.send(requests[k] + "\n");
        const std::optional<std::string> answer = engine.read_line();
        ASSERT_TRUE(answer) << requests[k].substr(0, 200);
        const recorded_answer& want = recorded_answers()[k];
        const std::string compared =
            want.change == since::gained_correlations ? without_correlations(*answer) : *answer;
        EXPECT_EQ(engine::bundle::sha256_hex(compared), want.sha256) << answer->substr(0, 300);
    }
    EXPECT_EQ(engine.wait_exit(), 0);
}

}  // namespace
}  // namespace tandura::test
