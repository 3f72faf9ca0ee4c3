#!/usr/bin/env bash
# tandura-train on the default simulated programme (about 19,000 lines, 1,000 genotyped) and on a generated
# one of 100,000 lines with 5,000 genotyped: CPU time, wall time and peak memory of training all four traits.
# The default programme's figures include the held-out validation (targets: under 60 s of CPU and 2 GB); the
# generated programme is only fitted (relationships, REML and the solve per trait), as the bundle needs.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir="${1:-build}"
simulate="$build_dir/tools/simulate/tandura-simulate"
train="$build_dir/tools/train/tandura-train"
work="$(mktemp -d "${TMPDIR:-/tmp}/tandura-train-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Trains one programme, prints its figures, and leaves "cpu_seconds peak_kb" in $work/NAME.figures.
measure() {
  local name="$1" db="$2" genotypes="$3" years="$4" record_years="$5"
  shift 5
  /usr/bin/time -v "$train" --reference-db "$db" --genotypes "$genotypes" --years "$years" \
    --record-years "$record_years" --output "$work/bundle-$name" "$@" >"$work/$name.txt" 2>"$work/$name.err" || {
    cat "$work/$name.err" >&2
    return 1
  }
  local wall cpu peak_kb
  wall=$(grep 'Elapsed (wall clock)' "$work/$name.err" | awk '{ print $NF }')
  cpu=$(awk -F': ' '/User time|System time/ { sum += $2 } END { printf "%.1f", sum }' "$work/$name.err")
  peak_kb=$(grep 'Maximum resident set size' "$work/$name.err" | awk '{ print $NF }')
  sed -n '2,$p' "$work/$name.txt" | sed 's/^/  /'
  awk -v wall="$wall" -v cpu="$cpu" -v kb="$peak_kb" -v load="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
    printf "  CPU time %.1f s; wall %s; peak memory %.0f MB; load average %s on this machine\n",
      cpu, wall, kb / 1024, load
  }'
  echo "$cpu $peak_kb" >"$work/$name.figures"
}

echo "default programme (simulated data, seed of the shipped reference)"
measure default "$build_dir/app/data/tandura-reference.sqlite" "$build_dir/data/genotypes.bin" \
  "$build_dir/data/line_years.tsv" "$build_dir/data/record_years.tsv" --trial-records "$build_dir/data/trial_records.tsv"
read -r default_cpu default_kb <"$work/default.figures"
awk -v cpu="$default_cpu" -v kb="$default_kb" 'BEGIN {
  printf "  target CPU < 60 s: %s; target memory < 2048 MB: %s\n",
    cpu < 60 ? "met" : "MISSED", kb < 2048 * 1024 ? "met" : "MISSED"
}'

echo "generated programme: 100,000 lines, 5,000 genotyped (simulated data)"
"$simulate" --lines 100000 --genotyped 5000 --out-db "$work/large.sqlite" --out-genotypes "$work/large.bin" \
  --out-truth "$work/large-truth.tsv" --out-years "$work/large-years.tsv" \
  --out-record-years "$work/large-record-years.tsv" --out-trial-records "$work/large-trials.tsv" | sed 's/^/  /'
measure large "$work/large.sqlite" "$work/large.bin" "$work/large-years.tsv" "$work/large-record-years.tsv" \
  --trial-records "$work/large-trials.tsv" --without-validation
