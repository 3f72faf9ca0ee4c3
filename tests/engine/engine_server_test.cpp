// The engine's answers to requests, in-process against a bundle trained on the synthetic programme: every
// error code by its rule, prediction results with their progeny spread, and the ranking's eligibility, order,
// limit, formula, pools, criteria and parent caps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "bundle/bundle.hpp"
#include "model/genotype_packing.hpp"
#include "model/linkage.hpp"
#include "server/engine_server.hpp"
#include "synthetic_programme.hpp"
#include "test_bundle.hpp"
#include "training.hpp"

namespace tandura::test {
namespace {

using json = nlohmann::ordered_json;

// Holds the engine and the helpers that the tests go through. `rank` and `rank_with` build a
// request, `ok_result` expects it to succeed and unwraps its result, and `ask` underneath sends
// the text and parses the answer. Tests that need an altered bundle build an engine of their own,
// so the shared one keeps answering from the same data.
class engine_server_test : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, as loading the bundle for each test would
    // repeat the same work.
    static void SetUpTestSuite() {
        auto loaded = engine::bundle::load_bundle(synthetic_bundle_dir());
        ASSERT_TRUE(loaded) << loaded.failure().message;
        shared().server = std::make_unique<engine::server::engine_server>(
            std::move(loaded.value().metadata_text), std::move(loaded.value().model));
        const synthetic_programme p = make_synthetic_programme();
        // The pairs come from the same pedigree the bundle was trained on. `recorded` looks them
        // up with the smaller id first, so they have to be stored in that order.
        for (const auto& pair : train::recorded_pairs(p.inputs.pedigree)) shared().recorded.insert(pair);
    }
    // Frees the engine when the suite ends instead of at program exit, where the static state
    // would otherwise destroy it.
    static void TearDownTestSuite() { shared().server.reset(); }

    // One engine for the whole suite, and the pairs its pedigree records.
    struct suite_state {
        std::unique_ptr<engine::server::engine_server> server;
        std::set<std::pair<std::string, std::string>> recorded;
    };
    // A static inside the function is built on the first call, so it does not depend on the order
    // in which other globals are initialised.
    static suite_state& shared() {
        static suite_state state;
        return state;
    }
    static engine::server::engine_server& server() { return *shared().server; }
    static const std::set<std::pair<std::string, std::string>>& recorded_pairs() { return shared().recorded; }

    // The bundle's mean and SD of cross means for a trait.
    static std::pair<double, double> scale(const std::string& code) {
        // `code` has to be a known trait code, because the lookup's result is dereferenced
        // directly.
        const auto t = engine::model::trait_from_code(code);
        const auto& m = synthetic_bundle_contents().models[engine::model::index_of(*t)];
        return {m.mean, m.sd};
    }

    // Returns JSON null when the engine gives no answer, so a caller can tell that from a refusal,
    // which is an object.
    static json ask(const std::string& line) {
        const std::optional<std::string> answer = server().answer(line);
        if (!answer) return nullptr;
        // Requests and answers are one line each; a line break inside an answer would split it in
        // two for a reader that goes line by line.
        EXPECT_EQ(answer->find('\n'), std::string::npos);
        return json::parse(*answer);
    }
    // The check is not fatal: after a refusal the answer is printed and null is returned, and the
    // caller's next `at` then throws and ends that test.
    static json ok_result(const std::string& line) {
        const json response = ask(line);
        EXPECT_TRUE(response.at("ok").get<bool>()) << response.dump();
        return response.value("result", json());
    }
    static bool recorded(const std::string& a, const std::string& b) {
        // `minmax` puts the two ids in the stored order, so `recorded("L02", "L01")` and
        // `recorded("L01", "L02")` give the same result.
        return recorded_pairs().contains(std::minmax(a, b));
    }
    static json rank(const json& candidates, const json& objectives,
                     std::optional<json> weights = std::nullopt, int limit = 1000) {
        json members{{"candidates", candidates}, {"objectives", objectives}};
        // Without weights the member is left out altogether, which lets the engine apply its
        // defaults; sending null would test something else.
        if (weights) members["weights"] = *weights;
        members["limit"] = limit;
        return ok_result(request_line("rank", "rank", members));
    }
    // `source` is {"candidates": ...} or {"pool": ...}; `options` more members.
    static json rank_with(const json& source, const json& objectives, const json& options = json::object()) {
        // The source supplies either `candidates` or `pool`; the engine refuses a request with
        // both or neither.
        json members = source;
        members["objectives"] = objectives;
        members["limit"] = 1000;
        // Options are copied last, so one that names `limit` replaces the 1000 set above.
        for (const auto& [key, value] : options.items()) members[key] = value;
        return ok_result(request_line("rank", "rank", members));
    }
};

// The id is fixed to "r", which the error test expects back wherever the id could be read.
std::string with(const std::string& operation, const json& members) {
    return request_line("r", operation, members);
}

// A request line with `raw` spliced in as its last members, exactly as written.
std::string with_raw(const std::string& operation, const json& members, const std::string& raw) {
    // Splicing text in lets a request hold what the JSON library would not write, such as NaN, a
    // bare word or a chosen spelling of a number.
    std::string line = with(operation, members);
    // The insertion point is just before the last character, which has to be the closing brace:
    // `{"a":1}` with `"x":2` becomes `{"a":1,"x":2}`.
    line.insert(line.size() - 1, "," + raw);
    return line;
}

// `id_readable` says whether the answer is expected to repeat the request's id or to carry null.
struct error_case {
    const char* name;
    std::string line;
    const char* code;
    bool id_readable;
};

// Each case breaks one rule, apart from the one that shows which of two errors comes first. Some
// codes sit close together: a weight of 0 or -1 is WEIGHTS_INVALID, but one above 1000 is
// REQUEST_INVALID; a malformed candidate list is REQUEST_INVALID, but a bad id inside a proper
// pair is PARENT_MALFORMED.
TEST_F(engine_server_test, every_error_code_is_raised_by_its_rule) {
    const json gy_max{{"GY", "maximize"}};
    // The arrays are spelled out because the JSON library reads a braced list of string-led pairs
    // as an object: {{"L01", "L02"}} would become {"L01": "L02"}.
    const json pair = json::array({json::array({"L01", "L02"})});
    // The id survives an error if it was read before the break: broken JSON after `request_id`
    // still answers "r", while text that is not an object, or is cut off or followed by more text,
    // answers null. Ids are matched with their case, so "l02" is unknown, and they are trimmed
    // first, so " L01 " crossed with "L01" is a self-cross.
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
        {"weight far above the bound, which would overflow the sum of weights",
         with_raw("rank", {{"candidates", pair}, {"objectives", gy_max}}, R"("weights":{"GY":1e308})"),
         "REQUEST_INVALID", true},
        {"weight just above the bound",
         with("rank", {{"candidates", pair}, {"objectives", gy_max}, {"weights", {{"GY", 1000.5}}}}),
         "REQUEST_INVALID", true},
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
        {"neither candidates nor pool", with("rank", {{"objectives", gy_max}}), "REQUEST_INVALID", true},
        {"both candidates and pool",
         with("rank", {{"candidates", pair}, {"pool", {"L01", "L02"}}, {"objectives", gy_max}}),
         "REQUEST_INVALID", true},
        {"pool not an array", with("rank", {{"pool", "L01"}, {"objectives", gy_max}}), "REQUEST_INVALID",
         true},
        {"pool id not a string", with("rank", {{"pool", json::array({"L01", 7})}, {"objectives", gy_max}}),
         "PARENT_MALFORMED", true},
        {"pool id blank", with("rank", {{"pool", json::array({"L01", ""})}, {"objectives", gy_max}}),
         "PARENT_MALFORMED", true},
        {"criterion unknown",
         with("rank", {{"pool", {"L01", "L02"}}, {"objectives", gy_max}, {"criterion", "best"}}),
         "REQUEST_INVALID", true},
        {"criterion not a string",
         with("rank", {{"pool", {"L01", "L02"}}, {"objectives", gy_max}, {"criterion", 1}}),
         "REQUEST_INVALID", true},
        {"selected fraction zero",
         with("rank", {{"pool", {"L01", "L02"}}, {"objectives", gy_max}, {"selected_fraction", 0}}),
         "REQUEST_INVALID", true},
        {"selected fraction above a half",
         with("rank", {{"pool", {"L01", "L02"}}, {"objectives", gy_max}, {"selected_fraction", 0.51}}),
         "REQUEST_INVALID", true},
        {"selected fraction a string",
         with("rank", {{"pool", {"L01", "L02"}}, {"objectives", gy_max}, {"selected_fraction", "0.1"}}),
         "REQUEST_INVALID", true},
        {"parent cap zero",
         with("rank", {{"pool", {"L01", "L02"}}, {"objectives", gy_max}, {"max_uses_per_parent", 0}}),
         "REQUEST_INVALID", true},
        {"parent cap fractional",
         with("rank", {{"pool", {"L01", "L02"}}, {"objectives", gy_max}, {"max_uses_per_parent", 1.5}}),
         "REQUEST_INVALID", true},
        {"parent cap a string",
         with("rank", {{"pool", {"L01", "L02"}}, {"objectives", gy_max}, {"max_uses_per_parent", "2"}}),
         "REQUEST_INVALID", true},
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
        // A missing answer arrives here as null, and the lookups below need an object.
        ASSERT_TRUE(response.is_object());
        // The answer carries the engine's own protocol version, even to a request that named
        // 2.0.0.
        EXPECT_EQ(response.at("protocol_version"), "1.0.0");
        EXPECT_FALSE(response.at("ok").get<bool>());
        EXPECT_EQ(response.at("error").at("code"), c.code);
        // Just the type is checked; the wording is left to the tests that compare particular
        // messages.
        EXPECT_TRUE(response.at("error").at("message").is_string());
        EXPECT_EQ(response.at("request_id"), c.id_readable ? json("r") : json(nullptr));
    }
}

TEST_F(engine_server_test, blank_lines_get_no_answer) {
    // White space alone counts as blank, including a lone carriage return, and gets no answer at
    // all, unlike "not json", which gets an error.
    for (const char* line : {"", "   ", "\t \r"}) EXPECT_FALSE(server().answer(line).has_value()) << line;
}

// Covers the shape of a prediction: trimmed ids in the order asked, traits in the table's order
// whatever the request's, and a usefulness that can be worked out again from the other figures of
// the same entry.
TEST_F(engine_server_test, predict_answers_the_resolved_pair_with_the_requested_traits_in_trait_order) {
    const json all = ok_result(with("predict", {{"parent_a", " L01"}, {"parent_b", "L02 "}}));
    EXPECT_EQ(all.at("bundle_version"), "final-v1");
    EXPECT_EQ(all.at("parent_ids"), json::array({"L01", "L02"}));
    // Collecting keys in turn shows the order in the answer because `json` is the ordered variant
    // here; the library's default type would sort them and put DTF first.
    std::vector<std::string> keys;
    for (const auto& [key, entry] : all.at("predictions").items()) {
        keys.push_back(key);
        EXPECT_TRUE(std::isfinite(entry.at("value").get<double>()));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"GY", "DTF", "NO", "LB"}));
    EXPECT_EQ(all.at("predictions").at("NO").at("units"), "modified SES IRRI rating points");
    EXPECT_EQ(all.at("is_historical_pair").get<bool>(), recorded("L01", "L02"));
    // Usefulness looks up for yield, down for the scores and, where no objective says, for flowering time.
    const std::vector<std::pair<std::string, std::string>> directions{
        {"GY", "maximize"}, {"DTF", "minimize"}, {"NO", "minimize"}, {"LB", "minimize"}};
    for (const auto& [code, direction] : directions) {
        const json& e = all.at("predictions").at(code);
        EXPECT_EQ(e.at("usefulness_direction"), direction) << code;
        // The best progeny lie above the mean for a trait to raise and below it for one to lower,
        // so the sign turns the spread's part around.
        const double sign = direction == "maximize" ? 1.0 : -1.0;
        // The constant is the selection intensity for the best tenth, the default fraction. With a
        // value of 5 and a progeny SD of 0.2, usefulness is about 5.351 when maximised and 4.649
        // when minimised.
        EXPECT_NEAR(
            e.at("usefulness").get<double>(),
            e.at("value").get<double>() + sign * 1.7549833193248672 * e.at("progeny_sd").get<double>(),
            1e-12 * std::abs(e.at("value").get<double>()))
            << code;
    }

    const json some =
        ok_result(with("predict", {{"parent_a", "L24"}, {"parent_b", "L01"}, {"traits", {"NO", "GY"}}}));
    keys.clear();
    for (const auto& [key, entry] : some.at("predictions").items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"GY", "NO"}));

    // Every genotyped line is a parent for every trait: one never crossed, one whose crosses lack LB records.
    for (const char* line : {"G99", "L24"}) {
        const json r = ok_result(with("predict", {{"parent_a", line}, {"parent_b", "L02"}}));
        EXPECT_TRUE(r.at("predictions").contains("LB")) << line;
    }
}

// Works out the spread the slow way, over each ordered pair of markers, and compares it with the
// engine's answer for ordinary pairs, a line that was never a parent and two genetic copies.
TEST_F(engine_server_test, progeny_sd_is_the_linkage_double_sum_of_the_parents_differences) {
    const auto& contents = synthetic_bundle_contents();
    const auto& genotypes = contents.genotypes;
    const auto row = [&](const std::string& id) {
        // `id` has to be a genotyped line, as its position is used directly to find its packed
        // row.
        const auto at = std::find(genotypes.line_ids.begin(), genotypes.line_ids.end(), id);
        std::vector<std::uint8_t> dosages(genotypes.marker_count);
        // Four dosages share a byte and a row starts on a whole byte, so the count is rounded up:
        // 10 markers take 3 bytes.
        const std::size_t bytes = (genotypes.marker_count + 3) / 4;
        engine::model::unpack_dosages(
            {genotypes.rows.data() + static_cast<std::size_t>(at - genotypes.line_ids.begin()) * bytes,
             bytes},
            dosages);
        return dosages;
    };
    for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{
             {"L01", "L02"}, {"L05", "G99"}, {"L22", "L23"}, {"L24", "L13"}}) {
        const std::vector<std::uint8_t> xa = row(a);
        const std::vector<std::uint8_t> xb = row(b);
        const json r = ok_result(with("predict", {{"parent_a", a}, {"parent_b", b}}));
        for (engine::model::trait t : engine::model::all_traits) {
            const auto& m = contents.models[engine::model::index_of(t)];
            // The variance is the sum over marker pairs of both effects, both half differences
            // between the parents and the linkage between the two positions. Markers where the
            // parents agree add nothing.
            double variance = 0.0;
            for (std::size_t j = 0; j < xa.size(); ++j) {
                for (std::size_t k = 0; k < xa.size(); ++k) {
                    // Markers on different chromosomes are inherited independently, so their
                    // product has no part in the sum.
                    if (contents.map.chromosomes[j] != contents.map.chromosomes[k]) continue;
                    // Positions are in centimorgans and the kernel takes Morgans: 25 cM apart is
                    // 0.25.
                    const double d =
                        std::abs(contents.map.positions_cm[j] - contents.map.positions_cm[k]) / 100.0;
                    // The dosages are widened to int before subtracting, so a difference can be
                    // negative although they are stored unsigned. Parents with 0 and 2 copies give
                    // -1 or 1 after halving, and the sign decides whether two linked effects add
                    // up or cancel.
                    variance += m.marker_effects[j] * (xa[j] - xb[j]) / 2.0 * m.marker_effects[k] *
                                (xa[k] - xb[k]) / 2.0 *
                                engine::model::linkage_kernel::exact(contents.map.kernel, d);
                }
            }
            // The model's own scale is applied to the variance, so it has to go inside the square
            // root.
            const double expected = std::sqrt(m.spread_scale * variance);
            const double got =
                r.at("predictions").at(std::string(engine::model::info(t).code)).at("progeny_sd");
            // The fixed part of the tolerance matters for L22 with L23, where the expected spread
            // is 0 and a relative tolerance alone would be 0 too.
            EXPECT_NEAR(got, expected, 1e-9 * expected + 1e-12)
                << a << " x " << b << " " << engine::model::info(t).code;
        }
    }
    // A line crossed with its genetic copy breeds true.
    const json same = ok_result(with("predict", {{"parent_a", "L22"}, {"parent_b", "L23"}}));
    EXPECT_EQ(same.at("predictions").at("GY").at("progeny_sd").get<double>(), 0.0);
}

// Leaving a trait out and refusing it depend on who chose it: without a `traits` list the
// prediction covers the modelled ones, but naming LB, in `predict` or as an objective, is an
// error.
TEST_F(engine_server_test, a_trait_without_a_model_is_left_out_of_predict_and_refused_by_name) {
    const std::string dir = synthetic_bundle_with([](engine::bundle::contents& b) {
        // The model's flag, the trait table and the metadata are changed together so that they
        // tell the same story. The reason given here comes back word for word in the refusal.
        const std::size_t lb = engine::model::index_of(engine::model::trait::lb);
        b.models[lb].has_model = false;
        b.traits.mark_not_modelled(lb, "too few LB records");
        b.metadata["traits"]["LB"]["training_parent_ids"] = json::array();
    });
    auto loaded = engine::bundle::load_bundle(dir);
    ASSERT_TRUE(loaded) << loaded.failure().message;
    // An engine of its own, so the shared one still has its LB model for the other tests.
    engine::server::engine_server server(std::move(loaded.value().metadata_text),
                                         std::move(loaded.value().model));
    const json by_default =
        json::parse(*server.answer(with("predict", {{"parent_a", "L01"}, {"parent_b", "L02"}})));
    ASSERT_TRUE(by_default.at("ok").get<bool>()) << by_default.dump();
    EXPECT_FALSE(by_default.at("result").at("predictions").contains("LB"));
    // The other three traits are still predicted; one missing model does not fail the request.
    EXPECT_EQ(by_default.at("result").at("predictions").size(), 3U);
    const json named = json::parse(*server.answer(
        with("predict", {{"parent_a", "L01"}, {"parent_b", "L02"}, {"traits", {"GY", "LB"}}})));
    EXPECT_EQ(named.at("error").at("code"), "TRAIT_INVALID");
    EXPECT_EQ(named.at("error").at("message"), "LB is not modelled: too few LB records");
    const json ranked =
        json::parse(*server.answer(with("rank", {{"pool", {"L01", "L02", "L03"}},
                                                 {"objectives", {{"GY", "maximize"}, {"LB", "minimize"}}}})));
    EXPECT_EQ(ranked.at("error").at("code"), "TRAIT_INVALID");
}

// The order of the parents must not change any figure, so the predictions are compared exactly. It
// shows in `parent_ids`, which repeats the order asked.
TEST_F(engine_server_test, a_pair_predicts_the_same_in_either_order_and_agrees_with_the_pair_lookup) {
    // The first recorded pair is taken, and both its lines have to be genotyped for `predict` to
    // answer. The names refer into the suite's set, which outlives the test.
    const auto& [a, b] = *recorded_pairs().begin();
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
    // Tries L01 to L21 in turn and returns the first that was crossed with neither line. L22 and
    // L23 themselves are outside the range, so a self-cross cannot come back.
    for (int i = 1; i <= 21; ++i) {
        char id[8];
        std::snprintf(id, sizeof id, "L%02d", i);
        // The template argument turns both ids into strings, which `minmax` returns by reference;
        // they last until the end of the expression, so the lookup has to happen inside it.
        if (!recorded.contains(std::minmax<std::string>(id, "L22")) &&
            !recorded.contains(std::minmax<std::string>(id, "L23"))) {
            return id;
        }
    }
    // An empty id means that no founder qualified.
    return {};
}

// Eight pairs go in and two are counted. Pairs that cannot be ranked are passed over without an
// error, unlike in `predict`, where an unknown line or a self-cross is refused.
TEST_F(engine_server_test, rank_counts_only_eligible_unrecorded_distinct_pairs) {
    const auto& [ra, rb] = *recorded_pairs().begin();
    const std::string partner = tie_partner(recorded_pairs());
    ASSERT_FALSE(partner.empty());
    const json candidates = json::array({
        json::array({partner, "L22"}),  // eligible
        json::array({"L22", partner}),  // the same pair again, reversed: counted once
        json::array({"L03", "L03"}),    // self-cross
        json::array({ra, rb}),          // recorded cross
        json::array({"L01", "X1"}),     // unknown line
        json::array({"L01", "N01"}),    // no genotype
        json::array({"L01", "G99"}),    // genotyped, never a parent before: eligible
        json::array({"G99", "L01"}),    // the same pair again
    });
    // Run with one objective and with two, as adding a trait must not change which pairs are
    // eligible.
    for (const json& objectives : {json{{"GY", "maximize"}}, json{{"GY", "maximize"}, {"LB", "minimize"}}}) {
        const json result = rank(candidates, objectives);
        EXPECT_EQ(result.at("eligible_candidate_count"), 2);
        ASSERT_EQ(result.at("candidates").size(), 2U);
        std::set<json> pairs;
        // Gathered in a set because the scores decide the order, which is not the point here. A
        // pair sent in both orders is reported as it was first written.
        for (const json& c : result.at("candidates")) pairs.insert(c.at("parent_ids"));
        EXPECT_EQ(pairs, (std::set<json>{json::array({partner, "L22"}), json::array({"L01", "G99"})}));
    }
}

// With `exclude_historical` false, a recorded cross is ranked from a pair list and from a pool
// alike, and its whole entry must equal the one `predict` gives.
TEST_F(engine_server_test, recorded_crosses_are_ranked_when_asked_for_with_the_figures_predict_gives) {
    const auto& [ra, rb] = *recorded_pairs().begin();
    const json candidates = json::array({json::array({ra, rb}), json::array({"L01", "G99"})});
    const json objectives{{"GY", "maximize"}};
    // The fraction is left at its default and GY is maximised, as in `predict`, so the usefulness
    // figures can be compared too.
    const json options{{"criterion", "usefulness"}, {"exclude_historical", false}};
    for (const json& source : {json{{"candidates", candidates}}, json{{"pool", {ra, rb}}}}) {
        SCOPED_TRACE(source.dump());
        const json result = rank_with(source, objectives, options);
        std::optional<json> recorded;
        for (const json& c : result.at("candidates")) {
            // The ids have to match in this order; the list and the pool both name `ra` first.
            if (c.at("parent_ids") == json::array({ra, rb})) recorded = c.at("predictions").at("GY");
        }
        // Fatal, as the comparison below dereferences the entry.
        ASSERT_TRUE(recorded.has_value());
        const json predicted =
            ok_result(with("predict", {{"parent_a", ra}, {"parent_b", rb}, {"traits", {"GY"}}}));
        EXPECT_EQ(*recorded, predicted.at("predictions").at("GY"));
    }
    // Left out by default, and a flag that is not true or false is refused by name.
    EXPECT_EQ(rank_with({{"candidates", candidates}}, objectives).at("eligible_candidate_count"), 1);
    // Zero is not taken as false: the flag has to be a JSON boolean.
    const json refused = ask(
        with("rank", {{"candidates", candidates}, {"objectives", objectives}, {"exclude_historical", 0}}));
    EXPECT_EQ(refused.at("error").at("message"), "exclude_historical is not true or false");
}

TEST_F(engine_server_test, equal_scores_keep_submission_order) {
    // L23 is a genetic copy of L22; given L22's breeding values too, it ties with L22 in any pair.
    const std::string dir = synthetic_bundle_with([](engine::bundle::contents& b) {
        // Equal genotypes give both lines the same progeny spread with any partner, but their
        // breeding values differ, so L22's are copied over L23's in each model to make the scores
        // equal.
        const auto& ids = b.genotypes.line_ids;
        const auto row = [&](const char* id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
        for (auto& m : b.models) m.breeding_values[row("L23")] = m.breeding_values[row("L22")];
    });
    auto loaded = engine::bundle::load_bundle(dir);
    ASSERT_TRUE(loaded) << loaded.failure().message;
    engine::server::engine_server server(std::move(loaded.value().metadata_text),
                                         std::move(loaded.value().model));
    const std::string partner = tie_partner(recorded_pairs());
    for (const char* criterion : {"mean", "usefulness"}) {
        // The two tied pairs are sent in both orders. A ranking that broke ties by id or by table
        // position would pass one round and fail the other.
        for (const auto& order :
             {std::vector<std::string>{"L22", "L23"}, std::vector<std::string>{"L23", "L22"}}) {
            SCOPED_TRACE(std::string(criterion) + " " + order[0]);
            const json candidates =
                json::array({json::array({partner, order[0]}), json::array({partner, order[1]}),
                             json::array({"L01", "L02"}), json::array({"L04", "L05"})});
            const json result = json::parse(
                *server.answer(request_line("r", "rank",
                                            {{"candidates", candidates},
                                             {"objectives", {{"DTF", "minimize"}, {"GY", "maximize"}}},
                                             {"criterion", criterion}})))["result"];
            std::vector<std::string> seconds;
            // NaN stands for no tied pair seen yet, as it cannot be confused with a real score.
            double tied_score = std::nan("");
            for (const json& c : result.at("candidates")) {
                const std::string b = c.at("parent_ids")[1];
                if (b != "L22" && b != "L23") continue;
                seconds.push_back(b);
                if (std::isnan(tied_score)) {
                    tied_score = c.at("application_prioritization_score");
                } else {
                    // Compared exactly: if the scores differed by rounding, the order would come
                    // from that difference and not from the rule for ties.
                    EXPECT_EQ(c.at("application_prioritization_score").get<double>(), tied_score);
                }
            }
            // This also fails if either pair is missing, since the list would be shorter than
            // `order`.
            EXPECT_EQ(seconds, order);
        }
    }
}

TEST_F(engine_server_test, rank_scores_follow_the_documented_formula_and_limit_keeps_the_best) {
    json candidates = json::array();
    // Each pair of L01 to L22 once, 22 x 21 / 2 = 231, recorded crosses included; the limit of
    // 1000 is above that, so nothing is cut off.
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
    // DTF has no weight here and comes back as 1.0, the default.
    const json weights{{"GY", 2.0}, {"LB", 0.5}};
    const json full = rank(candidates, objectives, weights, 1000);
    // Compared as text because the order of the members is what is being checked.
    EXPECT_EQ(full.at("objectives").dump(), R"({"GY":"maximize","DTF":"maximize","LB":"minimize"})");
    EXPECT_EQ(full.at("weights").dump(), R"({"GY":2.0,"DTF":1.0,"LB":0.5})");

    const json& ranked = full.at("candidates");
    const std::size_t n = ranked.size();
    ASSERT_EQ(full.at("eligible_candidate_count").get<std::size_t>(), n);
    ASSERT_GT(n, 100U);
    EXPECT_EQ(full.at("criterion"), "mean");
    // Standardised by the bundle's mean and SD of cross means, not by the submitted pairs.
    const std::vector<std::pair<std::string, double>> terms{{"GY", 2.0}, {"DTF", 1.0}, {"LB", -0.5}};
    // The score is the weighted mean of standardised values, with the sign turned for traits to
    // lower. The weights add up to 2 + 1 + 0.5 = 3.5, so a pair 1 SD up in GY, 0.5 up in DTF and 1
    // down in LB scores (2 + 0.5 + 0.5) / 3.5, about 0.857.
    for (std::size_t k = 0; k < n; ++k) {
        double expected = 0.0;
        for (const auto& [trait, signed_weight] : terms) {
            const auto [mean, sd] = scale(trait);
            expected +=
                signed_weight * (ranked[k].at("predictions").at(trait).at("value").get<double>() - mean) / sd;
        }
        EXPECT_NEAR(ranked[k].at("application_prioritization_score").get<double>(), expected / 3.5, 1e-9);
        if (k > 0) {
            // Comparing neighbours is enough to show that the whole list runs from best to worst.
            EXPECT_GE(ranked[k - 1].at("application_prioritization_score"),
                      ranked[k].at("application_prioritization_score"));
        }
        // A trait that is not an objective does not appear in the pair's predictions.
        EXPECT_FALSE(ranked[k].at("predictions").contains("NO"));
    }

    const json top = rank(candidates, objectives, weights, 5);
    // The count is of eligible pairs before the limit, so it stays the same when five are
    // returned.
    EXPECT_EQ(top.at("eligible_candidate_count").get<std::size_t>(), n);
    ASSERT_EQ(top.at("candidates").size(), 5U);
    // The limit has to cut the sorted list: these are the first five of the full ranking, in the
    // same order and with the same figures.
    for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(top.at("candidates")[k], ranked[k]);
}

TEST_F(engine_server_test, weights_up_to_the_bound_rank_as_their_ratios_and_above_it_are_refused_by_name) {
    json candidates = json::array();
    // L01 with L02 to L12, 11 pairs at most; recorded crosses among them are left out in both
    // rankings alike.
    for (int b = 2; b <= 12; ++b) {
        char ib[8];
        std::snprintf(ib, sizeof ib, "L%02d", b);
        candidates.push_back(json::array({"L01", ib}));
    }
    const json objectives{{"GY", "maximize"}, {"LB", "minimize"}};
    // The bound itself is a weight; the same ratio at the bound ranks the pairs as at 1, with real scores.
    const json at_bound = rank(candidates, objectives, json{{"GY", 1000}, {"LB", 500}});
    // The same 2 to 1 ratio as at the bound. Dividing by the sum of the weights takes the scale
    // out, so order and scores must agree.
    const json small = rank(candidates, objectives, json{{"GY", 1}, {"LB", 0.5}});
    ASSERT_EQ(at_bound.at("candidates").size(), small.at("candidates").size());
    // If every score were 0 the comparisons below would hold without showing anything, so at least
    // one has to differ from 0.
    bool any_nonzero = false;
    for (std::size_t k = 0; k < small.at("candidates").size(); ++k) {
        const json& big = at_bound.at("candidates")[k];
        const json& unit = small.at("candidates")[k];
        EXPECT_EQ(big.at("parent_ids"), unit.at("parent_ids")) << k;
        EXPECT_NEAR(big.at("application_prioritization_score").get<double>(),
                    unit.at("application_prioritization_score").get<double>(), 1e-12);
        any_nonzero = any_nonzero || unit.at("application_prioritization_score").get<double>() != 0.0;
    }
    EXPECT_TRUE(any_nonzero);

    // The weights are spliced in as text and the answer is read directly, because `rank` expects
    // success. Both are above the bound, and the message names GY.
    const json refused = json::parse(
        *server().answer(with_raw("rank", {{"candidates", candidates}, {"objectives", objectives}},
                                  R"("weights":{"GY":1e308,"LB":1e308})")));
    EXPECT_EQ(refused.at("error").at("code"), "REQUEST_INVALID");
    EXPECT_EQ(refused.at("error").at("message"),
              "GY weight is above 1000: a weight is a number greater than 0 and at most 1000");
}

// Turns numbers into founder ids, 1 into "L01", in the order given, which is also the order of the
// pool.
json founders(std::initializer_list<int> numbers) {
    json ids = json::array();
    for (int i : numbers) {
        char id[8];
        std::snprintf(id, sizeof id, "L%02d", i);
        ids.push_back(id);
    }
    return ids;
}

// Each trait's usefulness is reported beside its value, but the score is not their weighted sum:
// it takes the mean of the standardised index and adds the intensity times that index's own
// spread, which depends on how the traits vary together.
TEST_F(engine_server_test,
       usefulness_ranks_several_traits_by_the_index_and_reports_each_traits_best_progeny) {
    const json pool = founders({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const json objectives{{"GY", "maximize"}, {"DTF", "maximize"}, {"NO", "minimize"}};
    // Each fraction is paired with its intensity, the normal density at the cut-off divided by the
    // fraction: for 0.5 that is 0.39894 / 0.5, about 0.79788. Null stands for leaving the fraction
    // out, which has to act as 0.1.
    for (const auto& [fraction, intensity] : std::vector<std::pair<json, double>>{
             {nullptr, 1.7549833193248672}, {0.3, 1.1589753806669127}, {0.5, 0.7978845608028654}}) {
        SCOPED_TRACE(fraction.dump());
        json options{{"criterion", "usefulness"}};
        if (!fraction.is_null()) options["selected_fraction"] = fraction;
        const json result = rank_with({{"pool", pool}}, objectives, options);
        EXPECT_EQ(result.at("criterion"), "usefulness");
        EXPECT_EQ(result.at("selected_fraction"), fraction.is_null() ? json(0.1) : fraction);
        const json& ranked = result.at("candidates");
        // Twelve lines make at most 66 pairs, below the limit of 1000, so the list must hold every
        // eligible one.
        ASSERT_EQ(ranked.size(), result.at("eligible_candidate_count").get<std::size_t>());
        for (std::size_t k = 0; k < ranked.size(); ++k) {
            double expected = 0.0;
            for (const auto& [code, direction] : objectives.items()) {
                const json& e = ranked[k].at("predictions").at(code);
                const double sign = direction == "maximize" ? 1.0 : -1.0;
                EXPECT_EQ(e.at("usefulness_direction"), direction);
                const double usefulness =
                    e.at("value").get<double>() + sign * intensity * e.at("progeny_sd").get<double>();
                EXPECT_NEAR(e.at("usefulness").get<double>(), usefulness, 1e-12 * std::abs(usefulness));
                const auto [mean, sd] = scale(code);
                // No weights are sent, so each trait counts 1 of 3, and the sign turns NO around
                // because less is better.
                expected += sign * (e.at("value").get<double>() - mean) / sd / 3.0;
            }
            // Several traits: the standardised index's mean plus i times its own progeny SD.
            const double index_sd = ranked[k].at("index_progeny_sd").get<double>();
            EXPECT_GE(index_sd, 0.0);
            expected += intensity * index_sd;
            EXPECT_NEAR(ranked[k].at("application_prioritization_score").get<double>(), expected, 1e-9);
            if (k > 0) {
                EXPECT_GE(ranked[k - 1].at("application_prioritization_score"),
                          ranked[k].at("application_prioritization_score"));
            }
        }
        // The pair's figures are those `predict` gives, whichever list it was ranked in.
        const json& top = ranked[0];
        const json alone = ok_result(
            with("predict", {{"parent_a", top.at("parent_ids")[0]}, {"parent_b", top.at("parent_ids")[1]}}));
        // DTF is not compared here: the ranking maximises it while `predict` looks for earlier
        // flowering, so its usefulness points the other way.
        for (const char* code : {"GY", "NO"}) {
            const json& ranked_entry = top.at("predictions").at(code);
            const json& alone_entry = alone.at("predictions").at(code);
            EXPECT_EQ(ranked_entry.at("value"), alone_entry.at("value"));
            EXPECT_EQ(ranked_entry.at("progeny_sd"), alone_entry.at("progeny_sd"));
            // With another fraction the usefulness differs by design, so then just the value and
            // the spread are compared.
            if (fraction.is_null()) {
                EXPECT_EQ(ranked_entry, alone_entry);  // same fraction and direction
            }
        }
    }
}

TEST_F(engine_server_test, predict_gives_the_within_cross_correlation_of_each_pair_of_traits) {
    const json all = ok_result(with("predict", {{"parent_a", "L05"}, {"parent_b", "L11"}}));
    const json& correlations = all.at("genetic_correlations");
    // Four traits make six pairs, listed in trait order with the earlier trait first.
    const std::vector<std::pair<const char*, const char*>> order{{"GY", "DTF"}, {"GY", "NO"},  {"GY", "LB"},
                                                                 {"DTF", "NO"}, {"DTF", "LB"}, {"NO", "LB"}};
    ASSERT_EQ(correlations.size(), order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        EXPECT_EQ(correlations[k].at("traits"), json::array({order[k].first, order[k].second}));
        const double r = correlations[k].at("correlation").get<double>();
        // A correlation is a ratio, and rounding could carry it just past 1; the answer has to
        // stay within the range.
        EXPECT_GE(r, -1.0);
        EXPECT_LE(r, 1.0);
    }
    // Named traits keep trait order; one trait has no pair; a line with its copy does not segregate.
    const json some =
        ok_result(with("predict", {{"parent_a", "L05"}, {"parent_b", "L11"}, {"traits", {"LB", "DTF"}}}));
    // LB and DTF were named in reverse and come back as DTF, LB. Index 4 below is that same pair
    // in the full list, so asking for fewer traits must not change the figure.
    ASSERT_EQ(some.at("genetic_correlations").size(), 1U);
    EXPECT_EQ(some.at("genetic_correlations")[0].at("traits"), json::array({"DTF", "LB"}));
    EXPECT_EQ(some.at("genetic_correlations")[0].at("correlation"), correlations[4].at("correlation"));
    const json one =
        ok_result(with("predict", {{"parent_a", "L05"}, {"parent_b", "L11"}, {"traits", {"GY"}}}));
    // With a single trait the member is absent, not an empty list.
    EXPECT_FALSE(one.contains("genetic_correlations"));
    const json same = ok_result(with("predict", {{"parent_a", "L22"}, {"parent_b", "L23"}}));
    // Copies have no spread in any trait, so the correlation would be 0 divided by 0 and is given
    // as null.
    for (const json& c : same.at("genetic_correlations")) EXPECT_TRUE(c.at("correlation").is_null());
}

// A pool is shorthand for its pairs, so both requests must give the same whole result: counts,
// order, figures and echoed settings.
TEST_F(engine_server_test, a_pool_ranks_exactly_as_its_expanded_pair_list) {
    // Repeats, an unknown id, a line without genotype and recorded crosses among the lines.
    const json pool = {"L03", "L07", "X1",  "L22", "L03", "N01", "L23",
                       "G99", "L01", "L07", "L14", "L09", "L24"};
    json expanded = json::array();
    // Pairs run in pool order with the earlier entry first, which fixes both how a pair is written
    // and how ties fall. The 13 entries give 78 pairs, among them L03 with itself, because L03 is
    // listed twice.
    for (std::size_t i = 0; i < pool.size(); ++i) {
        for (std::size_t j = i + 1; j < pool.size(); ++j) expanded.push_back(json::array({pool[i], pool[j]}));
    }
    const json objectives{{"GY", "maximize"}, {"DTF", "minimize"}, {"LB", "minimize"}};
    // The options cover the defaults, the other criterion, a short limit, and a cap together with
    // its own fraction, since each of these could be handled differently for a pool.
    for (const json& options :
         {json::object(), json{{"criterion", "usefulness"}}, json{{"criterion", "mean"}, {"limit", 7}},
          json{{"criterion", "usefulness"}, {"max_uses_per_parent", 2}, {"selected_fraction", 0.2}}}) {
        SCOPED_TRACE(options.dump());
        const json from_pool = rank_with({{"pool", pool}}, objectives, options);
        const json from_list = rank_with({{"candidates", expanded}}, objectives, options);
        EXPECT_EQ(from_pool, from_list);
        // Two empty rankings would also be equal, so some pairs have to be present.
        EXPECT_GT(from_pool.at("candidates").size(), 0U);
    }
}

// Scores use the bundle's scale and not that of the pairs submitted, so adding lines to a pool
// must leave an existing pair's entry as it was.
TEST_F(engine_server_test, a_pair_scores_the_same_in_any_pool) {
    const json objectives{{"GY", "maximize"}, {"LB", "minimize"}};
    for (const char* criterion : {"mean", "usefulness"}) {
        SCOPED_TRACE(criterion);
        const json small = rank_with({{"pool", founders({4, 9})}}, objectives, {{"criterion", criterion}});
        const json large =
            rank_with({{"pool", founders({1, 2, 4, 6, 9, 15, 20})}}, objectives, {{"criterion", criterion}});
        // Two lines make one pair; this also stops the test if L04 and L09 are not an eligible
        // cross.
        ASSERT_EQ(small.at("candidates").size(), 1U);
        const json& pair = small.at("candidates")[0];
        const auto& all = large.at("candidates");
        const auto found = std::find_if(all.begin(), all.end(), [&](const json& c) {
            // L04 comes before L09 in both pools, so the ids are written in the same order and can
            // be compared directly.
            return c.at("parent_ids") == pair.at("parent_ids");
        });
        ASSERT_NE(found, all.end());
        EXPECT_EQ(*found, pair);
    }
}

// The expected list is rebuilt from the uncapped ranking for each cap and limit, so the engine's
// result is checked against the plain rule and not against stored figures.
TEST_F(engine_server_test, a_parent_cap_takes_pairs_greedily_in_score_order) {
    const json pool = founders({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    const json objectives{{"GY", "maximize"}, {"NO", "minimize"}};
    for (const char* criterion : {"mean", "usefulness"}) {
        // Fourteen lines make at most 91 pairs, below the limit, so the walk below sees the
        // complete ranking.
        const json uncapped = rank_with({{"pool", pool}}, objectives, {{"criterion", criterion}});
        for (int cap : {1, 2, 3}) {
            for (int limit : {3, 6, 1000}) {
                SCOPED_TRACE(std::string(criterion) + ", cap " + std::to_string(cap) + ", limit " +
                             std::to_string(limit));
                // Brute force: walk the full ranking, keeping a pair while both parents are under the cap.
                std::map<std::string, int> uses;
                json expected = json::array();
                for (const json& c : uncapped.at("candidates")) {
                    // The limit counts pairs kept, not pairs looked at. An engine that cut the
                    // ranking to 3 first and applied the cap afterwards could return fewer than
                    // this.
                    if (static_cast<int>(expected.size()) == limit) break;
                    const std::string a = c.at("parent_ids")[0];
                    const std::string b = c.at("parent_ids")[1];
                    // A parent not met before starts at 0, as the map creates its entry on access.
                    // With a cap of 1, once L01 x L02 is kept, any later pair with L01 or L02 is
                    // passed over and the walk goes on to the next.
                    if (uses[a] >= cap || uses[b] >= cap) continue;
                    ++uses[a];
                    ++uses[b];
                    expected.push_back(c);
                }
                const json capped =
                    rank_with({{"pool", pool}}, objectives,
                              {{"criterion", criterion}, {"max_uses_per_parent", cap}, {"limit", limit}});
                // Whole entries are compared, so the cap may drop pairs but must not change a
                // score or the order of those that remain.
                EXPECT_EQ(capped.at("candidates"), expected);
                EXPECT_EQ(capped.at("max_uses_per_parent"), cap);
                // Pairs dropped by the cap are still eligible, so the count stays that of the
                // uncapped ranking.
                EXPECT_EQ(capped.at("eligible_candidate_count"), uncapped.at("eligible_candidate_count"));
            }
        }
    }
}

}  // namespace
}  // namespace tandura::test
