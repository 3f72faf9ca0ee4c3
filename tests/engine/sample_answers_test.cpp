// The real engine's answers on the shipped sample bundle: metadata, predictions, pair lookups, rankings by
// mean and by usefulness (with parent caps) and refusals, each compared by its SHA-256 with a recorded
// answer.
#include <gtest/gtest.h>

#include <cstdio>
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

// How an answer is compared with its recording.
//
// Progeny SDs come from the linkage kernel's running sums, which are compiled for several instruction sets
// and chosen at run time; the AVX-512 version forms fused multiply-adds and the others do not, so their last
// bits differ between processors (the pool-wide cross product does not: its products are of ±0.5 or ±1 and
// exact). An answer that carries progeny SDs (a predict, any rank) is therefore compared in a canonical form:
// every floating-point number rounded to 9 significant digits, everything else, pair order included, as it
// is. On one machine the answer is still the same bytes every time. Pairs are ordered by exact scores, so two
// pairs whose scores agree to the last few bits could swap places on another processor and fail the
// comparison; the sample has no such near-tie. Answers without progeny SDs are pure double arithmetic in a
// fixed order and keep their exact bytes. The thread count changes nothing: the threads write disjoint parts
// of a result.
enum class form {
    exact,
    rounded,
};

struct recorded_answer {
    const char* sha256;
    form compared;
};

// SHA-256 of each answer in request order: of its bytes, or of its canonical form (recorded on an AVX-512
// machine and checked against a build without fused multiply-adds in the linkage kernel).
const std::vector<recorded_answer>& recorded_answers() {
    static const std::vector<recorded_answer> answers{
        {"5720bcd6fec6e8061d32421c00213c3a973b8171416e58620395a92c90751f5f", form::exact},
        {"0110540c8425f9ca6806c6016d5f74fa02556f65bea3383b390797473facd658", form::rounded},
        {"7c3baf8ddf6a54066e5b7dfd262558e1fe47676d7d8019e774fdbef83ca677e2", form::rounded},
        {"c647b41fb75d3b0637606cadc9fe8b9e439fcf7015c2c4da8143d740ccd293fc", form::rounded},
        {"01cc76b4921e9a822ad361ccd9d90b3ccdac0d8def79ad134626fe4b9bb5089e", form::rounded},
        {"3526b1c6cfefb5bc06546d15b0ff598ca82319dfe3a6802c101a6289ae660f0c", form::exact},
        {"db697dd352f3a35038f5525e32894ed3a0d4a4263aecf47664020371847ddbae", form::exact},
        {"61de2a4f099f689be04dfbc013649305237249584eb29824c07f76cd2c8d2686", form::exact},
        {"8da8596e750e9167e090f8a36caac18fe6d8f6c24f526a4356ac1528457bf43f", form::exact},
        {"7ed41a62ffa2630fbf2d2a73f0b0ea4447f85e086ab460b3e0f3203e6f25b0ec", form::exact},
        {"c6d6981db809d6e2dfbf56c2c6ee915888cb6590da992001acdefd2e63ca3a28", form::rounded},
        {"d790feda21d2d1b08b597b9f48b30e96cce3891b1426ec5803f44e7864d50d40", form::rounded},
        {"f52f81e4d6bbd661771bb82b26672615202d67481a77f6dd6320704d181e680c", form::rounded},
        {"aedca4d1a4dfe5834ab145568776d77e032606b1a7364770f6c53c920861390a", form::rounded},
        {"bc7e7f744a220b7488b508b2f3069c98ea1f9fc143306eb07fda5a8e2ad7eafb", form::rounded},
        {"8005477f08a0e2f93709815416f0721421c81179727b77587f65bfdd3b6b805d", form::rounded},
        {"02eca7869915a04b9f9f5a1d7a6816197fd70bd31f5e864fc532a37b76bd2ef8", form::exact},
        {"b1a1739e7f39bbf9035101a5b9588017d107fc501b0de80e2cecedba4a557555", form::exact},
        {"62658dab887ae7b859266fb9d0f168003449598a0fe070a74dee39afc17e60c7", form::exact},
        {"ac97c82a09b70521f1685efdf54484b61435fae24fa84173f753efe43e5a43c1", form::exact},
        {"3e51eda33e1f361ee50d6ca1f690ba07ac823f7a8f29f376d25c1d9a15d62e2d", form::exact},
        {"3190220a943cec07f5be02d1a8df77d5a457a03e166beb76e2b8fc527302455f", form::exact},
        {"764db10bd8a11fcfd237f75b44180d2a9a961b1c633a2ebdbf8a462462a15fd0", form::exact},
    };
    return answers;
}

constexpr int significant_digits = 9;

json rounded(const json& value) {
    if (value.is_number_float()) {
        char text[32];
        std::snprintf(text, sizeof text, "%.*e", significant_digits - 1, value.get<double>());
        return text;
    }
    if (!value.is_structured()) return value;
    json out = value.is_array() ? json::array() : json::object();
    if (value.is_array()) {
        for (const json& item : value) out.push_back(rounded(item));
    } else {
        for (const auto& [k, v] : value.items()) out[k] = rounded(v);
    }
    return out;
}

std::string canonical_form(const std::string& answer) {
    return rounded(json::parse(answer)).dump(-1, ' ', false, json::error_handler_t::replace);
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
        const std::string compared = want.compared == form::rounded ? canonical_form(*answer) : *answer;
        EXPECT_EQ(engine::bundle::sha256_hex(compared), want.sha256) << answer->substr(0, 300);
    }
    EXPECT_EQ(engine.wait_exit(), 0);
}

}  // namespace
}  // namespace tandura::test
