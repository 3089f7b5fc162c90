#!/usr/bin/env bash
# Installs the Debian packages that building and testing yearloom need, and only
# those that are missing: on a machine that has them all it does nothing.
#   --cross  also the mingw-w64 cross compiler (the Windows build check)
#   --fuzz   also clang and its runtime (the libFuzzer targets)
set -euo pipefail

packages=(g++ cmake make libdeflate-dev libisal-dev libexpat1-dev libgtest-dev)
for option in "$@"; do
  case "$option" in
    --cross) packages+=(g++-mingw-w64-x86-64) ;;
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    *) echo "bootstrap: unknown option $option" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "bootstrap: installing ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
