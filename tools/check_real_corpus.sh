#!/usr/bin/env bash
# Runs the tool over every workbook in a folder and reports any run that
# crashes, hangs or ends in a way the tool never should.
#
#   tools/check_real_corpus.sh TOOL FOLDER [SECONDS]
#
# TOOL is a yearloom binary (the sanitizer build finds more); each run gets
# SECONDS (default 60) before it counts as a hang. A run passes when it ends
# with status 0, or with status 2 and a "panic: " line on the standard error.
# Prints one line per workbook: status, seconds, peak memory, and the panic
# message if there was one. Exits non-zero when any run failed.
set -uo pipefail
tool=${1:?usage: check_real_corpus.sh TOOL FOLDER [SECONDS]}
folder=${2:?usage: check_real_corpus.sh TOOL FOLDER [SECONDS]}
seconds=${3:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
for input in "$folder"/*; do
  [ -f "$input" ] || continue
  name=$(basename "$input")
  start=$(date +%s.%N)
  timeout --signal=KILL "$seconds" /usr/bin/time -f '%M' -o "$work/rss" \
    "$tool" "$input" "$work/out.csv" 2>"$work/err" >/dev/null
  status=$?
  elapsed=$(echo "$(date +%s.%N) - $start" | bc)
  rss=$(tail -n 1 "$work/rss" 2>/dev/null || echo '?')
  panic=$(grep -m 1 '^panic: ' "$work/err" || true)
  verdict=ok
  if [ "$status" -eq 0 ]; then
    :
  elif [ "$status" -eq 2 ] && [ -n "$panic" ]; then
    :
  else
    verdict=FAIL
    failed=1
  fi
  if grep -q -E 'ERROR: AddressSanitizer|runtime error:|LeakSanitizer' "$work/err"; then
    verdict=FAIL
    failed=1
  fi
  printf '%-4s status=%-3s %6.2fs %8s KiB  %s %s\n' "$verdict" "$status" "$elapsed" "$rss" "$name" "$panic"
  rm -f "$work/out.csv"
done
exit "$failed"
