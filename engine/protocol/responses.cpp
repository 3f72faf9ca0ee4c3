// Serialisation of results and of the response envelope.
#include "responses.hpp"

#include "model/bundle_identity.hpp"

namespace tandura::engine::protocol {
namespace {

using json = nlohmann::ordered_json;

// An indent of -1 keeps the text on one line, and line breaks inside strings come out escaped, so
// one response stays one line. Non-ASCII characters are written as UTF-8. The `replace` handler
// puts U+FFFD in place of invalid UTF-8, where the default handler would throw; `error_line`
// depends on this, since `engine_server::answer` calls it from its catch handlers.
std::string dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Entries become members keyed by trait code, in the order given, so two entries for one trait
// would leave just the later one. Starting from `json::object()` makes an empty list print as {}
// and not as null.
json predictions_json(const std::vector<prediction_entry>& entries, const model::trait_table& traits) {
    json out = json::object();
    for (const prediction_entry& e : entries) {
        json entry = {
            {"value", e.estimate.mean},
            {"units", traits[e.t].unit},
            {"progeny_sd", e.withheld ? json(nullptr) : json(e.estimate.progeny_sd)},
            {"usefulness", e.withheld ? json(nullptr) : json(e.estimate.usefulness)},
            {"usefulness_direction", model::direction_name(e.estimate.better)},
        };
        // A withheld spread nulls `progeny_sd` and `usefulness` but leaves `value`, so the client
        // still gets the mean; this extra member says why the two are null. It is absent when the
        // spread is available.
        if (e.withheld)
            entry["spread_unavailable"] = {{"code", e.withheld->code}, {"reason", e.withheld->reason}};
        out[traits[e.t].code] = std::move(entry);
    }
    return out;
}

std::string_view criterion_name(model::criterion c) {
    return c == model::criterion::usefulness ? "usefulness" : "mean";
}

}  // namespace

json to_json(const predict_result& result, const model::trait_table& traits) {
    json out;
    out["bundle_version"] = bundle_version;
    out["parent_ids"] = json::array({result.parent_a, result.parent_b});
    out["predictions"] = predictions_json(result.predictions, traits);
    out["is_historical_pair"] = result.is_historical_pair;
    // `engine_server::predict` adds one correlation per pair of traits, so a request for one trait
    // leaves this member out; three traits give three entries. A correlation without a value stays
    // in the list as null.
    if (!result.correlations.empty()) {
        json correlations = json::array();
        for (const trait_correlation& c : result.correlations) {
            correlations.push_back({{"traits", json::array({traits[c.t].code, traits[c.u].code})},
                                    {"correlation", c.correlation ? json(*c.correlation) : json(nullptr)}});
        }
        out["genetic_correlations"] = std::move(correlations);
    }
    return out;
}

// Columns are matched by position: `row.values[c]` belongs to `result.traits[c]`, so a row must
// hold at least as many values as there are traits. A missing value is written as null under its
// trait code, not dropped.
json to_json(const breeding_values_result& result, const model::trait_table& traits) {
    json rows = json::array();
    for (const breeding_values_result::row& row : result.rows) {
        json values = json::object();
        for (std::size_t c = 0; c < result.traits.size(); ++c)
            values[traits[result.traits[c]].code] = row.values[c] ? json(*row.values[c]) : json(nullptr);
        rows.push_back({{"line_id", row.line_id}, {"values", std::move(values)}});
    }
    json out;
    out["bundle_version"] = bundle_version;
    out["breeding_values"] = std::move(rows);
    return out;
}

json to_json(const rank_result& result, const model::trait_table& traits) {
    json out;
    out["bundle_version"] = bundle_version;
    json objectives = json::object();
    json weights = json::object();
    for (const model::objective& o : result.objectives) {
        objectives[traits[o.t].code] = model::direction_name(o.d);
        weights[traits[o.t].code] = o.weight;
    }
    out["objectives"] = std::move(objectives);
    out["weights"] = std::move(weights);
    out["criterion"] = criterion_name(result.options.by);
    out["selected_fraction"] = result.options.selected_fraction;
    // Zero goes out as null and other limits as their number: 0 gives null, 3 gives 3.
    out["max_uses_per_parent"] =
        result.options.max_uses_per_parent == 0 ? json(nullptr) : json(result.options.max_uses_per_parent);
    out["eligible_candidate_count"] = result.eligible_candidate_count;
    json candidates = json::array();
    for (const ranked_row& row : result.candidates) {
        json candidate;
        candidate["parent_ids"] = json::array({row.parent_a, row.parent_b});
        candidate["predictions"] = predictions_json(row.predictions, traits);
        // An absent index spread leaves its member out, unlike the `progeny_sd` of a prediction,
        // which stays as null.
        if (row.index_progeny_sd) candidate["index_progeny_sd"] = *row.index_progeny_sd;
        candidate["application_prioritization_score"] = row.score;
        candidates.push_back(std::move(candidate));
    }
    out["candidates"] = std::move(candidates);
    return out;
}

namespace {

// Writes the chosen plan as well as the plans on the frontier, so a member added here shows up in
// both.
json plan_json(const model::crossing_plan& plan, std::span<const model::objective> objectives,
               const model::prediction_model& model) {
    const model::trait_table& traits = model.traits();
    json crosses = json::array();
    for (const model::plan_cross& cross : plan.crosses) {
        std::vector<prediction_entry> entries;
        // Estimates are matched to traits by position, so `objectives` must be the list the plan
        // was made with, in the same order.
        for (std::size_t c = 0; c < objectives.size(); ++c)
            entries.push_back({objectives[c].t, cross.estimates[c], model.spread_withheld(objectives[c].t)});
        json row;
        row["parent_a"] = model.id(cross.row.a);
        row["parent_b"] = model.id(cross.row.b);
        row["score"] = cross.row.score;
        if (cross.row.index_progeny_sd) row["index_progeny_sd"] = *cross.row.index_progeny_sd;
        row["predictions"] = predictions_json(entries, traits);
        row["pair_kinship"] = cross.pair_kinship;
        row["included"] = cross.included;
        crosses.push_back(std::move(row));
    }
    json uses = json::array();
    for (const auto& [line, count] : plan.uses)
        uses.push_back({{"line_id", model.id(line)}, {"uses", count}});
    json out;
    out["crosses"] = std::move(crosses);
    out["gain"] = plan.gain;
    out["coancestry"] = plan.coancestry;
    out["distinct_parents"] = plan.distinct_parents;
    out["uses"] = std::move(uses);
    out["bound"] = plan.bound;
    out["gap"] = plan.gap;
    out["exact"] = plan.exact;
    out["coancestry_weight"] = plan.coancestry_weight;
    out["method"] = plan.method;
    return out;
}

}  // namespace

json to_json(const plan_result& result, const model::prediction_model& model) {
    json out;
    out["bundle_version"] = bundle_version;
    out["criterion"] = criterion_name(result.options.by);
    out["selected_fraction"] = result.options.selected_fraction;
    out["plan"] = plan_json(result.outcome.plan, result.objectives, model);
    json frontier = json::array();
    for (const model::crossing_plan& plan : result.outcome.frontier)
        frontier.push_back(plan_json(plan, result.objectives, model));
    out["frontier"] = std::move(frontier);
    out["eligible_candidate_count"] = result.outcome.eligible_count;
    return out;
}

// The double braces matter: a list holding one key-value pair becomes an object, while the bare
// pair would become a two-element array.
json historical_pair_json(bool is_historical_pair) {
    return {{"is_historical_pair", is_historical_pair}};
}

// The envelope is put together as text so that `result_json` goes in as it is, without being
// parsed again; it must therefore be valid JSON already. The request id comes from the client and
// goes through `dump` for quotes and escapes: a"b is written as "a\"b". The version is inserted
// unescaped.
std::string success_line_raw(std::string_view request_id, std::string_view result_json) {
    std::string line = R"({"protocol_version":")";
    line += protocol_version;
    line += R"(","ok":true,"request_id":)";
    line += dump(json(request_id));
    line += R"(,"result":)";
    line += result_json;
    line += '}';
    return line;
}

std::string success_line(std::string_view request_id, const json& result) {
    return success_line_raw(request_id, dump(result));
}

// An id that is present but empty is written as "", and only a missing one as null. The message
// may be the text of an exception, which `dump` escapes like other strings.
std::string error_line(const std::optional<std::string>& request_id, std::string_view code,
                       std::string_view message) {
    json out;
    out["protocol_version"] = protocol_version;
    out["ok"] = false;
    out["request_id"] = request_id ? json(*request_id) : json(nullptr);
    out["error"] = {{"code", code}, {"message", message}};
    return dump(out);
}

}  // namespace tandura::engine::protocol
