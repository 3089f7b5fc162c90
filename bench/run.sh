#!/usr/bin/env bash
# Builds the optimised tool and times it on generated workbooks, next to the
# floor (inflating the sheet and one pass over it) measured in the same run:
#   bench/run.sh                  100,000 and 1,000,000 data rows
#   bench/run.sh --rows N         N data rows only (may be given more than once)
#   bench/run.sh --runs N         N timed runs for every size
# Timed runs per size, unless --runs is given: BENCH_RUNS (default 5) below a
# million rows, BENCH_RUNS_LARGE (default 3) from a million rows up. Workbooks
# are cached as bench/out/rows-N.xlsx and made again only when missing or older
# than bench/make_workbook.cpp; the last conversion of each is kept as
# bench/out/rows-N.csv.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench=$root/bench
out=$bench/out

large_rows=1000000
runs=${BENCH_RUNS:-5}
large_runs=${BENCH_RUNS_LARGE:-3}
sizes=()

usage() { sed -n '2,11p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2; }
is_count() { [[ $1 =~ ^[0-9]+$ ]] && [ "$1" -ge "$2" ]; }

while [ $# -gt 0 ]; do
  case $1 in
    --rows)
      is_count "${2:-}" 1 || { echo "run.sh: --rows needs a number of rows" >&2; exit 2; }
      sizes+=("$2"); shift 2 ;;
    --runs)
      is_count "${2:-}" 1 || { echo "run.sh: --runs needs a number of runs" >&2; exit 2; }
      runs=$2; large_runs=$2; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "run.sh: unknown argument $1" >&2; usage; exit 2 ;;
  esac
done
is_count "$runs" 1 && is_count "$large_runs" 1 || { echo "run.sh: BENCH_RUNS and BENCH_RUNS_LARGE must be at least 1" >&2; exit 2; }
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 "$large_rows")

"$root/scripts/bootstrap.sh"
echo "building the optimised tool in $root/build" >&2
(cd "$root" && cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null &&
  cmake --build build --target yearloom -j "$(nproc)" >/dev/null)
tool=$root/build/yearloom

mkdir -p "$out"
for program in make_workbook floor measure; do
  if [ ! -x "$out/$program" ] || [ "$bench/$program.cpp" -nt "$out/$program" ]; then
    echo "building bench/out/$program" >&2
    g++ -O2 -std=c++20 -Wall -Wextra -Werror "$bench/$program.cpp" -o "$out/$program" -ldeflate
  fi
done

# value NAME: the value of the "NAME value" line on the standard input.
value() { awk -v name="$1" '$1 == name { print $2 }'; }
# median: the median of the numbers on the standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# thousands N: N with commas between groups of three digits, for reading.
thousands() { sed ':a; s/\B[0-9]\{3\}\>/,&/; ta' <<<"$1"; }

declare -A tool_s floor_s
results=()
for rows in "${sizes[@]}"; do
  workbook=$out/rows-$rows.xlsx
  csv=$out/rows-$rows.csv
  if [ ! -s "$workbook" ] || [ "$bench/make_workbook.cpp" -nt "$workbook" ]; then
    echo "generating $workbook" >&2
    "$out/make_workbook" "$rows" "$workbook.partial" >&2
    mv "$workbook.partial" "$workbook"
  fi
  n=$runs
  [ "$rows" -lt "$large_rows" ] || n=$large_runs

  # One untimed run of each first: the workbook and the programs come from the
  # page cache afterwards, for every timed run alike.
  echo "rows $rows: warming up, then $n timed runs" >&2
  "$out/measure" "$tool" "$workbook" "$csv" >/dev/null || { echo "run.sh: yearloom failed on $workbook" >&2; exit 1; }
  "$out/floor" "$workbook" >/dev/null

  tool_ms=() rss_kib=() floor_ms=()
  sheet_bytes=0
  for ((i = 1; i <= n; i++)); do
    report=$("$out/measure" "$tool" "$workbook" "$csv") ||
      { echo "run.sh: yearloom failed on $workbook: $(value status <<<"$report")" >&2; exit 1; }
    tool_ms+=("$(value wall_ms <<<"$report")")
    rss_kib+=("$(value maxrss_kib <<<"$report")")
    report=$("$out/floor" "$workbook")
    floor_ms+=("$(value total_ms <<<"$report")")
    sheet_bytes=$(value sheet_bytes <<<"$report")
    printf '  run %d: yearloom %s ms, floor %s ms\n' "$i" "${tool_ms[-1]}" "${floor_ms[-1]}" >&2
  done

  t=$(printf '%s\n' "${tool_ms[@]}" | median)
  f=$(printf '%s\n' "${floor_ms[@]}" | median)
  peak=$(printf '%s\n' "${rss_kib[@]}" | sort -g | tail -n 1)
  tool_s[$rows]=$t
  floor_s[$rows]=$f
  results+=("$(awk -v rows="$rows" -v n="$n" -v t="$t" -v f="$f" -v bytes="$sheet_bytes" -v peak="$peak" 'BEGIN {
    printf "%s\t%.1f\t%d\t%.3f\t%.0f\t%.1f\t%.1f\t%.3f\t%.2f\n",
      rows, bytes / 1e6, n, t / 1000, rows / (t / 1000), bytes / 1e6 / (t / 1000), peak / 1024, f / 1000, t / f
  }')")
done

echo
printf '%12s %9s %5s %9s %12s %9s %10s %9s %8s\n' \
  "data rows" "sheet MB" "runs" "tool s" "rows/s" "MB/s" "peak MiB" "floor s" "x floor"
for line in "${results[@]}"; do
  IFS=$'\t' read -r rows mb n t rate mbs peak f ratio <<<"$line"
  printf '%12s %9s %5s %9s %12s %9s %10s %9s %8s\n' \
    "$(thousands "$rows")" "$mb" "$n" "$t" "$(thousands "$rate")" "$mbs" "$peak" "$f" "$ratio"
done
if [ -n "${tool_s[100000]:-}" ] && [ -n "${tool_s[$large_rows]:-}" ]; then
  awk -v big="${tool_s[$large_rows]}" -v small="${tool_s[100000]}" \
      -v fbig="${floor_s[$large_rows]}" -v fsmall="${floor_s[100000]}" 'BEGIN {
    printf "\n1,000,000 / 100,000 rows: tool time x%.2f, floor x%.2f (x10 is linear)\n", big / small, fbig / fsmall
  }'
fi
