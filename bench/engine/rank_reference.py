#!/usr/bin/python3
"""Straightforward reference of the engine's pair ranking by cross mean (plain json + sorted), the baseline of
engine_bench.

Usage: rank_reference.py MODEL_JSON REQUEST_LINE_FILE  -> prints the ranked result as JSON on stdout.
MODEL_JSON: {"breeding_values": {trait: {id: value}}, "scale": {trait: [mean, sd]}, "eligible": {trait: [ids]},
             "recorded": [[a, b], ...]}
The request holds "pool" (every pair of its lines, each with every later one) or "candidates".
prediction = mean of the parents' breeding values;
score = sum_t w_t * sign_t * (prediction_t - mean_t) / sd_t / sum_t w_t over eligible pairs;
ties keep submission order.
"""
import json
import sys

TRAITS = ["GY", "DTF", "NO", "LB"]


def pairs_of(request):
    if "pool" in request:
        pool = request["pool"]
        for i in range(len(pool)):
            for j in range(i + 1, len(pool)):
                yield pool[i], pool[j]
    else:
        yield from request["candidates"]


def main():
    with open(sys.argv[1]) as f:
        model = json.load(f)
    with open(sys.argv[2]) as f:
        request = json.loads(f.read())
    objectives = request["objectives"]
    weights = request.get("weights") or {}
    limit = request.get("limit", 20)
    traits = [t for t in TRAITS if t in objectives]
    w = {t: float(weights.get(t, 1.0)) for t in traits}
    total = sum(w.values())
    eligible = {t: set(model["eligible"][t]) for t in traits}
    values = {t: model["breeding_values"][t] for t in traits}
    recorded = {(a, b) if a < b else (b, a) for a, b in model["recorded"]}

    seen = set()
    rows = []
    for position, (a, b) in enumerate(pairs_of(request)):
        a = a.strip()
        b = b.strip()
        if a == b or any(a not in eligible[t] or b not in eligible[t] for t in traits):
            continue
        key = (a, b) if a < b else (b, a)
        if key in recorded or key in seen:
            continue
        seen.add(key)
        score = 0.0
        for t in traits:
            mean, sd = model["scale"][t]
            sign = 1.0 if objectives[t] == "maximize" else -1.0
            score += w[t] * sign * (0.5 * (values[t][a] + values[t][b]) - mean) / sd / total
        rows.append((position, a, b, score))

    order = sorted(range(len(rows)), key=lambda i: (-rows[i][3], rows[i][0]))[:limit]
    result = {
        "eligible_candidate_count": len(rows),
        "candidates": [
            {"parent_ids": [rows[i][1], rows[i][2]], "application_prioritization_score": rows[i][3]} for i in order
        ],
    }
    json.dump(result, sys.stdout)


main()
