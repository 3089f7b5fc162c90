#!/usr/bin/env bash
# Sets up the machine, builds the optimised tool and converts a workbook:
#   scripts/run.sh                       converts examples/applications.xlsx into build/applications.csv
#   scripts/run.sh IN.xlsx OUT.csv       converts IN.xlsx into OUT.csv
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

"$root/scripts/bootstrap.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" --target yearloom -j "$(nproc)" >/dev/null

if [ $# -ge 2 ]; then
  exec "$root/build/yearloom" "$@"
fi
"$root/build/yearloom" "$root/examples/applications.xlsx" "$root/build/applications.csv"
echo "wrote $root/build/applications.csv" >&2
