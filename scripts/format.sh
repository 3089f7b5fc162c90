#!/usr/bin/env bash
# Formats the project's C++ sources as .clang-format says (Debian's
# clang-format), or with --check only reports the files that differ and fails
# when any does. The sources are those of src/, tests/, fuzz/ and bench/ that
# git tracks; generated tables (*_data.cpp, *_data.h) stay as their
# generators write them.
#   scripts/format.sh           rewrite the files in place
#   scripts/format.sh --check   change nothing; fail on any difference
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mode=(-i)
case "${1:-}" in
  "") ;;
  --check) mode=(--dry-run --Werror) ;;
  *) echo "format: unknown option $1 (only --check)" >&2; exit 2 ;;
esac
"$root/scripts/bootstrap.sh" --format
cd "$root"
mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'fuzz/*.cpp' 'fuzz/*.h' \
  'bench/*.cpp' 'bench/*.h' | grep -Ev '_data\.(cpp|h)$')
if clang-format --style=file "${mode[@]}" "${files[@]}"; then
  [ "${1:-}" = --check ] && echo "format: all ${#files[@]} sources are formatted" >&2
  exit 0
fi
echo "format: the sources above differ from .clang-format; run scripts/format.sh" >&2
exit 1
