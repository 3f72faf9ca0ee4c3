// The real engine executable driven over its standard streams: framing, correlation, metadata, and the
// refusal of a bundle that does not match its manifest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "driver/engine_process.hpp"
#include "test_bundle.hpp"

namespace tandura::test {
namespace {

using json = nlohmann::json;
using engine::driver::engine_process;
namespace fs = std::filesystem;

// Reads one line and parses it. Without an answer it records a failure and returns a null value,
// so a caller can check is_object() before at(), which would throw on null. The failure is
// non-fatal because the function returns a value.
json next_response(engine_process& engine) {
    const std::optional<std::string> line = engine.read_line();
    if (!line) {
        ADD_FAILURE() << "the engine did not answer";
        return nullptr;
    }
    return json::parse(*line);
}

TEST(engine_process, metadata_passes_the_capability_check_and_describes_the_bundle) {
    engine_process engine(TANDURA_TEST_ENGINE, synthetic_bundle_dir());
    // The newline ends the request; the helper supplies only the JSON text.
    engine.send(request_line("tandura-1", "metadata") + "\n");
    const json response = next_response(engine);
    ASSERT_TRUE(response.is_object());
    EXPECT_EQ(response.at("protocol_version"), "1.0.0");
    EXPECT_EQ(response.at("ok"), true);
    EXPECT_EQ(response.at("request_id"), "tandura-1");
    const json& meta = response.at("result");
    EXPECT_EQ(meta.at("bundle_version"), "final-v1");
    EXPECT_EQ(meta.at("artifact_version"), "2.0.0");
    EXPECT_EQ(meta.at("input_markers"), 40);
    EXPECT_EQ(meta.at("source_dataset"), "Simulated rice breeding programme (not real data)");
    EXPECT_EQ(
        meta.at("review_status"),
        "engineering release candidate; target-device resources and breeder/scientific sign-off pending");
    EXPECT_TRUE(meta.at("data_notice").get<std::string>().find("simulated") != std::string::npos);
    EXPECT_EQ(meta.at("historical_pair_registry").at("pair_count"), 71);  // 70 crosses + N01 x N02

    const std::vector<std::tuple<const char*, const char*, std::vector<std::string>>> required{
        {"GY", "kg/ha", {"maximize"}},
        {"DTF", "days", {"minimize", "maximize"}},
        {"NO", "modified SES IRRI rating points", {"minimize"}},
        {"LB", "SES IRRI rating points", {"minimize"}},
    };
    // The listed directions are a minimum: each must be offered by the trait, and a further one
    // would not fail the test.
    for (const auto& [code, units, directions] : required) {
        SCOPED_TRACE(code);
        const json& t = meta.at("traits").at(code);
        EXPECT_EQ(t.at("prediction_enabled"), true);
        EXPECT_EQ(t.at("ranking_enabled"), true);
        EXPECT_EQ(t.at("units"), units);
        for (const std::string& d : directions) {
            const auto& listed = t.at("ranking_directions");
            EXPECT_NE(std::find(listed.begin(), listed.end(), d), listed.end()) << d;
        }
        // The count and the id list are separate members of the metadata, so they are compared
        // with each other instead of with a fixed number.
        EXPECT_EQ(t.at("training_parent_count"), t.at("training_parent_ids").size());
        EXPECT_GT(t.at("training_pair_count").get<int>(), 0);
        EXPECT_EQ(t.at("model_configuration").at("family"), "single-step GBLUP");
        // Each configuration value must be a plain string, number, boolean or null, with no nested
        // object or array.
        for (const auto& [name, value] : t.at("model_configuration").items())
            EXPECT_TRUE(value.is_primitive()) << name;
        EXPECT_EQ(t.at("known_limitations")[0],
                  "Trained on simulated data: the estimates describe no real germplasm.");
        for (const char* figure : {"cross_validated_mae", "cross_validated_spearman", "parent_disjoint_mae",
                                   "parent_disjoint_spearman", "baseline_mae"}) {
            EXPECT_TRUE(t.at("validation").at(figure).is_number()) << figure;
        }
    }
    // The interface lists traits in the engine's order.
    const std::optional<std::string> raw = [&] {
        // The order has to be checked in the raw text, because the JSON type used in this file
        // sorts its keys when parsing. The metadata is therefore requested a second time and the
        // line is kept as it arrived.
        engine.send(request_line("tandura-2", "metadata") + "\n");
        return engine.read_line();
    }();
    ASSERT_TRUE(raw);
    // Each pattern includes the opening brace of the trait's object, so a code that appears as a
    // plain string in a list is not matched.
    EXPECT_LT(raw->find("\"GY\":{"), raw->find("\"DTF\":{"));
    EXPECT_LT(raw->find("\"DTF\":{"), raw->find("\"NO\":{"));
    EXPECT_LT(raw->find("\"NO\":{"), raw->find("\"LB\":{"));
    EXPECT_EQ(engine.wait_exit(), 0);
}

TEST(engine_process, answers_each_request_by_its_own_id_skipping_blank_lines_and_surviving_bad_ones) {
    engine_process engine(TANDURA_TEST_ENGINE, synthetic_bundle_dir());
    // Kept in a variable because it is sent in two pieces, cut after 20 characters, which falls in
    // the middle of the JSON text.
    const std::string predict = request_line("b", "predict", {{"parent_a", "L01"}, {"parent_b", "L02"}});
    // One write carrying several lines, a blank one, a CRLF ending, and a request split across two writes.
    engine.send(request_line("a", "historical_pair", {{"parent_a", "L01"}, {"parent_b", "L02"}}) +
                "\n\n   \r\n" + predict.substr(0, 20));
    // Completes the split request and ends it with CRLF, then adds a line that is not JSON and a
    // valid request after it. The last one shows that a bad line does not end the session.
    engine.send(predict.substr(20) + "\r\nthis is not json\n" + request_line("c", "metadata") + "\n");
    // Four non-blank lines were sent, so four answers are read in the order of submission. An
    // answer to a blank line would shift all those after it and break the id checks.
    const json a = next_response(engine);
    const json b = next_response(engine);
    const json bad = next_response(engine);
    const json c = next_response(engine);
    EXPECT_EQ(a.at("request_id"), "a");
    EXPECT_TRUE(a.at("result").at("is_historical_pair").is_boolean());
    EXPECT_EQ(b.at("request_id"), "b");
    EXPECT_EQ(b.at("result").at("parent_ids"), json::array({"L01", "L02"}));
    EXPECT_EQ(bad.at("ok"), false);
    // No id can be read from a line that is not JSON, so the answer carries null instead of an id
    // from a neighbouring request.
    EXPECT_EQ(bad.at("request_id"), nullptr);
    EXPECT_EQ(bad.at("error").at("code"), "REQUEST_INVALID");
    EXPECT_EQ(c.at("request_id"), "c");
    EXPECT_EQ(c.at("ok"), true);
    EXPECT_EQ(engine.wait_exit(), 0);
    // Read after the exit, so output left over from the session would still show up here.
    EXPECT_FALSE(engine.read_line(std::chrono::milliseconds(200)).has_value()) << "nothing more on stdout";
}

TEST(engine_process, ranks_a_pool_by_usefulness_with_each_parent_used_at_most_once) {
    engine_process engine(TANDURA_TEST_ENGINE, synthetic_bundle_dir());
    // Ten genotyped lines plus N01, which has no genotype, and X9, which the bundle does not know.
    // In a pool the last two are passed over without failing the request.
    const json pool = {"L01", "L02", "L03", "L04", "L05", "L06", "L07", "L08", "L09", "L10", "N01", "X9"};
    engine.send(request_line("tandura-1", "rank",
                             {{"pool", pool},
                              {"objectives", {{"GY", "maximize"}, {"DTF", "minimize"}}},
                              {"weights", {{"GY", 1}, {"DTF", 0.5}}},
                              {"limit", 10},
                              {"criterion", "usefulness"},
                              {"max_uses_per_parent", 1}}) +
                "\n");
    const json response = next_response(engine);
    ASSERT_EQ(response.at("ok"), true) << response.dump();
    const json& result = response.at("result");
    EXPECT_EQ(result.at("criterion"), "usefulness");
    EXPECT_EQ(result.at("max_uses_per_parent"), 1);
    const json& rows = result.at("candidates");
    // With each line used at most once, ten lines can form no more than 10 / 2 = 5 pairs, so the
    // limit of 10 is not what ends the list.
    EXPECT_EQ(rows.size(), 5U) << "ten genotyped lines, each in one pair";
    std::set<std::string> used;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // Inserting an id reports false when it is already in the set, which would mean a parent
        // was used in two pairs.
        for (const json& id : rows[k].at("parent_ids"))
            EXPECT_TRUE(used.insert(id.get<std::string>()).second) << id;
        const json& gy = rows[k].at("predictions").at("GY");
        // Usefulness moves the predicted mean towards the objective: up for GY, which is
        // maximized, and down for DTF, which is minimized. The strict comparisons also require a
        // progeny spread above zero in both traits.
        EXPECT_GT(gy.at("usefulness").get<double>(), gy.at("value").get<double>());
        EXPECT_LT(rows[k].at("predictions").at("DTF").at("usefulness").get<double>(),
                  rows[k].at("predictions").at("DTF").at("value").get<double>());
        if (k > 0) {
            EXPECT_GE(rows[k - 1].at("application_prioritization_score"),
                      rows[k].at("application_prioritization_score"));
        }
    }
    EXPECT_EQ(engine.wait_exit(), 0);
}

struct tamper_case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*damage)(const fs::path& bundle);
};

// Changes the lowest bit of the byte at offset 40 and leaves the file's length alone, so the
// damage cannot be noticed by size. The file must have at least 41 bytes.
void flip_byte(const fs::path& file) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(40);
    const char c = static_cast<char>(f.get());
    // Reading moved the position on by one, so it is set back to overwrite the same byte. A file
    // stream also needs a reposition between a read and a write.
    f.seekp(40);
    f.put(static_cast<char>(c ^ 0x01));
}

TEST(engine_process, a_bundle_that_does_not_match_its_manifest_is_refused_at_start) {
    const std::vector<tamper_case> cases{
        {"model byte altered", [](const fs::path& b) { flip_byte(b / "models.bin"); }},
        {"genotype byte altered", [](const fs::path& b) { flip_byte(b / "genotypes.bin"); }},
        {"map byte altered", [](const fs::path& b) { flip_byte(b / "map.bin"); }},
        {"metadata edited",
         [](const fs::path& b) { std::ofstream(b / "metadata.json", std::ios::app) << " "; }},
        {"file missing", [](const fs::path& b) { fs::remove(b / "lines.bin"); }},
        {"manifest missing", [](const fs::path& b) { fs::remove(b / "manifest.json"); }},
        {"manifest garbled", [](const fs::path& b) { std::ofstream(b / "manifest.json") << "{"; }},
    };
    for (const tamper_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on its own copy, because the bundle directory is shared with other tests
        // and must stay intact.
        const fs::path copy = fs::path(temporary_directory()) / "final-v1";
        fs::copy(synthetic_bundle_dir(), copy);
        c.damage(copy);
        engine_process engine(TANDURA_TEST_ENGINE, copy.string());
        // No request has been sent: the engine has to report the refusal by itself while starting,
        // which is also why the request id is null.
        const json refusal = next_response(engine);
        ASSERT_TRUE(refusal.is_object());
        EXPECT_EQ(refusal.at("protocol_version"), "1.0.0");
        EXPECT_EQ(refusal.at("ok"), false);
        EXPECT_EQ(refusal.at("request_id"), nullptr);
        EXPECT_EQ(refusal.at("error").at("code"), "BUNDLE_INVALID");
        EXPECT_TRUE(refusal.at("error").at("message").is_string());
        // The refusal is the whole output; nothing may follow it.
        EXPECT_FALSE(engine.read_line(std::chrono::milliseconds(200)).has_value());
        const int code = engine.wait_exit();
        // The exit code must show a failure, and -1 is kept apart because it stands for an engine
        // that did not end by itself.
        EXPECT_NE(code, 0);
        EXPECT_NE(code, -1) << "exits by itself";
    }
}

}  // namespace
}  // namespace tandura::test
