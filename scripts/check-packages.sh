#!/usr/bin/env bash
# Checks the release packages that scripts/package.sh wrote into dist/ (run it
# after that script):
#   - dist/ holds exactly the Windows zip and the Linux tar.gz named for the
#     version CMakeLists.txt sets, and SHA256SUMS, which lists exactly those
#     two and matches them; the README's release section names them;
#   - each archive holds exactly its folder with the tool, README.txt, LICENSE
#     and THIRD_PARTY_NOTICES, the last two as they are in the tree, README.txt
#     the same in both and naming the version;
#   - the Linux tool needs no shared library beyond glibc's, and nothing newer
#     than the glibc the README names; the Windows tool imports only the
#     system's DLLs and carries the version in its version resource;
#   - both tools, unpacked into a folder whose name has a space and non-ASCII
#     letters, convert examples/applications.xlsx into exactly
#     tests/fixtures/applications.csv with status 0, nothing on the standard
#     output and the same log lines (the Windows one under wine, through
#     scripts/wine-run.sh).
# Exits non-zero and names every failed check.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dist="$root/dist"
# The newest glibc symbol version the Linux tool may need: the README's
# "glibc 2.36 or later".
max_glibc=2.36

failures=()
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAIL: $what" >&2
    failures+=("$what")
  fi
}

version=$(sed -n 's/^project(yearloom VERSION \([0-9][0-9.]*\)[ )].*/\1/p' "$root/CMakeLists.txt")
if [ -z "$version" ]; then
  echo "check-packages: CMakeLists.txt sets no project version" >&2
  exit 1
fi
windows=yearloom-$version-windows-x86_64
linux=yearloom-$version-linux-x86_64
if [ ! -f "$dist/$windows.zip" ] || [ ! -f "$dist/$linux.tar.gz" ]; then
  echo "check-packages: dist/ lacks $windows.zip or $linux.tar.gz; run scripts/package.sh first" >&2
  exit 1
fi

work=$(mktemp -d)
# The wine server started for the Windows tool is shut down at the end, as
# scripts/build-windows.sh --test does.
trap 'rm -rf "$work"; "$root/scripts/wine-run.sh" --stop' EXIT

# ---- dist/ and SHA256SUMS ---------------------------------------------------
same_lines() { [ "$1" = "$2" ] || { printf 'expected:\n%s\nfound:\n%s\n' "$1" "$2" >&2; return 1; }; }
check "dist/ holds exactly the two archives and SHA256SUMS" same_lines \
  "$(printf '%s\n' SHA256SUMS "$linux.tar.gz" "$windows.zip" | LC_ALL=C sort)" \
  "$(cd "$dist" && find . -mindepth 1 -maxdepth 1 -printf '%P\n' | LC_ALL=C sort)"
check "SHA256SUMS lists exactly the two archives" same_lines \
  "$(printf '%s\n' "$linux.tar.gz" "$windows.zip" | LC_ALL=C sort)" \
  "$(awk '{ print $2 }' "$dist/SHA256SUMS" | LC_ALL=C sort)"
check "SHA256SUMS matches the archives" \
  bash -c 'cd "$1" && sha256sum --check --strict --quiet SHA256SUMS' _ "$dist"
check "the README's release section names both packages" \
  bash -c 'grep -qF "$1.zip" "$3" && grep -qF "$2.tar.gz" "$3"' _ "$windows" "$linux" "$root/README.md"

# ---- Contents ---------------------------------------------------------------
docs=(LICENSE README.txt THIRD_PARTY_NOTICES)
expected_zip=$(for f in "${docs[@]}" yearloom.exe; do echo "$windows/$f"; done | LC_ALL=C sort)
expected_tar=$( (echo "$linux/"; for f in "${docs[@]}" yearloom; do echo "$linux/$f"; done) | LC_ALL=C sort)
check "the zip holds exactly $windows/{yearloom.exe,README.txt,LICENSE,THIRD_PARTY_NOTICES}" same_lines \
  "$expected_zip" "$(unzip -Z1 "$dist/$windows.zip" | LC_ALL=C sort)"
check "the tar.gz holds exactly $linux/{yearloom,README.txt,LICENSE,THIRD_PARTY_NOTICES}" same_lines \
  "$expected_tar" "$(tar -tzf "$dist/$linux.tar.gz" | LC_ALL=C sort)"
check "the Linux tool is packaged executable" \
  bash -c 'tar -tvzf "$1" "$2/yearloom" | grep -q "^-rwxr-xr-x"' _ "$dist/$linux.tar.gz" "$linux"

# Unpacked where a path needs quoting: a space and letters beyond ASCII.
place="$work/Díly a výstupy"
mkdir -p "$place"
unzip -q "$dist/$windows.zip" -d "$place"
tar -xzf "$dist/$linux.tar.gz" -C "$place"
for package in "$windows" "$linux"; do
  for doc in LICENSE THIRD_PARTY_NOTICES; do
    check "$package/$doc is the tree's $doc" cmp -s "$place/$package/$doc" "$root/$doc"
  done
done
check "README.txt is the same in both packages" cmp -s "$place/$windows/README.txt" "$place/$linux/README.txt"
check "README.txt names yearloom $version" grep -qF "yearloom $version" "$place/$linux/README.txt"

# ---- The Linux tool ---------------------------------------------------------
linux_tool="$place/$linux/yearloom"
foreign_libraries() {
  readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
    grep -vxE 'libc\.so\.6|libm\.so\.6|ld-linux-x86-64\.so\.2' && return 1
  return 0
}
check "the Linux tool needs no shared library but glibc's (libc, libm, the loader)" foreign_libraries "$linux_tool"
newest_glibc() {
  local newest
  newest=$(objdump -T "$1" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -n 1)
  [ "$(printf '%s\n' "$newest" "$max_glibc" | sort -V | tail -n 1)" = "$max_glibc" ] ||
    { echo "the Linux tool needs glibc $newest" >&2; return 1; }
}
check "the Linux tool needs no glibc newer than $max_glibc" newest_glibc "$linux_tool"

# Runs a tool on the sample workbook in the unpacked folder; keeps its
# status, standard output and log (times removed).
convert() {
  local name=$1
  shift
  local status=0
  cp "$root/examples/applications.xlsx" "$place/aplikace Škoda.xlsx"
  (cd "$place" && "$@" "aplikace Škoda.xlsx" "výstup $name.csv") >"$work/$name.out" 2>"$work/$name.err" || status=$?
  echo "$status" >"$work/$name.status"
  sed -E 's#^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ##' "$work/$name.err" >"$work/$name.log"
}
converted() {
  local name=$1
  [ "$(cat "$work/$name.status")" = 0 ] || { echo "status $(cat "$work/$name.status"):" >&2; cat "$work/$name.err" >&2; return 1; }
  [ ! -s "$work/$name.out" ] || { echo "it wrote to the standard output" >&2; return 1; }
  cmp "$place/výstup $name.csv" "$root/tests/fixtures/applications.csv"
}
convert linux "$linux_tool"
check "the Linux tool converts the sample workbook exactly" converted linux
check "the Linux tool's log ends with the row count" bash -c 'tail -n 1 "$1" | grep -qxE "[0-9]+"' _ "$work/linux.log"

# ---- The Windows tool -------------------------------------------------------
windows_tool="$place/$windows/yearloom.exe"
check "the Windows tool imports only the system's DLLs" \
  cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DEXECUTABLE="$windows_tool" \
  -P "$root/cmake/check-windows-imports.cmake"
version_resource() {
  local rc numbers
  rc=$(x86_64-w64-mingw32-windres -i "$1" -O rc) || return 1
  numbers=$(tr . , <<<"$version")
  grep -qE "^ *FILEVERSION ${numbers//,/, }, 0\$" <<<"$rc" &&
    grep -qE "^ *PRODUCTVERSION ${numbers//,/, }, 0\$" <<<"$rc" &&
    grep -qF "VALUE \"ProductName\", \"yearloom\"" <<<"$rc" &&
    grep -qF "VALUE \"ProductVersion\", \"$version\"" <<<"$rc" &&
    grep -qF "VALUE \"FileVersion\", \"$version\"" <<<"$rc" ||
    { echo "$rc" >&2; return 1; }
}
check "the Windows tool's version resource shows version $version" version_resource "$windows_tool"
convert windows "$root/scripts/wine-run.sh" "$windows_tool"
check "the Windows tool converts the sample workbook exactly (under wine)" converted windows
check "both tools log the same lines" cmp "$work/linux.log" "$work/windows.log"

if [ ${#failures[@]} -gt 0 ]; then
  echo "check-packages: ${#failures[@]} check(s) failed" >&2
  exit 1
fi
echo "check-packages: all checks passed for yearloom $version"
