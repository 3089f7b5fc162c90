#!/usr/bin/env bash
# Builds the 64-bit Windows yearloom.exe, linked statically, with the mingw-w64
# cross compiler into build-windows/:
#   scripts/build-windows.sh [--test] [CMAKE_OPTION...]
#     --test           also runs the tests under wine through CTest
#     CMAKE_OPTION     passed on to the configure step, e.g. -DYEARLOOM_TESTS=OFF
#
# It installs what it needs (scripts/bootstrap.sh --windows), then builds
# expat, ISA-L, libdeflate and GoogleTest for Windows from their Debian
# sources, at the versions scripts/windows-deps.txt records, into
# build-windows/deps/prefix. Each dependency is built once: a stamp named after
# its version (and holding the compiler's) lets later runs skip it. Then the
# project is configured with cmake/mingw-w64-x86_64.cmake and built.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-windows"
deps="$build/deps"
prefix="$deps/prefix"
stamps="$deps/stamps"
logs="$deps/logs"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
versions_file="$root/scripts/windows-deps.txt"
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))

run_tests=0
cmake_options=()
for option in "$@"; do
  case "$option" in
    --test) run_tests=1 ;;
    -D*) cmake_options+=("$option") ;;
    *) echo "build-windows: unknown option $option" >&2; exit 2 ;;
  esac
done

fail() {
  echo "build-windows: $*" >&2
  exit 1
}

# Runs a build step with its output in a log file, shown only if it fails.
logged() {
  local log="$logs/$1.log"
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    fail "failed: $* (whole output in $log)"
  fi
}

"$root/scripts/bootstrap.sh" --windows

triplet=x86_64-w64-mingw32
cc=$triplet-gcc-posix
ar=$triplet-ar
for tool in "$cc" "$triplet-g++-posix" "$ar" nasm cmake make; do
  command -v "$tool" >/dev/null || fail "$tool is missing after scripts/bootstrap.sh --windows"
done

declare -A version
while read -r name pinned _; do
  case "$name" in ''|'#'*) continue ;; esac
  version[$name]=$pinned
done <"$versions_file"
for name in expat libisal libdeflate googletest; do
  [ -n "${version[$name]:-}" ] || fail "$versions_file names no version for $name"
done

# What a stamp holds besides its name's version: the compiler that built the
# dependency and the revision of the recipes below (raise it when they change).
recipes=1
build_id="recipes $recipes; gcc-mingw-w64-x86-64-posix $(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix)"

mkdir -p "$prefix" "$stamps" "$logs" "$deps/src" "$deps/build"

is_built() {
  [ -f "$stamps/$1-$2" ] && [ "$(cat "$stamps/$1-$2")" = "$build_id" ]
}

mark_built() {
  rm -f "$stamps/$1"-*
  printf '%s\n' "$build_id" >"$stamps/$1-$2"
}

# Unpacks the Debian source package $1 at exactly version $2 (patches applied)
# and prints the path of its tree.
fetch_source() {
  local name=$1 wanted=$2 dir="$deps/src/$1" offered
  offered=$(apt-cache showsrc "$name" 2>/dev/null | sed -n 's/^Version: //p' | sort -u)
  if ! grep -qxF -- "$wanted" <<<"$offered"; then
    fail "the Debian source package $name $wanted (pinned in scripts/windows-deps.txt) is not" \
      "in this machine's apt sources; they offer: ${offered:-nothing}. Pin one of those there."
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  # -o APT::Sandbox::User=root: the download folder is root's, which apt's
  # unprivileged downloader could not write to.
  if ! (cd "$dir" && apt-get source -q -o APT::Sandbox::User=root "$name=$wanted") \
      >"$logs/$name-source.log" 2>&1; then
    tail -n 20 "$logs/$name-source.log" >&2
    fail "could not fetch the Debian source package $name $wanted (pinned in" \
      "scripts/windows-deps.txt); apt's output is in $logs/$name-source.log"
  fi
  local tree
  tree=$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -n "$tree" ] || fail "apt-get source $name=$wanted unpacked no source tree"
  echo "$tree"
}

build_expat() {
  local src
  src=$(fetch_source expat "$1")/expat
  # Debian's security patches test `#if XML_DTD == 1`, but expat's CMake
  # template defines XML_DTD without a value, which makes that test a
  # preprocessor error; the autotools build Debian itself uses defines it as 1.
  local template="$src/expat_config.h.cmake"
  if grep -qx '#cmakedefine XML_DTD' "$template" &&
      grep -rqE '^#[[:space:]]*if[[:space:]]+XML_DTD[[:space:]]*==' "$src/lib"; then
    sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$template"
  fi
  local out="$deps/build/expat"
  rm -rf "$out"
  logged expat-configure cmake -S "$src" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
    -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF
  grep -qx '#define XML_DTD 1' "$out/expat_config.h" ||
    fail "expat's configured header does not define XML_DTD as 1 ($out/expat_config.h)"
  logged expat-build cmake --build "$out" -j "$jobs"
  logged expat-install cmake --install "$out"
  [ -f "$prefix/lib/libexpat.a" ] || fail "expat installed no $prefix/lib/libexpat.a"
}

build_libisal() {
  local src
  src=$(fetch_source libisal "$1")
  local make_isal=(make -C "$src" -f Makefile.unx --no-print-directory
    arch=mingw AS=nasm CC="$cc" AR="$ar" have_threads=)
  logged libisal-build "${make_isal[@]}" -j "$jobs" lib isa-l.h
  # The public headers are the makefile's own list (extern_hdrs).
  local -a headers
  # shellcheck disable=SC2016 # make expands these, not the shell
  read -ra headers < <("${make_isal[@]}" \
    --eval 'yearloom-headers: ; @echo $(sort $(extern_hdrs))' yearloom-headers)
  [ ${#headers[@]} -gt 0 ] || fail "ISA-L's makefile lists no public headers"
  install -d "$prefix/lib" "$prefix/include/isa-l"
  install -m 644 "$src/bin/isa-l.a" "$prefix/lib/libisal.a"
  (cd "$src" && install -m 644 "${headers[@]}" include/types.h "$prefix/include/isa-l/")
  install -m 644 "$src/isa-l.h" "$prefix/include/"
}

build_libdeflate() {
  local src
  src=$(fetch_source libdeflate "$1")
  # For a mingw compiler the makefile names the static library
  # libdeflatestatic.lib (beside a DLL and its import library, not built
  # here); it is installed under the name a static library has elsewhere.
  logged libdeflate-build make -C "$src" -j "$jobs" CC="$cc" AR="$ar" libdeflatestatic.lib
  install -d "$prefix/lib" "$prefix/include"
  install -m 644 "$src/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
  install -m 644 "$src/libdeflate.h" "$prefix/include/"
}

build_googletest() {
  local installed
  installed=$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || true)
  [ "$installed" = "$1" ] || fail "/usr/src/googletest is from googletest ${installed:-(not" \
    "installed)}, but scripts/windows-deps.txt pins $1; install that version" \
    "(apt-get install googletest=$1) or pin the installed one"
  local out="$deps/build/googletest"
  rm -rf "$out"
  # Without pthreads GoogleTest uses the Win32 primitives, the same ones the
  # tests see through its headers.
  logged googletest-configure cmake -S /usr/src/googletest -B "$out" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
    -Dgtest_disable_pthreads=ON
  logged googletest-build cmake --build "$out" -j "$jobs"
  logged googletest-install cmake --install "$out"
}

for name in expat libisal libdeflate googletest; do
  if is_built "$name" "${version[$name]}"; then
    continue
  fi
  echo "build-windows: building $name ${version[$name]} for Windows" >&2
  started=$SECONDS
  "build_$name" "${version[$name]}"
  mark_built "$name" "${version[$name]}"
  echo "build-windows: $name done in $((SECONDS - started)) s" >&2
done

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DYEARLOOM_WINDOWS_DEPS="$prefix" "${cmake_options[@]}" >/dev/null
# The tool first, so that it is there even while the tests do not build.
cmake --build "$build" --target yearloom -j "$jobs"
cmake --build "$build" -j "$jobs"
echo "build-windows: built $build/yearloom.exe" >&2

if [ "$run_tests" -eq 1 ]; then
  status=0
  # Wine now and then fails to start a program by itself (seen once in many
  # runs: a test that ended at once without a line of output, and passed when
  # run again), so a test that fails is run a second time. A fault of the
  # program fails both runs, and the Linux builds run every test once only.
  (cd "$build" && ctest --output-on-failure -j "$jobs" --repeat until-pass:2) || status=$?
  "$root/scripts/wine-run.sh" --stop
  exit "$status"
fi
