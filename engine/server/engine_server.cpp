// Dispatch of parsed requests to the model, with the parent checks of the error table.
#include "engine_server.hpp"

#include <cmath>
#include <new>
#include <variant>

#include "model/genetic_correlations.hpp"
#include "model/ranking.hpp"
#include "model/selection_intensity.hpp"
#include "protocol/errors.hpp"
#include "protocol/responses.hpp"

namespace tandura::engine::server {
namespace {

using model::no_line;

// Line indexes of the two parents in the model. `resolve` hands out a pair only when both were
// found and differ, so its callers can use them as indexes without checking for `no_line`.
struct resolved_pair {
    std::uint32_t a = no_line;
    std::uint32_t b = no_line;
};

error fail(std::string_view code, std::string message) {
    return error{std::string(code), std::move(message)};
}

// PARENT_UNKNOWN, then SELF_CROSS: the checks every pair operation makes.
result<resolved_pair> resolve(const model::prediction_model& model, const std::string& a,
                              const std::string& b) {
    // Both names are looked up first, then judged in a fixed order, so parent_a is the one
    // reported when both are unknown.
    resolved_pair pair{model.find(a), model.find(b)};
    if (pair.a == no_line)
        return fail(protocol::codes::parent_unknown, "parent_a " + a + " is not a reference line");
    if (pair.b == no_line)
        return fail(protocol::codes::parent_unknown, "parent_b " + b + " is not a reference line");
    // This has to follow the two checks above: two different unknown names both resolve to
    // `no_line`, and would compare equal here and be reported as a self cross.
    if (pair.a == pair.b) return fail(protocol::codes::self_cross, "parent_a and parent_b are the same line");
    return pair;
}

// `name` is the request's field name, such as parent_a; the line's id is read back from the model,
// so `line` must be a resolved index.
error genotype_missing(const model::prediction_model& model, std::uint32_t line, std::string_view name) {
    return fail(protocol::codes::genotype_unavailable,
                std::string(name) + " " + model.id(line) + " has no genotype");
}

error not_eligible(const model::prediction_model& model, std::uint32_t line, std::string_view name) {
    return fail(protocol::codes::parent_ineligible, std::string(name) + " " + model.id(line) +
                                                        " is not a training parent of every requested trait");
}

}  // namespace

// The parser gets its trait table from `m_model`, not from the parameter `model`, which has been
// moved from by then. Members are initialised in the order of their declaration, so `m_model` must
// be declared before `m_parser`.
engine_server::engine_server(std::string metadata_json, model::prediction_model model)
    : m_metadata_json(std::move(metadata_json)), m_model(std::move(model)), m_parser(m_model.traits()) {}

// Gives no value for a blank line and otherwise one response line; exceptions from parsing or
// handling become an internal error instead of reaching the caller. The candidate ids of a rank
// request view the parser's buffers until its next `parse`, so one line must be answered
// completely before the next is started on the same object.
std::optional<std::string> engine_server::answer(std::string_view line, std::size_t readable_after) {
    if (protocol::is_blank(line)) return std::nullopt;
    // Declared outside the try block so that the handlers can use it: a failure while handling is
    // answered with the request's id, one thrown by `parse` itself with null.
    std::optional<std::string> request_id;
    try {
        protocol::parsed_request parsed = m_parser.parse(line, readable_after);
        // Taken before the body is checked, so a request refused by the parser still carries its
        // id if that could be read.
        request_id = parsed.request_id;
        if (!parsed.body)
            return protocol::error_line(request_id, parsed.body.failure().code,
                                        parsed.body.failure().message);
        // Dereferencing the id relies on the parser supplying one whenever it returns a body.
        return handle(*request_id, parsed.body.value());
    } catch (const std::bad_alloc&) {
        // `std::bad_alloc` derives from `std::exception`, so this handler must stay ahead of the
        // general one to give its own message.
        return protocol::error_line(request_id, protocol::codes::internal_error, "out of memory");
    } catch (const std::exception& e) {
        return protocol::error_line(request_id, protocol::codes::internal_error, e.what());
    } catch (...) {
        return protocol::error_line(request_id, protocol::codes::internal_error, "unexpected failure");
    }
}

// Sends a parsed body to the code for its request type. Refusals come back as finished error
// lines, not as exceptions.
std::string engine_server::handle(const std::string& request_id, const protocol::request_body& body) {
    const auto refuse = [&](const error& f) { return protocol::error_line(request_id, f.code, f.message); };

    if (std::holds_alternative<protocol::metadata_request>(body)) {
        // The metadata is already serialised, so it goes into the envelope as stored.
        return protocol::success_line_raw(request_id, m_metadata_json);
    }

    if (const auto* request = std::get_if<protocol::historical_pair_request>(&body)) {
        // Only the names are checked here: a pair can be looked up in the records even if a parent
        // has no genotype or is not eligible for a trait.
        auto pair = resolve(m_model, request->parent_a, request->parent_b);
        if (!pair) return refuse(pair.failure());
        const bool recorded = m_model.is_historical(pair.value().a, pair.value().b);
        return protocol::success_line(request_id, protocol::historical_pair_json(recorded));
    }

    if (const auto* request = std::get_if<protocol::predict_request>(&body))
        return predict(request_id, *request);
    if (const auto* request = std::get_if<protocol::plan_request>(&body)) return plan(request_id, *request);
    if (const auto* request = std::get_if<protocol::breeding_values_request>(&body))
        return breeding_values(request_id, *request);
    // Rank is what remains after the branches above. A new request type needs its own branch
    // before this line; otherwise `std::get` throws and the client gets an internal error.
    return rank(request_id, std::get<protocol::rank_request>(body));
}

// Checks run from names to genotypes to eligibility, and the first failure decides the error code.
// Nothing is computed before they have passed.
std::string engine_server::predict(const std::string& request_id, const protocol::predict_request& request) {
    const auto refuse = [&](const error& f) { return protocol::error_line(request_id, f.code, f.message); };
    auto pair = resolve(m_model, request.parent_a, request.parent_b);
    if (!pair) return refuse(pair.failure());
    const auto [a, b] = pair.value();
    // One bit per requested trait, in a 32-bit mask; a trait listed twice sets the same bit again.
    std::uint32_t required = 0;
    for (std::size_t t : request.traits) required |= model::prediction_model::bit(t);
    // Genotype availability of both parents is checked before eligibility of either.
    if (m_model.state(a) != model::line_state::genotyped)
        return refuse(genotype_missing(m_model, a, "parent_a"));
    if (m_model.state(b) != model::line_state::genotyped)
        return refuse(genotype_missing(m_model, b, "parent_b"));
    // The line must have every required bit, not just one of them. With required 101 and eligible
    // 011 the result is 001, which differs from 101, so the request is refused.
    if ((m_model.eligible_traits(a) & required) != required)
        return refuse(not_eligible(m_model, a, "parent_a"));
    if ((m_model.eligible_traits(b) & required) != required)
        return refuse(not_eligible(m_model, b, "parent_b"));
    protocol::predict_result result;
    result.parent_a = m_model.id(a);
    result.parent_b = m_model.id(b);
    // The traits' variances and their correlations within the cross come from one pass along the genome.
    const model::cross_spread spread = model::within_cross_spread(m_model, request.traits, a, b);
    // A predict request is estimated at the default selected fraction, whereas rank and plan pass
    // on the options of their request.
    const double intensity = model::selection_intensity(model::default_selected_fraction);
    for (std::size_t c = 0; c < request.traits.size(); ++c) {
        // Two indexes are in play: `c` is the position in the request and selects the variance,
        // `t` is the trait's place in the trait table. For requested traits {4, 1}, trait 4 uses
        // `variances[0]` and trait 1 uses `variances[1]`. The direction is the trait's preferred
        // one.
        const std::size_t t = request.traits[c];
        result.predictions.push_back(
            {t,
             model::estimate_from_variance(m_model, t, m_model.traits()[t].preferred(), intensity, a, b,
                                           spread.variances[c]),
             m_model.spread_withheld(t)});
    }
    result.is_historical_pair = m_model.is_historical(a, b);
    // `k` walks the flat list of correlations in the order of the two loops. Three traits give the
    // pairs (0,1), (0,2), (1,2) at k = 0, 1, 2, and `within_cross_spread` must list them in that
    // same order.
    std::size_t k = 0;
    for (std::size_t i = 0; i < request.traits.size(); ++i) {
        for (std::size_t j = i + 1; j < request.traits.size(); ++j) {
            // A correlation within the cross needs both spreads.
            const bool withheld =
                m_model.spread_withheld(request.traits[i]) || m_model.spread_withheld(request.traits[j]);
            result.correlations.push_back(
                {request.traits[i], request.traits[j], withheld ? std::nullopt : spread.correlations[k]});
            // Advances for withheld pairs too, or the pairs after them would get the wrong
            // correlation.
            ++k;
        }
    }
    return protocol::success_line(request_id, protocol::to_json(result, m_model.traits()));
}

// Usefulness without a spread that means something would rank on noise: refused, not quietly by mean.
std::optional<error> engine_server::usefulness_refused(std::span<const model::objective> objectives,
                                                       model::criterion by) const {
    // Ranking by mean goes ahead even with a withheld spread; the response then shows null for the
    // spread figures.
    if (by != model::criterion::usefulness) return std::nullopt;
    for (const model::objective& o : objectives) {
        // The first objective with a withheld spread, in request order, is the one named in the
        // message.
        if (const auto& withheld = m_model.spread_withheld(o.t)) {
            return fail(protocol::codes::spread_unavailable, "usefulness of " + m_model.traits()[o.t].code +
                                                                 " is not available: " + withheld->reason +
                                                                 "; rank by mean instead");
        }
    }
    return std::nullopt;
}

// Gives one row per requested id, in request order, with repeated ids repeated. Neither genotype
// nor eligibility is checked: a trait without a value shows up as null in the row.
std::string engine_server::breeding_values(const std::string& request_id,
                                           const protocol::breeding_values_request& request) {
    protocol::breeding_values_result result;
    result.traits = request.traits;
    result.rows.reserve(request.line_ids.size());
    for (std::size_t i = 0; i < request.line_ids.size(); ++i) {
        const std::string& id = request.line_ids[i];
        const std::uint32_t line = m_model.find(id);
        // One unknown id refuses the whole request, and rows built so far are dropped. The
        // position in the message counts from zero.
        if (line == no_line)
            return protocol::error_line(
                request_id, protocol::codes::parent_unknown,
                "line_ids entry " + std::to_string(i) + " " + id + " is not a reference line");
        protocol::breeding_values_result::row row{id, {}};
        for (const std::size_t t : request.traits) {
            // The model marks a missing value with NaN. It is turned into an empty optional here
            // so that the response code can tell it from a number.
            const double value = m_model.line_value(t, line);
            row.values.push_back(std::isnan(value) ? std::nullopt : std::optional<double>(value));
        }
        result.rows.push_back(std::move(row));
    }
    return protocol::success_line(request_id, protocol::to_json(result, m_model.traits()));
}

std::string engine_server::rank(const std::string& request_id, const protocol::rank_request& request) {
    // Comes before the id lookups, so a request that cannot be ranked by usefulness is refused
    // without that work.
    if (const auto refused = usefulness_refused(request.objectives, request.options.by))
        return protocol::error_line(request_id, refused->code, refused->message);
    model::ranking ranking;
    if (request.from_pool) {
        std::vector<std::uint32_t> pool;
        pool.reserve(request.pool.size());
        // Unknown ids are not refused here as they are in `predict`: they enter the pool as
        // `no_line`, which `rank_pool` has to accept. The same holds for the candidate pairs
        // below.
        for (std::string_view id : request.pool) pool.push_back(m_model.find(id));
        ranking = model::rank_pool(m_model, pool, request.objectives, request.options);
    } else {
        std::vector<model::candidate> candidates;
        candidates.reserve(request.candidates.size());
        // Pair lists come as each line with every later one, so parent A repeats: look it up once per run.
        std::string_view last_a;
        std::uint32_t last_a_line = no_line;
        for (const auto& [a, b] : request.candidates) {
            // Compares the text of the ids, so the result is right for pairs in whatever order; a
            // list without runs just costs more lookups. For (A,B), (A,C), (B,C) the first parent
            // is looked up twice, not three times.
            if (a != last_a) {
                last_a = a;
                last_a_line = m_model.find(a);
            }
            candidates.push_back({last_a_line, m_model.find(b)});
        }
        ranking = model::rank_candidates(m_model, candidates, request.objectives, request.options);
    }

    protocol::rank_result result;
    result.objectives = request.objectives;
    result.options = request.options;
    result.eligible_candidate_count = ranking.eligible_count;
    result.candidates.reserve(ranking.best.size());
    // `ranking.estimates` is one flat array with `width` values per ranked row, in the order of
    // the objectives. With 3 objectives, row 2 and objective 1 are found at 2 * 3 + 1 = 7.
    const std::size_t width = request.objectives.size();
    for (std::size_t r = 0; r < ranking.best.size(); ++r) {
        const model::ranked_candidate& ranked = ranking.best[r];
        protocol::ranked_row row;
        row.parent_a = m_model.id(ranked.a);
        row.parent_b = m_model.id(ranked.b);
        for (std::size_t c = 0; c < width; ++c)
            row.predictions.push_back({request.objectives[c].t, ranking.estimates[r * width + c],
                                       m_model.spread_withheld(request.objectives[c].t)});
        row.index_progeny_sd = ranked.index_progeny_sd;
        row.score = ranked.score;
        result.candidates.push_back(std::move(row));
    }
    return protocol::success_line(request_id, protocol::to_json(result, m_model.traits()));
}

std::string engine_server::plan(const std::string& request_id, const protocol::plan_request& request) {
    if (const auto refused = usefulness_refused(request.objectives, request.options.by))
        return protocol::error_line(request_id, refused->code, refused->message);
    // Keeps the length and order of the id list; an unknown id becomes `no_line` and is left for
    // `make_plan` to deal with.
    const auto lines_of = [&](const std::vector<std::string_view>& ids) {
        std::vector<std::uint32_t> lines;
        lines.reserve(ids.size());
        for (std::string_view id : ids) lines.push_back(m_model.find(id));
        return lines;
    };
    model::plan_lines lines;
    // The three pools are filled from the request whatever its kind, and `two_pools` tells
    // `make_plan` which form was asked for.
    lines.pool = lines_of(request.pool);
    lines.female_pool = lines_of(request.female_pool);
    lines.male_pool = lines_of(request.male_pool);
    lines.two_pools = request.two_pools;
    // A required cross must name reference lines; an excluded one that names none excludes nothing.
    for (const auto& [a, b] : request.include) {
        // Both names are checked before the pair is stored, so `lines.include` holds only known
        // lines. The first unknown name ends the request.
        for (std::string_view id : {a, b}) {
            if (m_model.find(id) == no_line) {
                return protocol::error_line(request_id, protocol::codes::parent_unknown,
                                            "include names " + std::string(id) + ", not a reference line");
            }
        }
        lines.include.emplace_back(m_model.find(a), m_model.find(b));
    }
    for (const auto& [a, b] : request.exclude) lines.exclude.emplace_back(m_model.find(a), m_model.find(b));
    result<model::plan_outcome> outcome =
        model::make_plan(m_model, lines, request.objectives, request.options);
    // Whatever the reason `make_plan` fails, the client gets the same code, and just the message
    // tells the cases apart.
    if (!outcome)
        return protocol::error_line(request_id, protocol::codes::plan_infeasible, outcome.failure().message);
    // The outcome is moved into the result to avoid copying its plans, so `outcome` must not be
    // read after this line.
    protocol::plan_result result{request.objectives, request.options, std::move(outcome).value()};
    return protocol::success_line(request_id, protocol::to_json(result, m_model));
}

}  // namespace tandura::engine::server
