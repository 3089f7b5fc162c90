#!/usr/bin/env bash
# Compiles, for Windows, every source that needs neither expat nor libdeflate,
# using the mingw-w64 cross compiler: the Windows platform layer cannot run
# here, so this is what keeps it and its callers building. Nothing is linked
# and no file is written. Exits non-zero on any compile error.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# GCC 12 built with the win32 thread model has no std::mutex, which the
# diagnostics use, so the posix-thread variant comes first.
compiler=""
for candidate in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++; do
  if command -v "$candidate" >/dev/null 2>&1; then
    compiler="$candidate"
    break
  fi
done
if [ -z "$compiler" ]; then
  echo "check-windows-build: the mingw-w64 cross compiler (x86_64-w64-mingw32-g++) is not" \
    "installed; install the Debian package g++-mingw-w64-x86-64 (scripts/bootstrap.sh --cross)" >&2
  exit 1
fi

shopt -s nullglob
sources=(src/platform/windows.cpp src/diagnostics.cpp src/folding/*.cpp src/csvout/*.cpp)

flags=(-std=c++20 -Wall -Wextra -Werror -Wno-restrict -fsyntax-only -I src)

failed=0
for source in "${sources[@]}"; do
  if ! "$compiler" "${flags[@]}" "$source"; then
    echo "check-windows-build: $source does not compile for Windows" >&2
    failed=1
  fi
done
if [ "$failed" -ne 0 ]; then
  exit 1
fi

echo "check-windows-build: ${#sources[@]} sources compile for Windows with $compiler: ${sources[*]}"
