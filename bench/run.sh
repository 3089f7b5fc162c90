#!/usr/bin/env bash
# Builds the optimised tool and times it on generated workbooks, next to the
# streaming floor (reading the file, inflating the sheet piece by piece and one
# pass over its bytes) measured in the same run:
#   bench/run.sh                  100,000 and 1,000,000 rows, and 1,000,000 fold-heavy rows
#   bench/run.sh --rows N         the part-applications workbook of N data rows
#   bench/run.sh --fold N         the fold-heavy workbook of N data rows
#   bench/run.sh --runs N         N timed runs for every workbook
#   bench/run.sh --hostile        small hostile workbooks at N and 2N (bench/hostile.sh)
#   bench/run.sh --windows [--runs N]   the Windows build under wine beside the Linux one (bench/windows.sh)
# --rows and --fold may be given more than once; with either, only the
# workbooks they name are timed. Timed runs per workbook, unless --runs is
# given: BENCH_RUNS (default 5) below a million rows, BENCH_RUNS_LARGE
# (default 3) from a million rows up. BENCH_TOOL times another build of the
# tool instead of build/yearloom (only the benchmark's programs are built then). Workbooks are cached
# in bench/out/ and made again only when missing or older than their
# generator; the last conversion of each is kept beside it as a .csv.
# Besides the run with every processor the script may use, the tool is timed
# on 1, 2 and 4 of them (those it has), through its affinity mask (taskset).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench=$root/bench
out=$bench/out

large_rows=1000000
runs=${BENCH_RUNS:-5}
large_runs=${BENCH_RUNS_LARGE:-3}
workbooks=()

usage() { sed -n '2,17p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2; }
is_count() { [[ $1 =~ ^[0-9]+$ ]] && [ "$1" -ge "$2" ]; }

# The hostile workbooks are timed by a script of their own.
if [ "${1:-}" = --hostile ]; then shift; exec bash "$bench/hostile.sh" "$@"; fi
# The Windows comparison is a script of its own.
if [ "${1:-}" = --windows ]; then shift; exec "$bench/windows.sh" "$@"; fi

while [ $# -gt 0 ]; do
  case $1 in
    --rows|--fold)
      is_count "${2:-}" 1 || { echo "run.sh: $1 needs a number of rows" >&2; exit 2; }
      if [ "$1" = --rows ]; then workbooks+=("rows-$2"); else workbooks+=("fold-$2"); fi
      shift 2 ;;
    --runs)
      is_count "${2:-}" 1 || { echo "run.sh: --runs needs a number of runs" >&2; exit 2; }
      runs=$2; large_runs=$2; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "run.sh: unknown argument $1" >&2; usage; exit 2 ;;
  esac
done
is_count "$runs" 1 && is_count "$large_runs" 1 || { echo "run.sh: BENCH_RUNS and BENCH_RUNS_LARGE must be at least 1" >&2; exit 2; }
[ ${#workbooks[@]} -gt 0 ] || workbooks=(rows-100000 "rows-$large_rows" "fold-$large_rows")

"$root/scripts/bootstrap.sh"
# The benchmark's programs are built with the project (bench/CMakeLists.txt),
# in the same optimised build as the tool.
targets=(make_workbook floor measure)
if [ -z "${BENCH_TOOL:-}" ]; then targets+=(yearloom); fi
echo "building the optimised tool and the benchmark's programs in $root/build" >&2
(cd "$root" && cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DYEARLOOM_BENCH=ON >/dev/null &&
  cmake --build build --target "${targets[@]}" -j "$(nproc)" >/dev/null)
programs=$root/build/bench
if [ -n "${BENCH_TOOL:-}" ]; then
  tool=$BENCH_TOOL
  [ -x "$tool" ] || { echo "run.sh: BENCH_TOOL $tool is not an executable" >&2; exit 2; }
else
  tool=$root/build/yearloom
fi

# The fold-heavy workbook is written by XlsxWriter, from Debian's package for
# the system's Python.
python=/usr/bin/python3
needs_xlsxwriter() {
  for workbook in "${workbooks[@]}"; do [[ $workbook == fold-* ]] && return 0; done
  return 1
}
if needs_xlsxwriter && ! "$python" -c 'import xlsxwriter' 2>/dev/null; then
  echo "run.sh: installing python3-xlsxwriter for the fold-heavy workbook" >&2
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends python3-xlsxwriter >&2 ||
    { DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get update -q >&2 &&
      DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends python3-xlsxwriter >&2; }
fi

mkdir -p "$out"

# The processors this script may run on (its affinity mask), and the counts
# of them the tool is also timed on: 1, 2 and 4, as far as there are.
read -r -a cpus <<<"$("$python" -c 'import os; print(" ".join(map(str, sorted(os.sched_getaffinity(0)))))')"
counts=()
for count in 1 2 4; do
  [ "$count" -le "${#cpus[@]}" ] && counts+=("$count")
done
# cpu_list N: the first N of those processors, as taskset takes them.
cpu_list() { local IFS=,; echo "${cpus[*]:0:$1}"; }

# value NAME: the value of the "NAME value" line on the standard input.
value() { awk -v name="$1" '$1 == name { print $2 }'; }
# median: the median of the numbers on the standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# thousands N: N with commas between groups of three digits, for reading.
thousands() { sed ':a; s/\B[0-9]\{3\}\>/,&/; ta' <<<"$1"; }

declare -A tool_s floor_s on_s
results=()
for name in "${workbooks[@]}"; do
  rows=${name#*-}
  workbook=$out/$name.xlsx
  csv=$out/$name.csv
  if [[ $name == fold-* ]]; then
    generator=$bench/make_fold_workbook.py
    make() { "$python" "$generator" "$rows" "$1"; }
  else
    generator=$bench/make_workbook.cpp
    make() { "$programs/make_workbook" "$rows" "$1"; }
  fi
  if [ ! -s "$workbook" ] || [ "$generator" -nt "$workbook" ]; then
    echo "generating $workbook" >&2
    make "$workbook.partial.xlsx" >&2
    mv "$workbook.partial.xlsx" "$workbook"
  fi
  n=$runs
  [ "$rows" -lt "$large_rows" ] || n=$large_runs

  # One untimed run of each first: the workbook and the programs come from the
  # page cache afterwards, for every timed run alike.
  echo "$name: warming up, then $n timed runs" >&2
  "$programs/measure" "$tool" "$workbook" "$csv" >/dev/null || { echo "run.sh: yearloom failed on $workbook" >&2; exit 1; }
  "$programs/floor" "$workbook" >/dev/null

  tool_ms=() rss_kib=() floor_ms=()
  declare -A on_ms=()
  sheet_bytes=0
  for ((i = 1; i <= n; i++)); do
    report=$("$programs/measure" "$tool" "$workbook" "$csv") ||
      { echo "run.sh: yearloom failed on $workbook: $(value status <<<"$report")" >&2; exit 1; }
    tool_ms+=("$(value wall_ms <<<"$report")")
    rss_kib+=("$(value maxrss_kib <<<"$report")")
    report=$("$programs/floor" "$workbook")
    floor_ms+=("$(value total_ms <<<"$report")")
    sheet_bytes=$(value sheet_bytes <<<"$report")
    on_line=""
    for count in "${counts[@]}"; do
      report=$(taskset -c "$(cpu_list "$count")" "$programs/measure" "$tool" "$workbook" "$csv") ||
        { echo "run.sh: yearloom failed on $workbook on $count processors: $(value status <<<"$report")" >&2; exit 1; }
      on_ms[$count]="${on_ms[$count]:-} $(value wall_ms <<<"$report")"
      rss_kib+=("$(value maxrss_kib <<<"$report")")
      on_line+="; on $count: $(value wall_ms <<<"$report") ms"
    done
    printf '  run %d: yearloom %s ms, %s KiB; floor %s ms%s\n' "$i" "${tool_ms[-1]}" "${rss_kib[-1]}" "${floor_ms[-1]}" "$on_line" >&2
  done

  t=$(printf '%s\n' "${tool_ms[@]}" | median)
  f=$(printf '%s\n' "${floor_ms[@]}" | median)
  peak=$(printf '%s\n' "${rss_kib[@]}" | sort -g | tail -n 1)
  file_bytes=$(stat -c %s "$workbook")
  tool_s[$name]=$t
  floor_s[$name]=$f
  on_cells=""
  for count in "${counts[@]}"; do
    o=$(tr ' ' '\n' <<<"${on_ms[$count]}" | sed '/^$/d' | median)
    on_s[$name,$count]=$o
    on_cells+=$(awk -v o="$o" -v f="$f" 'BEGIN { printf "\t%.3f\t%.2f", o / 1000, o / f }')
  done
  results+=("$(awk -v name="$name" -v rows="$rows" -v n="$n" -v t="$t" -v f="$f" -v bytes="$sheet_bytes" \
      -v file="$file_bytes" -v peak="$peak" 'BEGIN {
    printf "%s\t%s\t%.1f\t%.1f\t%d\t%.3f\t%.0f\t%.1f\t%.1f\t%.3f\t%.2f\n", name, rows, file / 1048576, bytes / 1e6, n,
      t / 1000, rows / (t / 1000), bytes / 1e6 / (t / 1000), peak / 1024, f / 1000, t / f
  }')$on_cells")
done

echo
heading=$(printf '%-14s %10s %9s %9s %5s %8s %11s %7s %9s %8s %8s' \
  "workbook" "data rows" "file MiB" "sheet MB" "runs" "tool s" "rows/s" "MB/s" "peak MiB" "floor s" "x floor")
for count in "${counts[@]}"; do heading+=$(printf ' %7s %8s' "${count}p s" "x floor"); done
echo "$heading"
for line in "${results[@]}"; do
  IFS=$'\t' read -r -a fields <<<"$line"
  row=$(printf '%-14s %10s %9s %9s %5s %8s %11s %7s %9s %8s %8s' \
    "${fields[0]}" "$(thousands "${fields[1]}")" "${fields[2]}" "${fields[3]}" "${fields[4]}" "${fields[5]}" \
    "$(thousands "${fields[6]}")" "${fields[7]}" "${fields[8]}" "${fields[9]}" "${fields[10]}")
  for ((k = 11; k < ${#fields[@]}; k += 2)); do row+=$(printf ' %7s %8s' "${fields[k]}" "${fields[k + 1]}"); done
  echo "$row"
done
if [ -n "${tool_s[rows-100000]:-}" ] && [ -n "${tool_s[rows-$large_rows]:-}" ]; then
  awk -v big="${tool_s[rows-$large_rows]}" -v small="${tool_s[rows-100000]}" \
      -v fbig="${floor_s[rows-$large_rows]}" -v fsmall="${floor_s[rows-100000]}" 'BEGIN {
    printf "\n1,000,000 / 100,000 rows: tool time x%.2f, floor x%.2f (x10 is linear)\n", big / small, fbig / fsmall
  }'
  for count in "${counts[@]}"; do
    awk -v big="${on_s[rows-$large_rows,$count]}" -v small="${on_s[rows-100000,$count]}" -v count="$count" 'BEGIN {
      printf "1,000,000 / 100,000 rows on %d processor%s: tool time x%.2f\n", count, count == 1 ? "" : "s", big / small
    }'
  done
fi
