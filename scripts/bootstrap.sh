#!/usr/bin/env bash
# Installs the Debian packages that building and testing yearloom need, and only
# those that are missing: on a machine that has them all it does nothing.
#   --fuzz     also clang and its runtime (the libFuzzer targets)
#   --windows  also what scripts/build-windows.sh needs: the posix-thread
#              mingw-w64 compilers, nasm, wine, the GoogleTest sources and
#              dpkg-dev, plus a deb-src entry so that `apt-get source` can
#              fetch the dependencies' Debian sources
#   --package  also zip and unzip (scripts/package.sh, scripts/check-packages.sh)
#   --tidy     also clang-tidy (scripts/tidy.sh)
#   --format   also clang-format (scripts/format.sh)
set -euo pipefail

packages=(g++ cmake make libdeflate-dev libisal-dev libexpat1-dev libgtest-dev)
windows=0
for option in "$@"; do
  case "$option" in
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    --windows)
      windows=1
      packages+=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix nasm dpkg-dev
        wine64 wine googletest)
      ;;
    --package) packages+=(zip unzip) ;;
    --tidy) packages+=(clang-tidy) ;;
    --format) packages+=(clang-format) ;;
    *) echo "bootstrap: unknown option $option" >&2; exit 2 ;;
  esac
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# Another apt run on the machine holds the dpkg lock for a while; wait for it
# rather than fail.
apt_options=(-q -o DPkg::Lock::Timeout=600)
need_update=0

# The deb-src entries copy the machine's own Debian entries (URIs, suites,
# components, signing key) for its release, read from its apt configuration
# now, so the sources come from wherever its binary packages come from.
if [ "$windows" -eq 1 ]; then
  src_file=/etc/apt/sources.list.d/yearloom-src.sources
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  if [ -z "$codename" ]; then
    echo "bootstrap: /etc/os-release names no release codename; cannot add deb-src entries" >&2
    exit 1
  fi
  shopt -s nullglob
  deb822_files=()
  for f in /etc/apt/sources.list.d/*.sources; do
    [ "$f" = "$src_file" ] || deb822_files+=("$f")
  done
  oneline_files=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list)
  shopt -u nullglob
  wanted=$(
    {
      if [ ${#deb822_files[@]} -gt 0 ]; then
        # deb822 stanzas: keep enabled binary entries for this release that have
        # no deb-src twin already, and write them back as deb-src.
        awk -v codename="$codename" '
          function flush(   i, n, types, suites, keep) {
            if (count == 0) return
            types = " " value["types"] " "
            suites = " " value["suites"] " "
            keep = types ~ / deb / && types !~ / deb-src / && tolower(value["enabled"]) != "no" &&
                   suites ~ (" " codename "(-[a-z]+)? ")
            if (keep) {
              print "Types: deb-src"
              for (i = 1; i <= count; i++) {
                n = order[i]
                if (n == "uris" || n == "suites" || n == "components" || n == "signed-by")
                  printf "%s", text[n]
              }
              print ""
            }
            delete value; delete text; delete order; count = 0
          }
          FNR == 1 { flush() }
          /^[ \t]*#/ { next }
          /^[ \t]*$/ { flush(); next }
          /^[ \t]/ { if (current != "") text[current] = text[current] $0 "\n"; next }
          {
            split($0, parts, ":")
            current = tolower(parts[1])
            rest = substr($0, length(parts[1]) + 2)
            sub(/^[ \t]+/, "", rest)
            value[current] = rest
            text[current] = $0 "\n"
            order[++count] = current
          }
          END { flush() }
        ' "${deb822_files[@]}"
      fi
      for f in "${oneline_files[@]}"; do
        [ -f "$f" ] || continue
        # One-line entries: "deb [options] URI SUITE COMPONENT..."
        awk -v codename="$codename" '
          $1 != "deb" { next }
          {
            signed = ""; i = 2
            if ($2 ~ /^\[/) {
              while (i <= NF) {
                option = $i; gsub(/[][]/, "", option)
                if (option ~ /^signed-by=/) signed = substr(option, 11)
                if ($i ~ /\]$/) { i++; break }
                i++
              }
            }
            uri = $i; suite = $(i + 1)
            if (suite !~ ("^" codename "(-[a-z]+)?$")) next
            components = ""
            for (j = i + 2; j <= NF; j++) components = components (components == "" ? "" : " ") $j
            print "Types: deb-src"; print "URIs: " uri; print "Suites: " suite
            print "Components: " components
            if (signed != "") print "Signed-By: " signed
            print ""
          }
        ' "$f"
      done
    }
  )
  if [ -z "$wanted" ]; then
    if ! grep -rqs --include='*.sources' --include='*.list' -e 'deb-src' /etc/apt/sources.list /etc/apt/sources.list.d; then
      echo "bootstrap: found no Debian apt entry for $codename to copy as deb-src" >&2
      exit 1
    fi
  else
    wanted="# deb-src twins of this machine's Debian entries, written by yearloom's
# scripts/bootstrap.sh --windows for fetching dependency sources.
$wanted"
    if [ ! -f "$src_file" ] || [ "$(cat "$src_file")" != "$wanted" ]; then
      echo "bootstrap: writing $src_file" >&2
      printf '%s\n' "$wanted" | "${sudo_cmd[@]}" tee "$src_file" >/dev/null
      need_update=1
    fi
  fi
  if ! compgen -G '/var/lib/apt/lists/*_Sources*' >/dev/null; then
    need_update=1
  fi
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ] && [ "$need_update" -eq 0 ]; then
  exit 0
fi

"${sudo_cmd[@]}" apt-get update "${apt_options[@]}"
if [ ${#missing[@]} -gt 0 ]; then
  echo "bootstrap: installing ${missing[*]}" >&2
  "${sudo_cmd[@]}" apt-get install -y "${apt_options[@]}" --no-install-recommends "${missing[@]}"
fi
