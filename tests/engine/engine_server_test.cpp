// The engine's answers to requests, in-process against a bundle trained on the synthetic programme: every
// error code by its rule, prediction results and the ranking's eligibility, order, limit and formula.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "bundle/bundle.hpp"
#include "server/engine_server.hpp"
#include "synthetic_programme.hpp"
#include "test_bundle.hpp"
#include "training.hpp"

namespace tandura::test {
namespace {

using json = nlohmann::ordered_json;

class engine_server_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto loaded = engine::bundle::load_bundle(synthetic_bundle_dir());
        ASSERT_TRUE(loaded) << loaded.failure().message;
        s_server = new engine::server::engine_server(std::move(loaded.value().metadata_text),
                                                     std::move(loaded.value().model));
        const synthetic_programme p = make_synthetic_programme();
        for (const auto& pair : train::recorded_pairs(p.inputs.pedigree)) s_recorded.insert(pair);
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }

    static json ask(const std::string& line) {
        const std::optional<std::string> answer = s_server->answer(line);
        if (!answer) return nullptr;
        EXPECT_EQ(answer->find('\n'), std::string::npos);
        return json::parse(*answer);
    }
    static json ok_result(const std::string& line) {
        const json response = ask(line);
        EXPECT_TRUE(response.at("ok").get<bool>()) << response.dump();
        return response.value("result", json());
    }
    static bool recorded(const std::string& a, const std::string& b) {
        return s_recorded.count(std::minmax(a, b)) != 0;
    }
    static json rank(const json& candidates, const json& objectives,
                     std::optional<json> weights = std::nullopt, int limit = 1000) {
        json members{{"candidates", candidates}, {"objectives", objectives}};
        if (weights) members["weights"] = *weights;
        members["limit"] = limit;
        return ok_result(request_line("rank", "rank", members));
    }

    static engine::server::engine_server* s_server;
    static std::set<std::pair<std::string, std::string>> s_recorded;
};

engine::server::engine_server* engine_server_test::s_server = nullptr;
std::set<std::pair<std::string, std::string>> engine_server_test::s_recorded;

std::string with(const std::string& operation, const json& members) {
    return request_line("r", operation, members);
}

// A request line with `raw` spliced in as its last members, exactly as written.
std::string with_raw(const std::string& operation, const json& members, const std::string& raw) {
    std::string line = with(operation, members);
    line.insert(line.size() - 1, "," + raw);
    return line;
}

struct error_case {
    const char* name;
    std::string line;
    const char* code;
    bool id_readable;
};

TEST_F(engine_server_test, every_error_code_is_raised_by_its_rule) {
    const json gy_max{{"GY", "maximize"}};
    const json pair = json::array({json::array({"L01", "L02"})});
    const std::vector<error_case> cases{
        {"not JSON", "not json", "REQUEST_INVALID", false},
        {"not an object", "[1,2]", "REQUEST_INVALID", false},
        {"text after the object", with("metadata", json::object()) + " x", "REQUEST_INVALID", false},
        {"truncated JSON", R"({"protocol_version":"1.0.0","request_id":"r","operation":)", "REQUEST_INVALID",
         false},
        {"broken JSON inside a member keeps the id read before it",
         R"({"protocol_version":"1.0.0","request_id":"r","operation":"predict","traits":["GY",,]})",
         "REQUEST_INVALID", true},
        {"malformed number in a member the engine ignores",
         with_raw("metadata", json::object(), R"("x":NaN)"), "REQUEST_INVALID", true},
        {"malformed atom where the limit goes",
         with_raw("rank", {{"candidates", pair}, {"objectives", gy_max}}, R"("limit":nope)"),
         "REQUEST_INVALID", true},
        {"bad escape in an ignored string", with_raw("metadata", json::object(), R"("note":"\q")"),
         "REQUEST_INVALID", true},
        {"bad atom deep in an ignored member", with_raw("metadata", json::object(), R"("x":[{"y":[tru]}])"),
         "REQUEST_INVALID", true},
        {"nesting deeper than any request needs",
         with_raw("metadata", json::object(), "\"x\":" + std::string(2000, '[') + std::string(2000, ']')),
         "REQUEST_INVALID", true},
        {"request_id missing", R"({"protocol_version":"1.0.0","operation":"metadata"})", "REQUEST_INVALID",
         false},
        {"request_id not a string", R"({"protocol_version":"1.0.0","request_id":7,"operation":"metadata"})",
         "REQUEST_INVALID", false},
        {"protocol_version missing", R"({"request_id":"r","operation":"metadata"})", "REQUEST_INVALID", true},
        {"operation missing", R"({"protocol_version":"1.0.0","request_id":"r"})", "REQUEST_INVALID", true},
        {"other protocol version", R"({"protocol_version":"2.0.0","request_id":"r","operation":"metadata"})",
         "PROTOCOL_UNSUPPORTED", true},
        {"unknown operation", with("train", json::object()), "OPERATION_UNKNOWN", true},
        {"parent missing", with("predict", {{"parent_b", "L02"}}), "PARENT_MALFORMED", true},
        {"parent not a string", with("predict", {{"parent_a", 42}, {"parent_b", "L02"}}), "PARENT_MALFORMED",
         true},
        {"parent blank", with("historical_pair", {{"parent_a", "  "}, {"parent_b", "L02"}}),
         "PARENT_MALFORMED", true},
        {"parent with a control character",
         with("predict", {{"parent_a",
                           "L0\x01"
                           "1"},
                          {"parent_b", "L02"}}),
         "PARENT_MALFORMED", true},
        {"parent too long", with("predict", {{"parent_a", std::string(129, 'L')}, {"parent_b", "L02"}}),
         "PARENT_MALFORMED", true},
        {"traits not an array", with("predict", {{"parent_a", "L01"}, {"parent_b", "L02"}, {"traits", "GY"}}),
         "REQUEST_INVALID", true},
        {"traits empty",
         with("predict", {{"parent_a", "L01"}, {"parent_b", "L02"}, {"traits", json::array()}}),
         "TRAIT_INVALID", true},
        {"unknown trait",
         with("predict", {{"parent_a", "L01"}, {"parent_b", "L02"}, {"traits", {"GY", "YIELD"}}}),
         "TRAIT_INVALID", true},
        {"unknown parent", with("predict", {{"parent_a", "X1"}, {"parent_b", "L02"}}), "PARENT_UNKNOWN",
         true},
        {"unknown parent in a pair lookup",
         with("historical_pair", {{"parent_a", "L01"}, {"parent_b", "l02"}}), "PARENT_UNKNOWN", true},
        {"same line twice after trimming", with("predict", {{"parent_a", " L01 "}, {"parent_b", "L01"}}),
         "SELF_CROSS", true},
        {"self pair lookup", with("historical_pair", {{"parent_a", "L03"}, {"parent_b", "L03"}}),
         "SELF_CROSS", true},
        {"parent without genotype", with("predict", {{"parent_a", "L01"}, {"parent_b", "N01"}}),
         "GENOTYPE_UNAVAILABLE", true},
        {"objectives missing", with("rank", {{"candidates", pair}}), "OBJECTIVE_INVALID", true},
        {"objectives empty", with("rank", {{"candidates", pair}, {"objectives", json::object()}}),
         "OBJECTIVE_INVALID", true},
        {"direction the trait refuses",
         with("rank", {{"candidates", pair}, {"objectives", {{"GY", "minimize"}}}}), "OBJECTIVE_INVALID",
         true},
        {"direction unknown", with("rank", {{"candidates", pair}, {"objectives", {{"DTF", "earlier"}}}}),
         "OBJECTIVE_INVALID", true},
        {"objective trait unknown",
         with("rank", {{"candidates", pair}, {"objectives", {{"YLD", "maximize"}}}}), "TRAIT_INVALID", true},
        {"trait error outranks a direction error",
         with("rank", {{"candidates", pair}, {"objectives", {{"GY", "up"}, {"YLD", "maximize"}}}}),
         "TRAIT_INVALID", true},
        {"weight zero",
         with("rank", {{"candidates", pair}, {"objectives", gy_max}, {"weights", {{"GY", 0}}}}),
         "WEIGHTS_INVALID", true},
        {"weight negative",
         with("rank", {{"candidates", pair}, {"objectives", gy_max}, {"weights", {{"GY", -1}}}}),
         "WEIGHTS_INVALID", true},
        {"weight not a number",
         with("rank", {{"candidates", pair}, {"objectives", gy_max}, {"weights", {{"GY", "1"}}}}),
         "WEIGHTS_INVALID", true},
        {"weights not an object",
         with("rank", {{"candidates", pair}, {"objectives", gy_max}, {"weights", json::array({1})}}),
         "WEIGHTS_INVALID", true},
        {"weight without objective",
         with("rank", {{"candidates", pair}, {"objectives", gy_max}, {"weights", {{"NO", 1}}}}),
         "WEIGHTS_INVALID", true},
        {"DTF weight without DTF direction",
         with("rank", {{"candidates", pair}, {"objectives", gy_max}, {"weights", {{"GY", 1}, {"DTF", 0.5}}}}),
         "DTF_OBJECTIVE_REQUIRED", true},
        {"limit zero", with("rank", {{"candidates", pair}, {"objectives", gy_max}, {"limit", 0}}),
         "REQUEST_INVALID", true},
        {"limit fractional", with("rank", {{"candidates", pair}, {"objectives", gy_max}, {"limit", 2.5}}),
         "REQUEST_INVALID", true},
        {"candidates missing", with("rank", {{"objectives", gy_max}}), "REQUEST_INVALID", true},
        {"candidates not an array", with("rank", {{"candidates", "L01"}, {"objectives", gy_max}}),
         "REQUEST_INVALID", true},
        {"candidate not a pair",
         with("rank", {{"candidates", json::array({json::array({"L01"})})}, {"objectives", gy_max}}),
         "REQUEST_INVALID", true},
        {"candidate id not a string",
         with("rank", {{"candidates", json::array({json::array({"L01", 7})})}, {"objectives", gy_max}}),
         "PARENT_MALFORMED", true},
        {"candidate id blank",
         with("rank", {{"candidates", json::array({json::array({"L01", " "})})}, {"objectives", gy_max}}),
         "PARENT_MALFORMED", true},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.name);
        const json response = ask(c.line);
        ASSERT_TRUE(response.is_object());
        EXPECT_EQ(response.at("protocol_version"), "1.0.0");
        EXPECT_FALSE(response.at("ok").get<bool>());
        EXPECT_EQ(response.at("error").at("code"), c.code);
        EXPECT_TRUE(response.at("error").at("message").is_string());
        EXPECT_EQ(response.at("request_id"), c.id_readable ? json("r") : json(nullptr));
    }
}

TEST_F(engine_server_test, blank_lines_get_no_answer) {
    for (const char* line : {"", "   ", "\t \r"}) EXPECT_FALSE(s_server->answer(line).has_value()) << line;
}

TEST_F(engine_server_test, predict_answers_the_resolved_pair_with_the_requested_traits_in_trait_order) {
    const json all = ok_result(with("predict", {{"parent_a", " L01"}, {"parent_b", "L02 "}}));
    EXPECT_EQ(all.at("bundle_version"), "final-v1");
    EXPECT_EQ(all.at("parent_ids"), json::array({"L01", "L02"}));
    std::vector<std::string> keys;
    for (const auto& [key, entry] : all.at("predictions").items()) {
        keys.push_back(key);
        EXPECT_TRUE(std::isfinite(entry.at("value").get<double>()));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"GY", "DTF", "NO", "LB"}));
    EXPECT_EQ(all.at("predictions").at("NO").at("units"), "modified SES IRRI rating points");
    EXPECT_EQ(all.at("is_historical_pair").get<bool>(), recorded("L01", "L02"));

    const json some =
        ok_result(with("predict", {{"parent_a", "L24"}, {"parent_b", "L01"}, {"traits", {"NO", "GY"}}}));
    keys.clear();
    for (const auto& [key, entry] : some.at("predictions").items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"GY", "NO"}));
}

TEST_F(engine_server_test, a_pair_predicts_the_same_in_either_order_and_agrees_with_the_pair_lookup) {
    const auto& [a, b] = *s_recorded.begin();
    const json forward = ok_result(with("predict", {{"parent_a", a}, {"parent_b", b}}));
    const json backward = ok_result(with("predict", {{"parent_a", b}, {"parent_b", a}}));
    EXPECT_EQ(forward.at("predictions"), backward.at("predictions"));
    EXPECT_TRUE(forward.at("is_historical_pair").get<bool>());
    EXPECT_EQ(backward.at("parent_ids"), json::array({b, a}));
    EXPECT_TRUE(ok_result(with("historical_pair", {{"parent_a", b}, {"parent_b", a}}))
                    .at("is_historical_pair")
                    .get<bool>());
    // Recorded pairs of lines without genotype count too.
    EXPECT_TRUE(ok_result(with("historical_pair", {{"parent_a", "N02"}, {"parent_b", "N01"}}))
                    .at("is_historical_pair")
                    .get<bool>());
}

// An unrecorded partner for both L22 and its genetic copy L23, and other unrecorded pairs among founders.
std::string tie_partner(const std::set<std::pair<std::string, std::string>>& recorded) {
    for (int i = 1; i <= 21; ++i) {
        char id[8];
        std::snprintf(id, sizeof id, "L%02d", i);
        if (recorded.count(std::minmax<std::string>(id, "L22")) == 0 &&
            recorded.count(std::minmax<std::string>(id, "L23")) == 0) {
            return id;
        }
    }
    return {};
}

TEST_F(engine_server_test, rank_counts_only_eligible_unrecorded_distinct_pairs) {
    const auto& [ra, rb] = *s_recorded.begin();
    const std::string partner = tie_partner(s_recorded);
    ASSERT_FALSE(partner.empty());
    const json candidates = json::array({
        json::array({partner, "L22"}),  // eligible
        json::array({"L22", partner}),  // the same pair again, reversed: counted once
        json::array({"L03", "L03"}),    // self-cross
        json::array({ra, rb}),          // recorded cross
        json::array({"L01", "X1"}),     // unknown line
        json::array({"L01", "N01"}),    // no genotype
        json::array({"L01", "G99"}),    // genotyped, never a parent: eligible all the same
    });
    for (const json& objectives : {json{{"GY", "maximize"}}, json{{"GY", "maximize"}, {"LB", "minimize"}}}) {
        SCOPED_TRACE(objectives.dump());
        const json ranked = rank(candidates, objectives);
        EXPECT_EQ(ranked.at("eligible_candidate_count"), 2);
        ASSERT_EQ(ranked.at("candidates").size(), 2U);
    }
}

TEST_F(engine_server_test, equal_scores_keep_submission_order) {
    const std::string partner = tie_partner(s_recorded);
    for (const auto& order :
         {std::vector<std::string>{"L22", "L23"}, std::vector<std::string>{"L23", "L22"}}) {
        const json result =
            rank(json::array({json::array({partner, order[0]}), json::array({partner, order[1]}),
                              json::array({"L01", "L02"}), json::array({"L04", "L05"})}),
                 {{"DTF", "minimize"}, {"GY", "maximize"}});
        std::vector<std::string> seconds;
        double tied_score = std::nan("");
        for (const json& c : result.at("candidates")) {
            const std::string b = c.at("parent_ids")[1];
            if (b != "L22" && b != "L23") continue;
            seconds.push_back(b);
            if (std::isnan(tied_score)) {
                tied_score = c.at("application_prioritization_score");
            } else {
                EXPECT_EQ(c.at("application_prioritization_score").get<double>(), tied_score);
            }
        }
        EXPECT_EQ(seconds, order);
    }
}

TEST_F(engine_server_test, rank_scores_follow_the_documented_formula_and_limit_keeps_the_best) {
    json candidates = json::array();
    for (int a = 1; a <= 22; ++a) {
        for (int b = a + 1; b <= 22; ++b) {
            char ia[8];
            char ib[8];
            std::snprintf(ia, sizeof ia, "L%02d", a);
            std::snprintf(ib, sizeof ib, "L%02d", b);
            candidates.push_back(json::array({ia, ib}));
        }
    }
    // Objectives listed out of trait order come back in trait order; weights as applied.
    const json objectives{{"LB", "minimize"}, {"GY", "maximize"}, {"DTF", "maximize"}};
    const json weights{{"GY", 2.0}, {"LB", 0.5}};
    const json full = rank(candidates, objectives, weights, 1000);
    EXPECT_EQ(full.at("objectives").dump(), R"({"GY":"maximize","DTF":"maximize","LB":"minimize"})");
    EXPECT_EQ(full.at("weights").dump(), R"({"GY":2.0,"DTF":1.0,"LB":0.5})");

    const json& ranked = full.at("candidates");
    const std::size_t n = ranked.size();
    ASSERT_EQ(full.at("eligible_candidate_count").get<std::size_t>(), n);
    ASSERT_GT(n, 100U);
    const std::vector<std::pair<std::string, double>> terms{{"GY", 2.0}, {"DTF", 1.0}, {"LB", -0.5}};
    std::vector<double> expected(n, 0.0);
    for (const auto& [trait, signed_weight] : terms) {
        double mean = 0.0;
        for (const json& c : ranked)
            mean += c.at("predictions").at(trait).at("value").get<double>() / static_cast<double>(n);
        double var = 0.0;
        for (const json& c : ranked)
            var += std::pow(c.at("predictions").at(trait).at("value").get<double>() - mean, 2) /
                   static_cast<double>(n);
        for (std::size_t k = 0; k < n; ++k) {
            const double v = ranked[k].at("predictions").at(trait).at("value");
            expected[k] += signed_weight * (v - mean) / std::sqrt(var) / 3.5;
        }
    }
    for (std::size_t k = 0; k < n; ++k) {
        EXPECT_NEAR(ranked[k].at("application_prioritization_score").get<double>(), expected[k], 1e-9);
        if (k > 0) {
            EXPECT_GE(ranked[k - 1].at("application_prioritization_score"),
                      ranked[k].at("application_prioritization_score"));
        }
        EXPECT_FALSE(ranked[k].at("predictions").contains("NO"));
    }

    const json top = rank(candidates, objectives, weights, 5);
    EXPECT_EQ(top.at("eligible_candidate_count").get<std::size_t>(), n);
    ASSERT_EQ(top.at("candidates").size(), 5U);
    for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(top.at("candidates")[k], ranked[k]);
}

TEST_F(engine_server_test, a_trait_with_no_spread_among_eligible_pairs_contributes_nothing) {
    // One eligible pair: every z is 0, so the score is 0 rather than a division by zero.
    const std::string partner = tie_partner(s_recorded);
    const json result = rank(json::array({json::array({partner, "L22"})}), {{"GY", "maximize"}});
    ASSERT_EQ(result.at("candidates").size(), 1U);
    EXPECT_EQ(result.at("candidates")[0].at("application_prioritization_score").get<double>(), 0.0);
}

}  // namespace
}  // namespace tandura::test
