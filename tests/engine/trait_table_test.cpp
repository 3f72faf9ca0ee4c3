// The engine on programmes with their own trait tables: the table served in `metadata`, predict and rank over
// its codes with the models it carries, a trait without a model listed with its reason and refused by name,
// tables of up to 32 traits, checks of the table, and bundles from before trait tables read as the four
// fixed traits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include "bundle/bundle.hpp"
#include "bundle/byte_codec.hpp"
#include "server/engine_server.hpp"
#include "test_bundle.hpp"

namespace tandura::test {
namespace {

using json = nlohmann::ordered_json;
using engine::model::direction;
using engine::model::trait;
using engine::model::trait_definition;
using engine::model::trait_kind;
using files = bundle_files;

// The expected metadata and refusal messages below spell this text out again, so a change here
// must be made there too.
constexpr const char* too_few = "only 3 lines with records; at least 8 are needed";

// Plant height (either direction) carries DTF's model, a 1-9 chalk score LB's; head rice has no model.
std::vector<relabelled_trait> own_programme() {
    // The order matters: the damage cases further down address PH, CHALK and HR as entries 0, 1
    // and 2. The two numbers before the reason are the rating scale's bounds, left at 0 for
    // continuous traits. Only HR gives a reason, since only HR lacks a model.
    return {
        {{"PH",
          "Plant height",
          "cm",
          0,
          {direction::minimize, direction::maximize},
          trait_kind::continuous,
          0,
          0,
          ""},
         trait::dtf},
        {{"CHALK", "Chalk score", "1-9 score", 1, {direction::minimize}, trait_kind::rating, 1, 9, ""},
         trait::lb},
        {{"HR", "Head rice", "%", 1, {direction::maximize}, trait_kind::continuous, 0, 0, too_few},
         std::nullopt},
    };
}

std::unique_ptr<engine::server::engine_server> serve(const std::string& dir) {
    auto loaded = engine::bundle::load_bundle(dir);
    // Throwing suits the function-local statics that call this: a failed load leaves the static
    // uninitialised, and the next test that asks for the server tries again.
    if (!loaded) throw std::runtime_error(loaded.failure().message);
    return std::make_unique<engine::server::engine_server>(std::move(loaded.value().metadata_text),
                                                           std::move(loaded.value().model));
}

json ask(engine::server::engine_server& server, const std::string& operation, const json& members) {
    return json::parse(*server.answer(request_line("r", operation, members)));
}

json ok_result(engine::server::engine_server& server, const std::string& operation, const json& members) {
    const json response = ask(server, operation, members);
    EXPECT_TRUE(response.at("ok").get<bool>()) << response.dump();
    // A refused request is recorded as a failure and yields a null value here instead of throwing
    // on the missing `result`.
    return response.value("result", json());
}

const json ten_lines = {"L01", "L02", "L03", "L04", "L05", "L06", "L07", "L08", "L09", "L10"};

class own_traits : public ::testing::Test {
protected:
    // Each loaded once for the whole suite.
    static engine::server::engine_server& own_server() {
        // The server is built when a test first asks for it, so running a single test loads only
        // what that test uses.
        static const std::unique_ptr<engine::server::engine_server> server =
            serve(written_bundle(relabelled_bundle(own_programme())));
        return *server;
    }
    static engine::server::engine_server& four_server() {
        static const std::unique_ptr<engine::server::engine_server> server = serve(synthetic_bundle_dir());
        return *server;
    }
};

TEST_F(own_traits, metadata_lists_the_programmes_traits_with_their_definitions_in_order) {
    const json meta = ok_result(own_server(), "metadata", json::object());
    EXPECT_EQ(meta.at("bundle_version"), "final-v1");
    // `ordered_json` keeps members in order and compares them in order, so this checks the order
    // of the fields as well as their values. The rating carries a `scale` and the continuous
    // traits do not; HR carries its reason in place of a model.
    const json expected = json::parse(R"([
        {"code":"PH","name":"Plant height","unit":"cm","decimals":0,"directions":["minimize","maximize"],
         "kind":"continuous","modelled":true},
        {"code":"CHALK","name":"Chalk score","unit":"1-9 score","decimals":1,"directions":["minimize"],
         "kind":"rating","scale":{"min":1.0,"max":9.0},"modelled":true},
        {"code":"HR","name":"Head rice","unit":"%","decimals":1,"directions":["maximize"],"kind":"continuous",
         "modelled":false,"not_modelled_reason":"only 3 lines with records; at least 8 are needed"}])");
    EXPECT_EQ(meta.at("trait_table"), expected);
    // The `traits` section describes the modelled traits only, in table order; HR appears in
    // `trait_table` alone.
    std::vector<std::string> described;
    for (const auto& [code, entry] : meta.at("traits").items()) described.push_back(code);
    EXPECT_EQ(described, (std::vector<std::string>{"PH", "CHALK"}));
}

TEST_F(own_traits, predict_and_rank_work_over_the_tables_codes_with_the_models_they_carry) {
    const json own = ok_result(own_server(), "predict", {{"parent_a", "L01"}, {"parent_b", "L05"}});
    const json four = ok_result(four_server(), "predict", {{"parent_a", "L01"}, {"parent_b", "L05"}});
    std::vector<std::string> listed;
    for (const auto& [code, entry] : own.at("predictions").items()) listed.push_back(code);
    EXPECT_EQ(listed, (std::vector<std::string>{"PH", "CHALK"})) << "every modelled trait, in table order";
    for (const auto& [code, source] : {std::pair{"PH", "DTF"}, std::pair{"CHALK", "LB"}}) {
        SCOPED_TRACE(code);
        // PH runs on DTF's model and CHALK on LB's, so for the same parents the whole prediction
        // must equal the source trait's. The units are the one member that comes from the new
        // definition.
        json expected = four.at("predictions").at(source);
        // `code` is a `const char*`; comparing it with a bare literal would compare addresses,
        // hence the `std::string`.
        expected["units"] = code == std::string("PH") ? "cm" : "1-9 score";
        EXPECT_EQ(own.at("predictions").at(code), expected);
    }

    // Ten lines give 45 unordered pairs, so a limit of 1000 cuts nothing off and the two lists can
    // be compared in full.
    const json options{
        {"pool", ten_lines}, {"criterion", "usefulness"}, {"max_uses_per_parent", 2}, {"limit", 1000}};
    json own_request = options;
    // CHALK is named before PH on purpose of the check below: the answer must list the objectives
    // in table order, not in request order. PH gets no weight, which must come back as 1.0.
    own_request["objectives"] = {{"CHALK", "minimize"}, {"PH", "maximize"}};
    own_request["weights"] = {{"CHALK", 2}};
    json four_request = options;
    // The same request in terms of the source traits: DTF stands for PH and LB for CHALK, with the
    // same directions and weights.
    four_request["objectives"] = {{"DTF", "maximize"}, {"LB", "minimize"}};
    four_request["weights"] = {{"LB", 2}};
    const json own_ranked = ok_result(own_server(), "rank", own_request);
    const json four_ranked = ok_result(four_server(), "rank", four_request);
    EXPECT_EQ(own_ranked.at("objectives").dump(), R"({"PH":"maximize","CHALK":"minimize"})");
    EXPECT_EQ(own_ranked.at("weights").dump(), R"({"PH":1.0,"CHALK":2.0})");
    EXPECT_EQ(own_ranked.at("eligible_candidate_count"), four_ranked.at("eligible_candidate_count"));
    // Equal sizes make the indexing below valid, and the check for an empty list keeps the loop
    // from passing without comparing anything.
    ASSERT_EQ(own_ranked.at("candidates").size(), four_ranked.at("candidates").size());
    ASSERT_FALSE(own_ranked.at("candidates").empty());
    for (std::size_t k = 0; k < own_ranked.at("candidates").size(); ++k) {
        const json& a = own_ranked["candidates"][k];
        const json& b = four_ranked["candidates"][k];
        EXPECT_EQ(a.at("parent_ids"), b.at("parent_ids"));
        // The scores are compared exactly: both sides use the same models, weights and trait
        // order, so the sums should round alike.
        EXPECT_EQ(a.at("application_prioritization_score"), b.at("application_prioritization_score"));
        EXPECT_EQ(a.at("predictions").at("CHALK").at("usefulness"),
                  b.at("predictions").at("LB").at("usefulness"));
    }
}

TEST_F(own_traits, codes_outside_the_table_and_traits_without_a_model_are_refused_by_name) {
    const json pair{{"parent_a", "L01"}, {"parent_b", "L05"}};
    // `members` is taken by value, so `pair` and `pool` stay unchanged and each case starts from
    // the same base request. A member given again in `more` replaces the base one.
    const auto with = [](json members, const json& more) {
        for (const auto& [k, v] : more.items()) members[k] = v;
        return members;
    };
    const json pool{{"pool", ten_lines}};
    struct refusal {
        const char* name;
        const char* operation;
        json members;
        const char* code;
        const char* message;
    };
    // Two rules for a weight without an objective show here. PH can be ranked either way, so its
    // direction must be asked for, under the code `DTF_OBJECTIVE_REQUIRED` although the message
    // names PH; CHALK has one direction and gets `WEIGHTS_INVALID`. GY and DTF are unknown because
    // this table replaces the four fixed traits.
    const std::vector<refusal> cases{
        {"a code of the four fixed traits", "predict", with(pair, {{"traits", {"GY"}}}), "TRAIT_INVALID",
         "unknown trait code: GY"},
        {"a trait without a model, to predict", "predict", with(pair, {{"traits", {"PH", "HR"}}}),
         "TRAIT_INVALID", "HR is not modelled: only 3 lines with records; at least 8 are needed"},
        {"a trait without a model, as an objective", "rank",
         with(pool, {{"objectives", {{"HR", "maximize"}}}}), "TRAIT_INVALID",
         "HR is not modelled: only 3 lines with records; at least 8 are needed"},
        {"a trait without a model, weighted", "rank",
         with(pool, {{"objectives", {{"PH", "maximize"}}}, {"weights", {{"HR", 1}}}}), "TRAIT_INVALID",
         "HR is not modelled"},
        {"a direction the rating refuses", "rank", with(pool, {{"objectives", {{"CHALK", "maximize"}}}}),
         "OBJECTIVE_INVALID", "CHALK does not accept direction maximize"},
        {"a weight for a trait ranked either way, without its direction", "rank",
         with(pool, {{"objectives", {{"CHALK", "minimize"}}}, {"weights", {{"PH", 2}}}}),
         "DTF_OBJECTIVE_REQUIRED", "a PH weight needs a PH direction"},
        {"a weight for a one-direction trait without its objective", "rank",
         with(pool, {{"objectives", {{"PH", "minimize"}}}, {"weights", {{"CHALK", 2}}}}), "WEIGHTS_INVALID",
         "CHALK has a weight but no objective"},
        {"a fixed trait's code as an objective", "rank", with(pool, {{"objectives", {{"DTF", "minimize"}}}}),
         "TRAIT_INVALID", "unknown trait code in objectives: DTF"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.name);
        const json response = ask(own_server(), c.operation, c.members);
        // A request that succeeds has no `error` to inspect, so the test stops here and prints the
        // answer it got.
        ASSERT_FALSE(response.at("ok").get<bool>()) << response.dump();
        EXPECT_EQ(response.at("error").at("code"), c.code);
        EXPECT_NE(response.at("error").at("message").get<std::string>().find(c.message), std::string::npos)
            << response.at("error").at("message");
    }
}

TEST_F(own_traits, a_table_of_many_traits_predicts_and_ranks_each_with_its_own_model) {
    // 32 traits, the four synthetic models in turn: the progeny spread goes through the kernel a few traits
    // at a time, and each trait must come out as on its own.
    std::vector<relabelled_trait> many;
    json objectives = json::object();
    for (std::size_t i = 0; i < engine::model::max_traits; ++i) {
        // The sources repeat every four traits: T1 and T5 share one model, T2 and T6 the next.
        // With 32 traits each model is used eight times.
        const trait source = engine::model::all_traits[i % 4];
        const auto& fixed = engine::model::info(source);
        const std::string code = "T" + std::to_string(i + 1);
        // The units are the source's own, so whole predictions can be compared below without
        // adjusting them. Each trait accepts just its source's preferred direction, the one its
        // objective then asks for.
        trait_definition d{code,
                           "Trait " + code,
                           std::string(fixed.units),
                           1,
                           {fixed.preferred},
                           trait_kind::continuous,
                           0,
                           0,
                           ""};
        many.push_back({d, source});
        objectives[code] = engine::model::direction_name(fixed.preferred);
    }
    const auto server = serve(written_bundle(relabelled_bundle(many)));
    ASSERT_NE(server, nullptr);
    const json pair{{"parent_a", "L03"}, {"parent_b", "L08"}};
    const json own = ok_result(*server, "predict", pair);
    const json four = ok_result(four_server(), "predict", pair);
    // Checks the count first, so that a trait dropped from the answer is seen as such before the
    // lookups by code.
    ASSERT_EQ(own.at("predictions").size(), engine::model::max_traits);
    for (std::size_t i = 0; i < engine::model::max_traits; ++i) {
        const std::string source(engine::model::info(engine::model::all_traits[i % 4]).code);
        EXPECT_EQ(own.at("predictions").at("T" + std::to_string(i + 1)), four.at("predictions").at(source))
            << i;
    }

    const json options{{"pool", ten_lines}, {"criterion", "usefulness"}, {"limit", 1000}};
    json own_request = options;
    own_request["objectives"] = objectives;
    json four_request = options;
    // These must be the preferred directions of the four traits, since the 32 objectives were
    // built from those; another direction here would make the scores differ.
    four_request["objectives"] = {
        {"GY", "maximize"}, {"DTF", "minimize"}, {"NO", "minimize"}, {"LB", "minimize"}};
    // Scores are looked up by parent pair and not by position, because rounding in the longer sum
    // may swap candidates whose scores are almost equal.
    std::map<json, double> four_scores;
    const json four_ranked = ok_result(four_server(), "rank", four_request);
    for (const json& c : four_ranked.at("candidates"))
        four_scores[c.at("parent_ids")] = c.at("application_prioritization_score").get<double>();
    // At equal weights each source trait counts for 8 of 32 here and 1 of 4 there, the same
    // quarter of the score.
    const json own_ranked = ok_result(*server, "rank", own_request);
    ASSERT_EQ(own_ranked.at("candidates").size(), four_scores.size());
    for (const json& c : own_ranked.at("candidates")) {
        // Each trait eight times at weight 1 is each once: the same score, summed in another order.
        EXPECT_NEAR(c.at("application_prioritization_score").get<double>(),
                    four_scores.at(c.at("parent_ids")), 1e-12);
        EXPECT_EQ(c.at("predictions").size(), engine::model::max_traits);
    }
}

void edit_metadata(files& f, const std::function<void(json&)>& edit) {
    // The metadata is parsed, changed and written back in memory; members the edit does not touch
    // keep their place and value. A missing `metadata.json` throws from `file_named`.
    json metadata = json::parse(file_named(f, "metadata.json"));
    edit(metadata);
    file_named(f, "metadata.json") = metadata.dump(2) + "\n";
}

TEST(trait_tables, a_table_that_is_unsafe_inconsistent_or_out_of_step_with_the_models_is_refused) {
    // The inner lambda needs its `json&` return type: with a deduced type it would return a copy,
    // and the damage would be lost without any sign. Call it as `entry(1)(m)` to reach CHALK's
    // entry in `m`.
    const auto entry = [](std::size_t i) { return [i](json& m) -> json& { return m["trait_table"][i]; }; };
    struct damage_case {
        const char* name;
        std::function<void(json&)> damage;
        const char* reason;  // a fragment of the refusal
    };
    // Each case makes one change to a valid bundle, and its reason is a fragment of the message
    // expected for that change. Several sit right at a limit: a code of 17 letters where 16 are
    // allowed, 7 decimals where 6 are. "ph" beside "PH" shows that codes differing only in case
    // count as duplicates.
    const std::vector<damage_case> cases{
        {"a code with a blank", [&](json& m) { entry(0)(m)["code"] = "P H"; },
         "\"P H\" is not 1 to 16 letters"},
        {"a code with a quote", [&](json& m) { entry(0)(m)["code"] = "PH\""; }, "is not 1 to 16 letters"},
        {"a code starting with a digit", [&](json& m) { entry(0)(m)["code"] = "1PH"; },
         "is not 1 to 16 letters"},
        {"a code longer than 16", [&](json& m) { entry(0)(m)["code"] = std::string(17, 'P'); },
         "is not 1 to 16 letters"},
        {"an empty code", [&](json& m) { entry(0)(m)["code"] = ""; }, "is not 1 to 16 letters"},
        {"a code twice, in another case", [&](json& m) { entry(1)(m)["code"] = "ph"; }, "ph is listed twice"},
        {"a name with a control character", [&](json& m) { entry(0)(m)["name"] = "Plant\nheight"; },
         "PH name is empty, too long or holds a control character"},
        {"no unit", [&](json& m) { entry(0)(m).erase("unit"); }, "entry 0 lacks a code, name or unit"},
        {"seven decimals", [&](json& m) { entry(0)(m)["decimals"] = 7; }, "PH decimals are not 0 to 6"},
        {"fractional decimals", [&](json& m) { entry(0)(m)["decimals"] = 1.5; },
         "PH decimals are not a whole"},
        {"no direction", [&](json& m) { entry(0)(m)["directions"] = json::array(); },
         "PH directions are not"},
        {"a direction twice",
         [&](json& m) {
             // A flat list of strings becomes a JSON array, as wanted here; the nested name and
             // value pairs in the scale case below become an object.
             entry(0)(m)["directions"] = {"minimize", "minimize"};
         },
         "PH directions are not"},
        {"an unknown direction", [&](json& m) { entry(0)(m)["directions"] = {"earlier"}; },
         "PH lists a direction other than"},
        {"an unknown kind", [&](json& m) { entry(0)(m)["kind"] = "score"; }, "PH kind is not"},
        {"a rating without a scale", [&](json& m) { entry(1)(m).erase("scale"); },
         "CHALK is a rating without a scale"},
        {"a rating scale upside down",
         [&](json& m) {
             entry(1)(m)["scale"] = {{"min", 9}, {"max", 1}};
         },
         "CHALK rating scale bounds"},
        {"traits in another order than the models", [&](json& m) { std::swap(entry(0)(m), entry(1)(m)); },
         "models.bin: traits out of the table's order"},
        {"a trait more than the models",
         [&](json& m) {
             // The extra entry is a valid copy under a new code, so the duplicate check does not
             // catch it. What remains wrong is the count: four table entries against three models.
             json extra = entry(0)(m);
             extra["code"] = "EXTRA";
             m["trait_table"].push_back(extra);
         },
         "models.bin: not one model record per trait"},
        {"an empty table", [](json& m) { m["trait_table"] = json::array(); }, "it lists 0 traits"},
        {"a table that is not a list", [](json& m) { m["trait_table"] = json::object(); }, "not a list"},
        {"a reason on a trait with a model", [&](json& m) { entry(0)(m)["not_modelled_reason"] = "none"; },
         "PH has a model but is listed as not modelled"},
        {"no reason on a trait without a model", [&](json& m) { entry(2)(m).erase("not_modelled_reason"); },
         "HR has no model and no reason why"},
        {"a modelled trait without training parents", [](json& m) { m["traits"].erase("CHALK"); },
         "CHALK lists no training_parent_ids"},
        {"a trait without a model listing training parents",
         [](json& m) {
             // `relabelled_bundle` gives HR no entry in this section, so this adds one that
             // contradicts the missing model.
             m["traits"]["HR"] = {{"training_parent_ids", {"L01"}}};
         },
         "HR lists training parents but has no model"},
    };
    const files good = engine::bundle::encode(relabelled_bundle(own_programme()));
    // The undamaged bundle must decode first; otherwise a refusal below would say nothing about
    // the damage.
    ASSERT_TRUE(engine::bundle::decode(file_views(good)));
    for (const damage_case& c : cases) {
        SCOPED_TRACE(c.name);
        files f = good;
        edit_metadata(f, c.damage);
        auto decoded = engine::bundle::decode(file_views(f));
        // Some faults are found while decoding and others only when the model is built, so the
        // error is taken from whichever step refuses. If neither does, the empty error fails the
        // code check below, which reports the case by name.
        const error refused = [&] {
            if (!decoded) return decoded.failure();
            auto built = engine::bundle::build_model(std::move(decoded).value());
            return built ? error{} : built.failure();
        }();
        EXPECT_EQ(refused.code, "BUNDLE_INVALID");
        EXPECT_NE(refused.message.find(c.reason), std::string::npos) << refused.message;
    }

    // One entry more than allowed, alike but for the codes T0 to T32 set next. Removing the last
    // one makes the same table acceptable, so the number of traits is the sole cause of the
    // refusal.
    std::vector<trait_definition> too_many(
        engine::model::max_traits + 1,
        {"", "Trait", "u", 1, {direction::maximize}, trait_kind::continuous, 0, 0, ""});
    for (std::size_t i = 0; i < too_many.size(); ++i) too_many[i].code = "T" + std::to_string(i);
    EXPECT_FALSE(engine::model::trait_table::make(too_many));
    too_many.pop_back();
    EXPECT_TRUE(engine::model::trait_table::make(too_many));

    // The writer must refuse as well: first a table of three traits with two models, then a PH
    // that has lost its model without a reason being given.
    engine::bundle::contents unmatched = relabelled_bundle(own_programme());
    unmatched.models.pop_back();
    EXPECT_FALSE(engine::bundle::write_bundle(temporary_directory() + "/b", unmatched));
    engine::bundle::contents unexplained = relabelled_bundle(own_programme());
    unexplained.models[0].has_model = false;
    EXPECT_FALSE(engine::bundle::write_bundle(temporary_directory() + "/b", unexplained));
}

// models.bin as bundles before trait tables wrote it: every trait's numbers, zeros for one without a model.
std::string padded_models(const engine::bundle::contents& c) {
    // The order of these writes is the file's layout: a header with the counts, then for each
    // trait its code, model flag, mean, sd, spread scale, one breeding value per line and one
    // effect per marker. No separators are written here, so a moved or dropped field shifts what
    // follows it.
    engine::bundle::byte_writer out;
    const std::size_t rows = c.genotypes.line_ids.size();
    const std::size_t markers = c.genotypes.marker_count;
    out.raw(std::string_view("TBMODL02"));
    out.u32(4);
    out.u32(static_cast<std::uint32_t>(rows));
    out.u32(static_cast<std::uint32_t>(markers));
    for (trait t : engine::model::all_traits) {
        const engine::model::trait_model& m = c.models[engine::model::index_of(t)];
        out.text(engine::model::info(t).code);
        out.u8(m.has_model ? 1 : 0);
        out.f64(m.has_model ? m.mean : 0.0);
        out.f64(m.has_model ? m.sd : 0.0);
        out.f64(m.has_model ? m.spread_scale : 0.0);
        // The flag is tested before indexing because a trait without a model may have empty
        // vectors. Writing zeros instead keeps all four records complete.
        for (std::size_t g = 0; g < rows; ++g) out.f64(m.has_model ? m.breeding_values[g] : 0.0);
        for (std::size_t j = 0; j < markers; ++j) out.f64(m.has_model ? m.marker_effects[j] : 0.0);
    }
    return out.bytes();
}

// The files under a manifest of their digests, as a bundle directory.
std::string write_files(const files& f) {
    const std::filesystem::path dir = temporary_directory() + "/final-v1";
    std::filesystem::create_directories(dir);
    json manifest{{"bundle_version", "final-v1"}, {"artifact_version", "2.0.0"}, {"files", json::array()}};
    for (const auto& [name, bytes] : f) {
        // Any manifest among the files is left out and built anew, because its digests would not
        // match files edited since they were encoded.
        if (name == engine::bundle::manifest_file) continue;
        // The stream is a temporary, closed at the end of this statement, so the bytes are written
        // out before the bundle is loaded. Binary mode stops line endings from being translated,
        // which would change the size and digest.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        manifest["files"].push_back(
            {{"path", name}, {"bytes", bytes.size()}, {"sha256", engine::bundle::sha256_hex(bytes)}});
    }
    std::ofstream(dir / std::string(engine::bundle::manifest_file)) << manifest.dump(2);
    return dir.string();
}

TEST(trait_tables, a_bundle_from_before_trait_tables_is_read_as_the_four_fixed_traits) {
    const auto four = serve(synthetic_bundle_dir());
    ASSERT_NE(four, nullptr);
    engine::bundle::contents without_lb = synthetic_bundle_contents();
    // Assigning an empty model to LB clears its flag, numbers and vectors together. Its metadata
    // entry stays, with an empty parent list, whereas a bundle with a trait table has no such
    // entry for a trait without a model.
    without_lb.models[engine::model::index_of(trait::lb)] = {};
    without_lb.metadata["traits"]["LB"]["training_parent_ids"] = json::array();
    for (const auto& [name, bundle] : {std::pair{"all four modelled", synthetic_bundle_contents()},
                                       std::pair{"LB without a model", without_lb}}) {
        SCOPED_TRACE(name);
        // Before C++20 a lambda cannot capture a structured binding such as `bundle`; this
        // ordinary reference can be captured by the one below.
        const engine::bundle::contents& contents = bundle;
        const bool lb_modelled = contents.models[3].has_model;
        // The files start out in the present format, which demands a reason for a trait without a
        // model, so LB is marked first. The text "dropped" goes away with the table below and must
        // not turn up in the served metadata.
        files f = engine::bundle::encode([&] {
            engine::bundle::contents c = contents;
            if (!lb_modelled) c.traits.mark_not_modelled(3, "dropped");
            c.line_values.reset();  // bundles of that time kept no values of other lines
            return c;
        }());
        // These two steps turn the files into the earlier form: the padded model records replace
        // the present ones, and without a `trait_table` the reader has to fall back on the four
        // fixed traits.
        file_named(f, "models.bin") = padded_models(contents);
        edit_metadata(f, [](json& m) { m.erase("trait_table"); });
        const auto old = serve(write_files(f));
        ASSERT_NE(old, nullptr);

        const json meta = ok_result(*old, "metadata", json::object());
        json expected = json::parse(R"([
            {"code":"GY","name":"Grain Yield","unit":"kg/ha","decimals":0,"directions":["maximize"],
             "kind":"continuous","modelled":true},
            {"code":"DTF","name":"Days to Flowering","unit":"days","decimals":1,
             "directions":["minimize","maximize"],"kind":"continuous","modelled":true},
            {"code":"NO","name":"Stem Rot","unit":"modified SES IRRI rating points","decimals":1,
             "directions":["minimize"],"kind":"rating","scale":{"min":0.0,"max":9.0},"modelled":true},
            {"code":"LB","name":"Leaf Blast","unit":"SES IRRI rating points","decimals":1,
             "directions":["minimize"],"kind":"rating","scale":{"min":0.0,"max":9.0},"modelled":true}])");
        // The earlier form holds no reason for a missing model, so the reader supplies this
        // standard one.
        if (!lb_modelled) {
            expected[3]["modelled"] = false;
            expected[3]["not_modelled_reason"] = "the bundle carries no model for this trait";
        }
        EXPECT_EQ(meta.at("trait_table"), expected);
        // The `traits` section is served as it was stored, including LB's entry with its empty
        // parent list in the second round.
        EXPECT_EQ(meta.at("traits"), contents.metadata.at("traits"));

        const std::string predict = request_line("p", "predict", {{"parent_a", "L01"}, {"parent_b", "L07"}});
        // LB is left out of the objectives, so this request is valid in both rounds and its answer
        // must not depend on whether LB has a model.
        const std::string rank = request_line("k", "rank",
                                              {{"pool", ten_lines},
                                               {"objectives", {{"GY", "maximize"}, {"NO", "minimize"}}},
                                               {"criterion", "usefulness"}});
        if (lb_modelled) {
            // The raw answers are compared, not parsed ones, so the order of members and the
            // printed digits must agree too. Both servers get the same request line, id included.
            EXPECT_EQ(*old->answer(predict), *four->answer(predict));
        } else {
            // A predict request that names no traits covers the modelled ones and still succeeds,
            // with three entries; asking for LB by name, as the ranking below does, is refused.
            const json p = json::parse(*old->answer(predict));
            EXPECT_EQ(p.at("result").at("predictions").size(), 3U) << "LB is left out";
            const json lb = ask(*old, "rank", {{"pool", ten_lines}, {"objectives", {{"LB", "minimize"}}}});
            EXPECT_EQ(lb.at("error").at("code"), "TRAIT_INVALID");
        }
        EXPECT_EQ(*old->answer(rank), *four->answer(rank));
    }
}

}  // namespace
}  // namespace tandura::test
