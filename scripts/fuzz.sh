#!/usr/bin/env bash
# Builds the libFuzzer targets under fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, replays the saved regressions, then fuzzes each
# target in turn.
#
#   scripts/fuzz.sh [SECONDS [TARGET]]
#
# SECONDS is the fuzzing time per target (default 30); TARGET (such as
# fuzz_workbook) runs that one alone. Each target fuzzes a corpus kept in
# build-fuzz/work/TARGET/corpus, seeded from fuzz/seeds/TARGET (and, for the
# targets that read whole files, the workbooks of the test fixtures), so the
# seeds in the tree are never modified. Exits non-zero when a regression
# still fails or a target finds a crash, leak, timeout or out-of-memory, and
# names the reproducer.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-30}
only=${2:-}
build="$root/build-fuzz"
jobs=$(nproc)

if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: scripts/fuzz.sh [SECONDS [TARGET]]" >&2
  exit 2
fi

"$root/scripts/bootstrap.sh" --fuzz

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DYEARLOOM_FUZZ=ON -DYEARLOOM_TESTS=OFF >/dev/null

targets=()
for source in "$root"/fuzz/fuzz_*.cpp; do
  targets+=("$(basename "$source" .cpp)")
done
if [ -n "$only" ]; then
  if [ ! -f "$root/fuzz/$only.cpp" ]; then
    echo "fuzz: no target $only (have: ${targets[*]})" >&2
    exit 2
  fi
  targets=("$only")
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# The longest input each target tries: whole workbook files need room for a
# few members, a format code or a date text does not.
declare -A max_len=(
  [fuzz_workbook]=65536
  [fuzz_zip]=65536
  [fuzz_compound]=32768
  [fuzz_workbook_parts]=16384
  [fuzz_encodings]=4096
  [fuzz_xml_scanner]=8192
  [fuzz_number_format]=256
  [fuzz_date_cell]=64
)
declare -A dict=(
  [fuzz_workbook]=workbook.dict
  [fuzz_workbook_parts]=workbook.dict
  [fuzz_zip]=workbook.dict
  [fuzz_xml_scanner]=workbook.dict
  [fuzz_number_format]=number_format.dict
)
# Targets whose inputs are whole files, seeded with the fixture workbooks.
declare -A file_seeds=([fuzz_workbook]=1 [fuzz_zip]=1 [fuzz_compound]=1)
default_max_len=4096

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failures=()
for target in "${targets[@]}"; do
  work="$build/work/$target"
  mkdir -p "$work/corpus" "$work/artifacts"
  if [ -d "$root/fuzz/seeds/$target" ]; then
    cp -n "$root/fuzz/seeds/$target"/* "$work/corpus/" 2>/dev/null || true
  fi
  if [ -n "${file_seeds[$target]:-}" ]; then
    cp -n "$root"/tests/fixtures/*.xlsx "$root"/tests/fixtures/*.xls "$root/examples/applications.xlsx" \
      "$work/corpus/"
  fi

  # Every saved reproducer must run clean before new ground is searched.
  regressions="$root/fuzz/regressions/$target"
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    for input in "$regressions"/*; do
      log="$work/regression-$(basename "$input").log"
      if ! "$build/$target" -timeout=10 -rss_limit_mb=2048 "$input" >"$log" 2>&1; then
        echo "FAIL $target: regression $input still fails (log: $log)" >&2
        failures+=("$target: $input")
      fi
    done
  fi

  options=(-max_total_time="$seconds" -max_len="${max_len[$target]:-$default_max_len}" -timeout=10
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/")
  if [ -n "${dict[$target]:-}" ]; then
    options+=(-dict="$root/fuzz/${dict[$target]}")
  fi
  marker="$work/.started"
  touch "$marker"
  echo "fuzz: $target for ${seconds}s (log: $work/fuzz.log)"
  status=0
  "$build/$target" "${options[@]}" "$work/corpus" >"$work/fuzz.log" 2>&1 || status=$?
  grep -E "^#[0-9]+[[:space:]]+DONE" "$work/fuzz.log" | tail -n 1 || true
  found=$(find "$work/artifacts" -newer "$marker" -type f \
    \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
  if [ "$status" -ne 0 ] || [ -n "$found" ]; then
    echo "FAIL $target (exit $status); log: $work/fuzz.log" >&2
    grep -E '^==[0-9]+==ERROR|^SUMMARY|runtime error|ALARM|out-of-memory' "$work/fuzz.log" | head -n 5 >&2 || true
    while IFS= read -r artifact; do
      [ -n "$artifact" ] || continue
      echo "  reproducer: $artifact" >&2
      echo "  replay with: $build/$target $artifact" >&2
    done <<<"$found"
    failures+=("$target")
  fi
done

if [ ${#failures[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failures[*]}" >&2
  exit 1
fi
echo "fuzz: all ${#targets[@]} targets ran ${seconds}s without a finding"
