#!/usr/bin/env bash
# Times the Windows build under wine beside the Linux build, both pinned to
# the same cores, on the benchmark's workbooks and on a log-heavy one:
#   bench/run.sh --windows [--runs N]     (or bench/windows.sh [--runs N])
# Builds build-windows/yearloom.exe with scripts/build-windows.sh and the
# optimised Linux tool and the benchmark's programs in build/, as bench/run.sh
# does. The workbooks are those of bench/run.sh (rows-100000, rows-1000000,
# fold-1000000), cached in bench/out/ alike, and octavia-200000: 200,000 data
# rows of model Octavia, each of which the tool logs. Both builds run on the
# cores BENCH_CPUS names (default 2,3), the wine server too; wine's own start
# (a run of the program without arguments beside every timed run) is taken
# off each Windows time. Every run must succeed and both
# builds must write the same CSV bytes. Timed runs per workbook: --runs N,
# else BENCH_RUNS (default 5). BENCH_TOOL and BENCH_WINDOWS_TOOL time other
# builds (e.g. an older commit's) instead of those built here.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench=$root/bench
out=$bench/out
wine_run=$root/scripts/wine-run.sh
cpus=${BENCH_CPUS:-2,3}
runs=${BENCH_RUNS:-5}
workbooks=(rows-100000 rows-1000000 fold-1000000 octavia-200000)

usage() { sed -n '2,16p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2; }
is_count() { [[ $1 =~ ^[0-9]+$ ]] && [ "$1" -ge 1 ]; }

while [ $# -gt 0 ]; do
  case $1 in
    --runs)
      is_count "${2:-}" || { echo "windows.sh: --runs needs a number of runs" >&2; exit 2; }
      runs=$2; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "windows.sh: unknown argument $1" >&2; usage; exit 2 ;;
  esac
done
is_count "$runs" || { echo "windows.sh: BENCH_RUNS must be at least 1" >&2; exit 2; }
command -v taskset >/dev/null || { echo "windows.sh: taskset (util-linux) is missing" >&2; exit 1; }

"$root/scripts/bootstrap.sh"
if [ -n "${BENCH_WINDOWS_TOOL:-}" ]; then
  windows_tool=$BENCH_WINDOWS_TOOL
  [ -f "$windows_tool" ] || { echo "windows.sh: BENCH_WINDOWS_TOOL $windows_tool is not a file" >&2; exit 2; }
  "$root/scripts/bootstrap.sh" --windows
else
  echo "building the Windows tool in $root/build-windows" >&2
  "$root/scripts/build-windows.sh" >&2
  windows_tool=$root/build-windows/yearloom.exe
fi
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))
targets=(make_workbook measure)
[ -n "${BENCH_TOOL:-}" ] || targets+=(yearloom)
echo "building the optimised Linux tool and the benchmark's programs in $root/build" >&2
(cd "$root" && cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DYEARLOOM_BENCH=ON >/dev/null &&
  cmake --build build --target "${targets[@]}" -j "$jobs" >/dev/null)
programs=$root/build/bench
linux_tool=${BENCH_TOOL:-$root/build/yearloom}
[ -x "$linux_tool" ] || { echo "windows.sh: BENCH_TOOL $linux_tool is not an executable" >&2; exit 2; }

python=/usr/bin/python3
if ! "$python" -c 'import xlsxwriter' 2>/dev/null; then
  echo "windows.sh: installing python3-xlsxwriter for the fold-heavy workbooks" >&2
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends python3-xlsxwriter >&2
fi

mkdir -p "$out"
for name in "${workbooks[@]}"; do
  rows=${name#*-}
  workbook=$out/$name.xlsx
  case $name in
    rows-*) generator=$bench/make_workbook.cpp; make=("$programs/make_workbook" "$rows") ;;
    fold-*) generator=$bench/make_fold_workbook.py; make=("$python" "$generator" "$rows") ;;
    octavia-*) generator=$bench/make_fold_workbook.py; make=("$python" "$generator" --octavia "$rows") ;;
  esac
  if [ ! -s "$workbook" ] || [ "$generator" -nt "$workbook" ]; then
    echo "generating $workbook" >&2
    "${make[@]}" "$workbook.partial.xlsx" >&2
    mv "$workbook.partial.xlsx" "$workbook"
  fi
done

# value NAME: the value of the "NAME value" line on the standard input.
value() { awk -v name="$1" '$1 == name { print $2 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
pinned() { taskset -c "$cpus" "$@"; }

# A wine server started here, pinned like the programs, serves every run.
"$wine_run" --stop
pinned "$wine_run" cmd.exe /c exit >/dev/null 2>&1 </dev/null || true

# Wine's own start: a run of the Windows tool without arguments, which ends at
# once (status 2), beside every timed run.
start_ms=()
time_start() {
  local report
  report=$(pinned "$programs/measure" "$wine_run" "$windows_tool") || true
  [ "$(value status <<<"$report")" = 2 ] ||
    { echo "windows.sh: the Windows tool without arguments did not end with status 2" >&2; exit 1; }
  start_ms+=("$(value wall_ms <<<"$report")")
}
time_start
start_ms=()

results=()
for name in "${workbooks[@]}"; do
  workbook=$out/$name.xlsx
  linux_csv=$out/$name.linux.csv
  windows_csv=$out/$name.windows.csv
  echo "$name: warming up, then $runs timed runs of each build" >&2
  pinned "$programs/measure" "$linux_tool" "$workbook" "$linux_csv" >/dev/null ||
    { echo "windows.sh: the Linux tool failed on $workbook" >&2; exit 1; }
  pinned "$programs/measure" "$wine_run" "$windows_tool" "$workbook" "$windows_csv" >/dev/null ||
    { echo "windows.sh: the Windows tool failed on $workbook" >&2; exit 1; }
  cmp -s "$linux_csv" "$windows_csv" || { echo "windows.sh: the two builds wrote different CSV files for $workbook" >&2; exit 1; }
  linux_ms=() windows_ms=()
  for ((i = 1; i <= runs; i++)); do
    report=$(pinned "$programs/measure" "$linux_tool" "$workbook" "$linux_csv") ||
      { echo "windows.sh: the Linux tool failed on $workbook" >&2; exit 1; }
    linux_ms+=("$(value wall_ms <<<"$report")")
    report=$(pinned "$programs/measure" "$wine_run" "$windows_tool" "$workbook" "$windows_csv") ||
      { echo "windows.sh: the Windows tool failed on $workbook" >&2; exit 1; }
    whole=$(value wall_ms <<<"$report")
    time_start
    # Wine's start wanders by some milliseconds over a few seconds: each run
    # is paired with the start measured next to it.
    windows_ms+=("$(awk -v t="$whole" -v s="${start_ms[-1]}" 'BEGIN { print t - s }')")
    printf '  run %d: Linux %s ms, Windows %s ms (%s ms less wine start %s ms)\n' \
      "$i" "${linux_ms[-1]}" "${windows_ms[-1]}" "$whole" "${start_ms[-1]}" >&2
  done
  l=$(printf '%s\n' "${linux_ms[@]}" | median)
  w=$(printf '%s\n' "${windows_ms[@]}" | median)
  results+=("$name"$'\t'"$l"$'\t'"$w")
done
"$wine_run" --stop
start=$(printf '%s\n' "${start_ms[@]}" | median)

echo
printf 'cores %s, %s timed runs each; wine start (median %.3f s of %d runs) taken off each Windows run\n' \
  "$cpus" "$runs" "$(awk -v s="$start" 'BEGIN { print s / 1000 }')" "${#start_ms[@]}"
printf '%-16s %9s %11s %7s\n' "workbook" "Linux s" "Windows s" "ratio"
for line in "${results[@]}"; do
  IFS=$'\t' read -r name l w <<<"$line"
  awk -v name="$name" -v l="$l" -v w="$w" 'BEGIN { printf "%-16s %9.3f %11.3f %6.2fx\n", name, l / 1000, w / 1000, w / l }'
done
