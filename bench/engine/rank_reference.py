#!/usr/bin/python3
"""Straightforward reference of the engine's pair ranking (plain json + sorted), the baseline of engine_bench.

Usage: rank_reference.py MODEL_JSON REQUEST_LINE_FILE  -> prints the ranked result as JSON on stdout.
MODEL_JSON: {"intercepts": {trait: x}, "values": {trait: {id: genomic value}}, "eligible": {trait: [ids]},
             "recorded": [[a, b], ...]}
score = sum_t w_t * sign_t * (pred_t - mean_t) / sd_t / sum_t w_t over eligible pairs (sd 0 -> 0);
ties keep submission order.
"""
import json
import math
import sys

TRAITS = ["GY", "DTF", "NO", "LB"]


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
    eligible = {t: set(model["eligible"][t]) for t in traits}
    values = {t: model["values"][t] for t in traits}
    recorded = {(a, b) if a < b else (b, a) for a, b in model["recorded"]}

    seen = set()
    rows = []
    for position, (a, b) in enumerate(request["candidates"]):
        a = a.strip()
        b = b.strip()
        if a == b or any(a not in eligible[t] or b not in eligible[t] for t in traits):
            continue
        key = (a, b) if a < b else (b, a)
        if key in recorded or key in seen:
            continue
        seen.add(key)
        predictions = [model["intercepts"][t] + 0.5 * (values[t][a] + values[t][b]) for t in traits]
        rows.append((position, a, b, predictions))

    scores = [0.0] * len(rows)
    total = sum(w.values())
    for k, t in enumerate(traits):
        column = [r[3][k] for r in rows]
        mean = sum(column) / len(column) if column else 0.0
        sd = math.sqrt(sum((v - mean) ** 2 for v in column) / len(column)) if column else 0.0
        if sd <= 0:
            continue
        sign = 1.0 if objectives[t] == "maximize" else -1.0
        for i, v in enumerate(column):
            scores[i] += w[t] * sign * (v - mean) / sd / total

    order = sorted(range(len(rows)), key=lambda i: (-scores[i], rows[i][0]))[:limit]
    result = {
        "eligible_candidate_count": len(rows),
        "candidates": [
            {"parent_ids": [rows[i][1], rows[i][2]], "application_prioritization_score": scores[i]} for i in order
        ],
    }
    json.dump(result, sys.stdout)


main()
