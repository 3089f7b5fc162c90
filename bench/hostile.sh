#!/usr/bin/env bash
# Times the tool on small hostile workbooks (bench/make_hostile_workbook.py),
# each at N and at 2N, and prints the two times and their ratio: about 2 when
# the work grows linearly with N, about 4 when it grows with its square.
#   bench/hostile.sh              (or bench/run.sh --hostile)
# BENCH_TOOL times another build of the tool instead of build/yearloom (which
# is then not built). BENCH_RUNS (default 3) timed runs of each workbook; the
# median counts. Workbooks are cached in bench/out/ and made again only when
# missing or older than their generator.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench=$root/bench
out=$bench/out
runs=${BENCH_RUNS:-3}
[ $# -eq 0 ] || { echo "hostile.sh: no arguments are taken (BENCH_TOOL and BENCH_RUNS set it up)" >&2; exit 2; }
[[ $runs =~ ^[0-9]+$ ]] && [ "$runs" -ge 1 ] || { echo "hostile.sh: BENCH_RUNS must be at least 1" >&2; exit 2; }

# Each kind and its N: a million unclosed "[" in a format code, 40,000 sheets
# with as many relationships, 80,000 number formats used by as many cells, a
# comment of 32 MiB in a sheet that expat reads.
kinds=("brackets 1000000" "sheets 40000" "numfmts 80000" "tokens 33554432")

"$root/scripts/bootstrap.sh"
targets=(measure)
if [ -z "${BENCH_TOOL:-}" ]; then targets+=(yearloom); fi
echo "building ${targets[*]} in $root/build" >&2
(cd "$root" && cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DYEARLOOM_BENCH=ON >/dev/null &&
  cmake --build build --target "${targets[@]}" -j "$(nproc)" >/dev/null)
if [ -n "${BENCH_TOOL:-}" ]; then
  tool=$BENCH_TOOL
  [ -x "$tool" ] || { echo "hostile.sh: BENCH_TOOL $tool is not an executable" >&2; exit 2; }
else
  tool=$root/build/yearloom
fi
measure=$root/build/bench/measure
generator=$bench/make_hostile_workbook.py
mkdir -p "$out"

value() { awk -v name="$1" '$1 == name { print $2 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# time_of KIND N: the median wall time in ms of the tool on that workbook.
time_of() {
  local workbook=$out/hostile-$1-$2.xlsx csv=$out/hostile-$1-$2.csv times=() report i
  if [ ! -s "$workbook" ] || [ "$generator" -nt "$workbook" ]; then
    echo "generating $workbook" >&2
    /usr/bin/python3 "$generator" "$1" "$2" "$workbook.partial.xlsx"
    mv "$workbook.partial.xlsx" "$workbook"
  fi
  for ((i = 1; i <= runs; i++)); do
    report=$("$measure" "$tool" "$workbook" "$csv") ||
      { echo "hostile.sh: yearloom failed on $workbook: $(value status <<<"$report")" >&2; exit 1; }
    times+=("$(value wall_ms <<<"$report")")
    echo "  $1 $2, run $i: ${times[-1]} ms" >&2
  done
  printf '%s\n' "${times[@]}" | median
}

printf '%-10s %10s %10s %10s %10s %8s\n' "workbook" "N" "N s" "2N" "2N s" "ratio"
for entry in "${kinds[@]}"; do
  read -r kind n <<<"$entry"
  small=$(time_of "$kind" "$n")
  large=$(time_of "$kind" $((2 * n)))
  awk -v kind="$kind" -v n="$n" -v small="$small" -v large="$large" 'BEGIN {
    printf "%-10s %10d %10.3f %10d %10.3f %8.2f\n", kind, n, small / 1000, 2 * n, large / 1000, large / small
  }'
done
