#!/usr/bin/env bash
# tandura-import at the real programme's scale: a generated programme (19,447 lines with pedigree, 965
# genotyped lines x 61,260 SNPs in a VCF, six traits: the simulator's four plus plant height and a 1-9 chalk
# score made from them, defined in a traits file) imported and trained. Prints each stage's time, the peak memory,
# and the VCF reading speed against zcat of the same file. Targets: under 3 minutes and 4 GB on 2 cores.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir="${1:-build}"
simulate="$build_dir/tools/simulate/tandura-simulate"
import="$build_dir/app/binaries/tandura-import"
work="$(mktemp -d "${TMPDIR:-/tmp}/tandura-import-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

echo "generating the programme (simulated data)"
"$simulate" --lines 19447 --genotyped 965 --markers 61260 --export "$work/files" | sed 's/^/  /'
# Two more traits on every plot with a yield: plant height (cm) and a chalk score, seeded, so each run
# imports the same six traits.
awk -F, -v OFS=, 'BEGIN { srand(7) }
  NR == 1 { print $0, "PH", "CHALK"; next }
  { ph = ""; chalk = ""
    if ($4 != "") { ph = sprintf("%.0f", 80 + $4 / 250 + 8 * rand()); chalk = int(1 + 9 * rand()) }
    print $0, ph, chalk }' "$work/files/phenotypes.csv" >"$work/files/phenotypes-six.csv"
printf 'code,name,unit,decimals,directions,kind,min,max\nPH,Plant height,cm,0,lower,continuous,,\nCHALK,Chalk score,1-9 score,0,lower,rating,1,9\n' \
  >"$work/files/traits.csv"
vcf="$work/files/genotypes.vcf.gz"
compressed_mb=$(awk -v b="$(stat -c %s "$vcf")" 'BEGIN { printf "%.1f", b / 1e6 }')
plain_bytes=$(zcat "$vcf" | wc -c)
plain_mb=$(awk -v b="$plain_bytes" 'BEGIN { printf "%.1f", b / 1e6 }')
plot_rows=$(($(wc -l < "$work/files/phenotypes.csv") - 1))
echo "  VCF: $compressed_mb MB compressed, $plain_mb MB of text; phenotypes: $plot_rows plot rows"

# zcat, best of three, as the floor for reading the same file.
zcat_seconds=$(for _ in 1 2 3; do
  /usr/bin/time -f "%e" zcat "$vcf" 2>&1 >/dev/null | tail -1
done | sort -n | head -1)

/usr/bin/time -v "$import" --pedigree "$work/files/pedigree.csv" --phenotypes "$work/files/phenotypes-six.csv" \
  --traits "$work/files/traits.csv" --genotypes "$vcf" --map "$work/files/map.csv" --name "Benchmark (simulated)" --out "$work/programme" \
  >"$work/summary.txt" 2>"$work/stderr.txt"

echo "stages"
grep -E ' done in ' "$work/stderr.txt" | sed -E 's/^tandura-import: /  /'
wall=$(grep 'Elapsed (wall clock)' "$work/stderr.txt" | awk '{ print $NF }')
peak_kb=$(grep 'Maximum resident set size' "$work/stderr.txt" | awk '{ print $NF }')
cpu=$(awk -F': ' '/User time|System time/ { sum += $2 } END { printf "%.1f", sum }' "$work/stderr.txt")
load=$(cut -d' ' -f1 /proc/loadavg)
read_seconds=$(grep -E '^tandura-import: read_genotypes .* done in' "$work/stderr.txt" | sed -E 's/.* done in ([0-9.]+) s/\1/')
awk -v wall="$wall" -v cpu="$cpu" -v load="$load" -v kb="$peak_kb" -v plain="$plain_bytes" -v read="$read_seconds" -v zcat="$zcat_seconds" 'BEGIN {
  n = split(wall, part, ":"); seconds = 0
  for (i = 1; i <= n; i++) seconds = seconds * 60 + part[i]
  printf "total           %.1f s (target < 180 s: %s); CPU time %.1f s; load average %s on this machine\n",
    seconds, seconds < 180 ? "met" : "MISSED", cpu, load
  printf "peak memory     %.0f MB (target < 4096 MB: %s)\n", kb / 1024, kb < 4096 * 1024 ? "met" : "MISSED"
  printf "VCF reading     %.1f MB/s of VCF text (%.2f s)\n", plain / 1e6 / read, read
  printf "zcat            %.1f MB/s (%.2f s)\n", plain / 1e6 / zcat, zcat
  printf "ratio           reading takes %.1fx as long as zcat\n", read / zcat
}'
grep -E '^  (lines|trials|markers|genotyped lines|traits) ' "$work/summary.txt"
python3 -c 'import json, sys; print("  traits in the bundle:", " ".join(t["code"] for t in json.load(open(sys.argv[1]))["trait_table"]))' \
  "$work/programme/bundle/metadata.json"
