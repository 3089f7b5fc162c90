#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the layout of
# the sources first (scripts/format.sh --check), then the optimised build, then the same suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer, then with ThreadSanitizer, then the Windows
# executable and the same suite for Windows run under wine, then the release
# packages and their checks, then clang-tidy, then each fuzz target briefly
# (after replaying the inputs that once found faults).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

"$root/scripts/bootstrap.sh" --fuzz

# The sources as .clang-format lays them out, or the run fails at once.
"$root/scripts/format.sh" --check

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j "$jobs"
(cd "$root/build" && ctest --output-on-failure -j "$jobs")

cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYEARLOOM_SANITIZE=ON >/dev/null
cmake --build "$root/build-sanitize" -j "$jobs"
(cd "$root/build-sanitize" &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure -j "$jobs")

# The same suite under ThreadSanitizer: the sheet is inflated on a helper
# thread and read in stretches on worker threads. Stretches of 64 bytes on
# two workers at least make every reading of the suite, the tool's own runs
# included, cross stretch boundaries, whatever the machine.
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYEARLOOM_TSAN=ON \
  -DYEARLOOM_TEST_CHUNK_BYTES=64 >/dev/null
cmake --build "$root/build-tsan" -j "$jobs"
(cd "$root/build-tsan" &&
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --output-on-failure -j "$jobs")

"$root/scripts/build-windows.sh" --test

# The release packages, built and checked as a user gets them.
"$root/scripts/package.sh"
"$root/scripts/check-packages.sh"

# clang-tidy's bug-prone and performance checks over the sources.
"$root/scripts/tidy.sh"

# Seconds of fuzzing per target here; scripts/fuzz.sh runs them longer.
"$root/scripts/fuzz.sh" "${YEARLOOM_FUZZ_SECONDS:-15}"
