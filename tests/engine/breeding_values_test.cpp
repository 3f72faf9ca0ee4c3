// `breeding_values` against the trainer on the synthetic programme: the genotyped lines' values are those
// the models hold, an unrecorded descendant's is its parents' mean as the equations require, lines no record
// reaches have none, and a bundle written before every line's values were kept still serves its genotyped
// lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bundle/bundle.hpp"
#include "server/engine_server.hpp"
#include "synthetic_programme.hpp"
#include "test_bundle.hpp"

namespace tandura::test {
namespace {

using json = nlohmann::ordered_json;

// Loads the bundle and hands its metadata and model over to a new engine. A failed load throws,
// because GoogleTest's fatal assertions cannot be used in a function that returns a value.
std::unique_ptr<engine::server::engine_server> server_for(const std::string& directory) {
    auto loaded = engine::bundle::load_bundle(directory);
    if (!loaded) throw std::runtime_error(loaded.failure().message);
    return std::make_unique<engine::server::engine_server>(std::move(loaded.value().metadata_text),
                                                           std::move(loaded.value().model));
}

// Sends one request through the same text interface a client uses and parses the answer. Refusals
// come back as ordinary JSON, so callers check `ok` themselves; a missing answer throws.
json ask(engine::server::engine_server& server, const json& members) {
    const auto answer = server.answer(request_line("bv", "breeding_values", members));
    if (!answer) throw std::runtime_error("no answer");
    return json::parse(*answer);
}

// The value of `id` for `code` in an answer, as JSON (a number or null).
json value_of(const json& answer, const std::string& id, const std::string& code) {
    // Rows are found by id, not by position. An id missing from the answer throws below, so it
    // cannot be mistaken for a line whose value is null.
    for (const json& row : answer.at("result").at("breeding_values")) {
        if (row.at("line_id") == id) return row.at("values").at(code);
    }
    throw std::runtime_error(id + " is not in the answer");
}

// The model's breeding value of a genotyped line, from models.bin.
double model_value(const engine::bundle::contents& bundle, std::size_t t, const std::string& id) {
    const auto& ids = bundle.genotypes.line_ids;
    // The position among the genotyped lines is also the index into each model's breeding values.
    // For an id that is not genotyped it equals the number of lines, which `at` refuses when there
    // is one value per line.
    const auto row = static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
    return bundle.models[t].breeding_values.at(row);
}

// Three kinds of line are told apart: genotyped ones must match the models bit for bit, lines no
// record reaches must be null, and an unrecorded descendant must come close to its parents' mean.
TEST(breeding_values, every_line_gets_the_value_the_trainer_solved_or_none_where_no_record_reaches_it) {
    const engine::bundle::contents& bundle = synthetic_bundle_contents();
    ASSERT_TRUE(bundle.line_values) << "the trainer keeps every line's values";
    auto server = server_for(synthetic_bundle_dir());
    const synthetic_programme programme = make_synthetic_programme();

    // The request lists the programme's lines in their own order, which the row count and the
    // first row are then compared with.
    json ids = json::array();
    for (const auto& line : programme.inputs.lines) ids.push_back(line.id);
    const json answer = ask(*server, {{"line_ids", ids}});
    ASSERT_TRUE(answer.at("ok").get<bool>()) << answer.dump();
    ASSERT_EQ(answer.at("result").at("breeding_values").size(), ids.size()) << "one row per id, in order";
    EXPECT_EQ(answer.at("result").at("breeding_values")[0].at("line_id"), ids[0]);

    // `t` indexes the trait table and the models alike; both follow the same trait order.
    for (std::size_t t = 0; t < bundle.traits.size(); ++t) {
        const std::string& code = bundle.traits[t].code;
        SCOPED_TRACE(code);
        // Genotyped lines, with records of their own or none (G99): exactly the models' values.
        for (const std::string id : {"L01", "L22", "L24", "G99"})
            EXPECT_EQ(value_of(answer, id, code).get<double>(), model_value(bundle, t, id)) << id;
        // Unrelated to any record: no value rather than the prior's mean.
        for (const std::string id : {"N01", "N02", "N03"})
            EXPECT_TRUE(value_of(answer, id, code).is_null()) << id;
    }

    // A descendant of L24 has no LB record and no progeny: its value is its parents' mean.
    const std::size_t lb = 3;
    // The index above is written by hand, so this stops the test if the trait order changes,
    // instead of comparing LB answers with another trait's model.
    ASSERT_EQ(bundle.traits[lb].code, "LB");
    int checked = 0;
    for (const auto& row : programme.inputs.pedigree) {
        // Keeps the rows with both parents known and L24 as one of them; without the first two
        // checks an empty parent would be dereferenced.
        if (!row.parent_1 || !row.parent_2 || (*row.parent_1 != "L24" && *row.parent_2 != "L24")) continue;
        const double parents =
            (model_value(bundle, lb, *row.parent_1) + model_value(bundle, lb, *row.parent_2)) / 2;
        // The tolerance is relative to the mean: for parents averaging 4 it is 0.000004.
        EXPECT_NEAR(value_of(answer, row.line_id, "LB").get<double>(), parents, 1e-6 * std::abs(parents))
            << row.line_id;
        ++checked;
    }
    // Without this the test would pass even if no pedigree row matched and the loop checked
    // nothing.
    EXPECT_GT(checked, 0);
}

TEST(breeding_values, answers_the_named_traits_and_refuses_what_it_cannot_answer) {
    auto server = server_for(synthetic_bundle_dir());
    // The traits are named in reverse and one id is padded with spaces, so the answer shows both
    // the ordering and the trimming.
    const json two = ask(*server, {{"line_ids", {" L01 ", "D001"}}, {"traits", {"NO", "GY"}}});
    ASSERT_TRUE(two.at("ok").get<bool>()) << two.dump();
    const json& first = two.at("result").at("breeding_values")[0];
    EXPECT_EQ(first.at("line_id"), "L01") << "ids are trimmed";
    std::vector<std::string> codes;
    for (const auto& [code, value] : first.at("values").items()) codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<std::string>{"GY", "NO"})) << "the named traits, in table order";
    // An empty list is a valid question with an empty answer; leaving `line_ids` out is refused
    // below.
    const json none = ask(*server, {{"line_ids", json::array()}});
    ASSERT_TRUE(none.at("ok").get<bool>());
    EXPECT_TRUE(none.at("result").at("breeding_values").empty());

    struct refused {
        const char* behaviour;
        json members;
        const char* code;
        const char* message;
    };
    // Entries are counted from 0 in the messages, so the second id is "entry 1". Code and text are
    // both compared exactly.
    const std::vector<refused> cases = {
        {"no line_ids", json::object(), "REQUEST_INVALID", "line_ids is missing"},
        {"line_ids not an array", {{"line_ids", "L01"}}, "REQUEST_INVALID", "line_ids is not an array"},
        {"a blank id",
         {{"line_ids", {"L01", "  "}}},
         "PARENT_MALFORMED",
         "line_ids entry 1 parent id is empty"},
        {"an unknown id",
         {{"line_ids", {"L01", "ghost"}}},
         "PARENT_UNKNOWN",
         "line_ids entry 1 ghost is not a reference line"},
        {"an unknown trait",
         {{"line_ids", {"L01"}}, {"traits", {"PH"}}},
         "TRAIT_INVALID",
         "unknown trait code: PH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const json answer = ask(*server, c.members);
        ASSERT_FALSE(answer.at("ok").get<bool>()) << answer.dump();
        EXPECT_EQ(answer.at("error").at("code"), c.code);
        EXPECT_EQ(answer.at("error").at("message"), c.message);
    }
}

// With the values of the full line list removed, the engine falls back on the models: L05 is
// genotyped and keeps its value, while D001 has no value there and gets null instead of an error.
TEST(breeding_values, a_bundle_without_every_lines_values_still_serves_its_genotyped_lines) {
    const std::string older =
        synthetic_bundle_with([](engine::bundle::contents& bundle) { bundle.line_values.reset(); });
    auto server = server_for(older);
    const json answer = ask(*server, {{"line_ids", {"L05", "D001"}}, {"traits", {"GY"}}});
    ASSERT_TRUE(answer.at("ok").get<bool>()) << answer.dump();
    // The untouched bundle supplies the expected value, as the edit left the models alone; index 0
    // is GY, the one trait asked for.
    EXPECT_EQ(value_of(answer, "L05", "GY").get<double>(),
              model_value(synthetic_bundle_contents(), 0, "L05"));
    EXPECT_TRUE(value_of(answer, "D001", "GY").is_null());
}

// The extra line comes with one value for each trait, so the table's size still agrees with its
// list of ids and the refusal has to come from the unknown name.
TEST(breeding_values, line_values_that_do_not_fit_the_bundle_are_refused_at_loading) {
    const std::string other_traits = synthetic_bundle_with([](engine::bundle::contents& bundle) {
        bundle.line_values->line_ids.emplace_back("stranger");
        bundle.line_values->values.resize(bundle.line_values->values.size() + bundle.traits.size(), 1.0);
    });
    auto loaded = engine::bundle::load_bundle(other_traits);
    // Refusal belongs to loading, so no engine is ever built on such a bundle.
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.failure().code, "BUNDLE_INVALID");
    EXPECT_EQ(loaded.failure().message, "line values name a line the reference does not list: stranger");
}

}  // namespace
}  // namespace tandura::test
