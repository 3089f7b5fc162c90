#!/usr/bin/env bash
# Builds the release packages into dist/ (made anew each time):
#   dist/yearloom-VERSION-windows-x86_64.zip
#   dist/yearloom-VERSION-linux-x86_64.tar.gz
#   dist/SHA256SUMS
# Each archive holds one folder, yearloom-VERSION-windows-x86_64/ or
# yearloom-VERSION-linux-x86_64/, with the tool (yearloom.exe or yearloom),
# README.txt (the user's guide), LICENSE and THIRD_PARTY_NOTICES. VERSION is
# the one project() sets in CMakeLists.txt. scripts/check-packages.sh checks
# the result.
#
# The Windows tool is the static yearloom.exe that scripts/build-windows.sh
# builds (and the test command tests) in build-windows/. The Linux tool is
# built in build-release/ with YEARLOOM_STATIC: expat and libdeflate from
# Debian's static libraries, ISA-L built here from its Debian source at the
# version scripts/windows-deps.txt pins (Debian ships no static ISA-L; built
# once, then reused), libstdc++ and libgcc linked in; glibc stays shared (see
# THIRD_PARTY_NOTICES). Both are installed with `cmake --install --strip`.
#
# The archives are reproducible: entries sorted, owner root, fixed modes, and
# every time (the files', and the one in the Windows program's header) set to
# SOURCE_DATE_EPOCH, else the last commit's time; gzip records no name or
# time.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dist="$root/dist"
release="$root/build-release"
deps="$release/deps"
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))

fail() {
  echo "package: $*" >&2
  exit 1
}

"$root/scripts/bootstrap.sh" --package
# Also installs what the ISA-L build below needs (nasm, deb-src entries).
"$root/scripts/build-windows.sh"

# ---- ISA-L for Linux, static ------------------------------------------------
isal_version=$(awk '$1 == "libisal" { print $2 }' "$root/scripts/windows-deps.txt")
[ -n "$isal_version" ] || fail "scripts/windows-deps.txt names no version for libisal"
isal_id="gcc $(dpkg-query -W -f='${Version}' gcc); nasm $(dpkg-query -W -f='${Version}' nasm)"
isal_stamp="$deps/stamps/libisal-$isal_version"
if [ ! -f "$isal_stamp" ] || [ "$(cat "$isal_stamp")" != "$isal_id" ]; then
  echo "package: building ISA-L $isal_version (static, for Linux)" >&2
  rm -rf "$deps"
  mkdir -p "$deps/src" "$deps/prefix/lib" "$deps/prefix/include/isa-l" "$deps/stamps"
  # -o APT::Sandbox::User=root: apt's unprivileged downloader could not write
  # to a folder of root's.
  if ! (cd "$deps/src" && apt-get source -q -o APT::Sandbox::User=root "libisal=$isal_version") \
      >"$deps/libisal-source.log" 2>&1; then
    tail -n 20 "$deps/libisal-source.log" >&2
    fail "could not fetch the Debian source package libisal $isal_version"
  fi
  src=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -n "$src" ] || fail "apt-get source libisal=$isal_version unpacked no source tree"
  make_isal=(make -C "$src" -f Makefile.unx --no-print-directory have_threads=)
  if ! "${make_isal[@]}" -j "$jobs" lib isa-l.h >"$deps/libisal-build.log" 2>&1; then
    tail -n 40 "$deps/libisal-build.log" >&2
    fail "building ISA-L failed (whole output in $deps/libisal-build.log)"
  fi
  # shellcheck disable=SC2016 # make expands these, not the shell
  read -ra headers < <("${make_isal[@]}" \
    --eval 'yearloom-headers: ; @echo $(sort $(extern_hdrs))' yearloom-headers)
  [ ${#headers[@]} -gt 0 ] || fail "ISA-L's makefile lists no public headers"
  install -m 644 "$src/bin/isa-l.a" "$deps/prefix/lib/libisal.a"
  (cd "$src" && install -m 644 "${headers[@]}" include/types.h "$deps/prefix/include/isa-l/")
  install -m 644 "$src/isa-l.h" "$deps/prefix/include/"
  printf '%s\n' "$isal_id" >"$isal_stamp"
fi

# ---- The Linux tool ---------------------------------------------------------
cmake -S "$root" -B "$release" -DCMAKE_BUILD_TYPE=Release -DYEARLOOM_TESTS=OFF -DYEARLOOM_STATIC=ON \
  -DCMAKE_PREFIX_PATH="$deps/prefix" >/dev/null
cmake --build "$release" --target yearloom -j "$jobs"

version=$(cat "$release/version.txt")
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "CMake gives no version (build-release/version.txt: $version)"

if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  epoch=$SOURCE_DATE_EPOCH
elif epoch=$(git -C "$root" log -1 --format=%ct 2>/dev/null) && [ -n "$epoch" ]; then
  :
else
  epoch=$(date -d 2026-01-01T00:00:00Z +%s)
fi
# strip writes this time, not the present one, into the header of the
# Windows program it copies.
export SOURCE_DATE_EPOCH=$epoch

rm -rf "$dist"
mkdir -p "$dist"
stage="$release/package-stage"
rm -rf "$stage"

# Installs the build folder $1 into a prefix and lays out the package folder
# $2 with the tool $3; prints nothing.
stage_package() {
  local build=$1 name=$2 tool=$3 prefix="$stage/prefix-$2" folder="$stage/$2"
  cmake --install "$build" --prefix "$prefix" --strip >/dev/null
  mkdir -p "$folder"
  install -m 755 "$prefix/bin/$tool" "$folder/$tool"
  for doc in README.txt LICENSE THIRD_PARTY_NOTICES; do
    install -m 644 "$prefix/share/doc/yearloom/$doc" "$folder/$doc"
  done
  chmod 755 "$folder"
  find "$folder" -exec touch -h -d "@$epoch" {} +
}

windows=yearloom-$version-windows-x86_64
linux=yearloom-$version-linux-x86_64
stage_package "$root/build-windows" "$windows" yearloom.exe
stage_package "$release" "$linux" yearloom

# zip keeps the local time of each file in its entry: UTC, so that the bytes
# do not depend on the machine's time zone. -X leaves out owner and extra
# times, -D the directory entry.
(cd "$stage" && find "$windows" -type f | LC_ALL=C sort |
  TZ=UTC zip -X -D -9 -q "$dist/$windows.zip" -@)
tar --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner --format=gnu \
  -C "$stage" -cf - "$linux" | gzip -9 -n >"$dist/$linux.tar.gz"

(cd "$dist" && sha256sum "$windows.zip" "$linux.tar.gz" >SHA256SUMS)
rm -rf "$stage"
echo "package: wrote $dist/$windows.zip, $dist/$linux.tar.gz and $dist/SHA256SUMS" >&2
