#!/usr/bin/env bash
# Runs clang-tidy (the checks .clang-tidy names) over every source of src/,
# with the compile commands of an optimised build in build-tidy/. Any finding
# fails the run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/bootstrap.sh" --tidy
cmake -S "$root" -B "$root/build-tidy" -DCMAKE_BUILD_TYPE=Release -DYEARLOOM_TESTS=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# The compile commands are GCC's: clang does not know every warning option.
run-clang-tidy -p "$root/build-tidy" -quiet -extra-arg=-Wno-unknown-warning-option "$root/src/" \
  >"$root/build-tidy/tidy.log" 2>&1 || {
  grep -E "(warning|error):" "$root/build-tidy/tidy.log" >&2 || tail -n 40 "$root/build-tidy/tidy.log" >&2
  echo "tidy: clang-tidy reported findings (whole output in build-tidy/tidy.log)" >&2
  exit 1
}
echo "tidy: clang-tidy found nothing in src/" >&2
