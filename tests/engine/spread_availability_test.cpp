// Where the progeny spread is withheld: the marker coverage and spread-scale limits as a table of maps and
// scales, then the engine's answers on a bundle that cannot carry a spread (null figures with the reason,
// correlations null, usefulness ranking refused, ranking by mean kept) beside one that can.
#include <gtest/gtest.h>

#include <memory>

#include "bundle/bundle.hpp"
#include "model/spread_availability.hpp"
#include "server/engine_server.hpp"
#include "test_bundle.hpp"

namespace tandura::test {
namespace {

using namespace engine::model;
using json = nlohmann::ordered_json;

// `per_chromosome[c]` markers evenly over `length_cm` on chromosome c + 1.
marker_map evenly(const std::vector<std::size_t>& per_chromosome, double length_cm) {
    marker_map map;
    for (std::size_t c = 0; c < per_chromosome.size(); ++c) {
        // Dividing by the count less one puts the first marker at 0 and the last at `length_cm`:
        // 20 markers over 190 cM stand 10 cM apart. A count of 1 would divide zero by zero and
        // give a NaN position, so pass 2 or more.
        for (std::size_t j = 0; j < per_chromosome[c]; ++j) {
            map.chromosomes.push_back(static_cast<std::uint8_t>(c + 1));
            map.positions_cm.push_back(length_cm * static_cast<double>(j) /
                                       static_cast<double>(per_chromosome[c] - 1));
        }
    }
    return map;
}

TEST(spread_availability, the_markers_must_cover_each_chromosome_and_the_genome) {
    // The third member is the expected code, empty where no limit applies. The cases sit on both
    // sides of the limits: 20 markers on a chromosome pass and 19 fail, even between neighbours
    // with 200; a total of 380 cM passes, while 12 x 20 = 240 cM fails although each chromosome
    // has its 20 markers.
    const std::vector<std::tuple<const char*, marker_map, const char*>> cases{
        {"rice's twelve chromosomes, 30 markers each", evenly(std::vector<std::size_t>(12, 30), 130.0), ""},
        {"two chromosomes of 20 markers over 380 cM", evenly({20, 20}, 190.0), ""},
        {"one chromosome with 19 markers", evenly({200, 19, 200}, 150.0), "few_markers"},
        {"100 markers on one chromosome", evenly({100}, 150.0), "short_map"},
        {"twelve chromosomes of 20 markers crowded into 20 cM each",
         evenly(std::vector<std::size_t>(12, 20), 20.0), "short_map"},
    };
    for (const auto& [name, map, code] : cases) {
        SCOPED_TRACE(name);
        const std::optional<spread_limit> limit = map_spread_limit(map);
        EXPECT_EQ(limit ? std::string(limit->code) : std::string(), code);
        if (limit) {
            EXPECT_FALSE(limit->reason.empty());
        }
    }
    // The reason must state this map's own figures, its length and its chromosome count, and not
    // just a general refusal.
    EXPECT_NE(map_spread_limit(evenly({100}, 150.0))->reason.find("150 cM on 1 chromosome"),
              std::string::npos);
}

TEST(spread_availability, the_spread_scale_must_be_plausible_and_the_maps_limit_comes_first) {
    // Both ends of the range, 0.25 and 10.0, are accepted and values just outside are refused. NaN
    // needs its own case because it compares false with both bounds, so a check for "below or
    // above" alone would let it through.
    const std::vector<std::pair<double, bool>> scales{{1.0, true},   {0.25, true},  {10.0, true},
                                                      {0.24, false}, {10.5, false}, {std::nan(""), false}};
    for (const auto& [scale, offered] : scales) {
        const std::optional<spread_limit> limit = trait_spread_limit(std::nullopt, scale);
        EXPECT_EQ(!limit, offered) << scale;
        if (limit) {
            EXPECT_EQ(limit->code, "spread_scale");
        }
    }
    const std::optional<spread_limit> map = map_spread_limit(evenly({100}, 150.0));
    // A scale of 14 would be refused by itself as `spread_scale`; getting `short_map` shows that
    // the map's limit is reported first.
    EXPECT_EQ(trait_spread_limit(map, 14.0)->code, "short_map");
}

// The synthetic bundle with its map squeezed onto one short chromosome, or GY's spread scale set to 14.
std::unique_ptr<engine::server::engine_server> server_of(const std::string& directory) {
    // The directory may hold any bundle; a squeezed map or a changed scale is already in its files
    // at this point.
    auto loaded = engine::bundle::load_bundle(directory);
    EXPECT_TRUE(loaded) << loaded.failure().message;
    return std::make_unique<engine::server::engine_server>(std::move(loaded.value().metadata_text),
                                                           std::move(loaded.value().model));
}

json ask(engine::server::engine_server& server, const std::string& operation, const json& members) {
    return json::parse(*server.answer(request_line("r", operation, members)));
}

TEST(spread_availability, a_withheld_spread_is_answered_as_null_with_its_reason_and_refused_for_usefulness) {
    // The 40 markers land on one chromosome 2 cM apart, from 0 to 78 cM: enough markers, but too
    // short a genome. The traits share the map, so all four lose their spread.
    const std::string one_chromosome = synthetic_bundle_with([](engine::bundle::contents& c) {
        for (std::size_t j = 0; j < c.map.chromosomes.size(); ++j) {
            c.map.chromosomes[j] = 1;
            c.map.positions_cm[j] = static_cast<double>(j) * 2.0;
        }
    });
    // Model 0 is GY's. The map is left alone, so the other three traits keep their spread.
    const std::string implausible_gy =
        synthetic_bundle_with([](engine::bundle::contents& c) { c.models[0].spread_scale = 14.0; });
    for (const auto& [directory, withheld, code] :
         std::vector<std::tuple<std::string, std::vector<std::string>, std::string>>{
             {one_chromosome, {"GY", "DTF", "NO", "LB"}, "short_map"},
             {implausible_gy, {"GY"}, "spread_scale"}}) {
        SCOPED_TRACE(code);
        auto server = server_of(directory);
        const json metadata = ask(*server, "metadata", json::object()).at("result");
        for (const json& entry : metadata.at("trait_table")) {
            const bool held = std::find(withheld.begin(), withheld.end(), entry.at("code")) != withheld.end();
            EXPECT_EQ(entry.contains("spread_unavailable"), held) << entry.dump();
        }

        const json predicted = ask(*server, "predict", {{"parent_a", "L01"}, {"parent_b", "L02"}});
        ASSERT_TRUE(predicted.at("ok").get<bool>()) << predicted.dump();
        for (const auto& [trait, entry] : predicted.at("result").at("predictions").items()) {
            const bool held = std::find(withheld.begin(), withheld.end(), trait) != withheld.end();
            // The mean does not depend on the spread, so it must be a number for withheld and
            // offered traits alike.
            EXPECT_TRUE(entry.at("value").is_number()) << trait;
            EXPECT_EQ(entry.at("progeny_sd").is_null(), held) << trait;
            EXPECT_EQ(entry.at("usefulness").is_null(), held) << trait;
            if (held) {
                EXPECT_EQ(entry.at("spread_unavailable").at("code"), code);
                EXPECT_FALSE(entry.at("spread_unavailable").at("reason").get<std::string>().empty());
            } else {
                EXPECT_FALSE(entry.contains("spread_unavailable"));
            }
        }
        for (const json& c : predicted.at("result").at("genetic_correlations")) {
            // A correlation needs the spread of both its traits, so one withheld trait is enough
            // to make it null: with GY's scale at 14, GY with DTF must be null.
            const bool held =
                std::find(withheld.begin(), withheld.end(), c.at("traits")[0]) != withheld.end() ||
                std::find(withheld.begin(), withheld.end(), c.at("traits")[1]) != withheld.end();
            if (held) {
                EXPECT_TRUE(c.at("correlation").is_null()) << c.dump();
            }
        }

        const json pool = json::array({"L01", "L02", "L03", "L04", "L05", "L06"});
        // GY is withheld in both bundles, so it is the objective that must be refused in each
        // round.
        const json useful =
            ask(*server, "rank",
                {{"pool", pool}, {"objectives", {{"GY", "maximize"}}}, {"criterion", "usefulness"}});
        EXPECT_FALSE(useful.at("ok").get<bool>());
        EXPECT_EQ(useful.at("error").at("code"), "SPREAD_UNAVAILABLE");
        EXPECT_NE(useful.at("error").at("message").get<std::string>().find("rank by mean"),
                  std::string::npos);
        // Without a `criterion` the ranking is by mean, which needs no spread: the same pool and
        // objective must now succeed, with the spread still null in the candidates.
        const json by_mean = ask(*server, "rank", {{"pool", pool}, {"objectives", {{"GY", "maximize"}}}});
        ASSERT_TRUE(by_mean.at("ok").get<bool>()) << by_mean.dump();
        EXPECT_TRUE(
            by_mean.at("result").at("candidates")[0].at("predictions").at("GY").at("progeny_sd").is_null());
    }
}

}  // namespace
}  // namespace tandura::test
