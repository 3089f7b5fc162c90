#!/usr/bin/env bash
# Runs a Windows program under wine with the build's private wine prefix:
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
#   scripts/wine-run.sh --stop          shuts the prefix's wineserver down
# The exit status is the program's. CTest and gtest_discover_tests call this
# as the cross-compiling emulator (cmake/mingw-w64-x86_64.cmake).
#
# The prefix (YEARLOOM_WINEPREFIX, by default build-windows/wine) is made on
# first use. A wineserver that stays up for a minute after its last program
# ends is started for it, so each run costs a fraction of a second instead of
# the seconds of a cold start, and it goes away by itself once the tests are
# done; --stop ends it at once.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian puts the 64-bit loader in /usr/lib/wine and the wine64/wineserver
# commands on the PATH only through the wine package's alternatives.
loader=$(command -v wine64 || true)
[ -n "$loader" ] || [ ! -x /usr/lib/wine/wine64 ] || loader=/usr/lib/wine/wine64
[ -n "$loader" ] || loader=$(command -v wine || true)
server=$(command -v wineserver || true)
[ -n "$server" ] || [ ! -x /usr/lib/wine/wineserver ] || server=/usr/lib/wine/wineserver
if [ -z "$loader" ] || [ -z "$server" ]; then
  echo "wine-run: wine is not installed (scripts/bootstrap.sh --windows installs it)" >&2
  exit 127
fi

export WINEPREFIX="${YEARLOOM_WINEPREFIX:-$root/build-windows/wine}"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono, Gecko or desktop menu entries: console programs need none of them,
# and their installers would otherwise ask on first use.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
# Nothing here draws a window; without a display wine does not look for one.
unset DISPLAY WAYLAND_DISPLAY

if [ "${1:-}" = "--stop" ]; then
  if [ -d "$WINEPREFIX" ]; then
    "$server" -k 2>/dev/null || true
  fi
  exit 0
fi
if [ $# -eq 0 ]; then
  echo "usage: wine-run.sh PROGRAM.exe [ARGS...] | --stop" >&2
  exit 2
fi

mkdir -p "$(dirname "$WINEPREFIX")"
# One caller makes the prefix while any others wait; the stamp marks a prefix
# that was made completely.
(
  flock 9
  if [ ! -f "$WINEPREFIX/.yearloom-ready" ]; then
    echo "wine-run: creating the wine prefix $WINEPREFIX" >&2
    rm -rf "$WINEPREFIX"
    "$loader" wineboot --init >/dev/null 2>&1 </dev/null 9>&-
    "$server" -w
    touch "$WINEPREFIX/.yearloom-ready"
  fi
  # Starting the server fails harmlessly when it is already running. The first
  # program of a new server starts wine's background services, which keep
  # that program's standard streams for as long as the server lives, so a
  # throwaway program with its streams on /dev/null starts them: no pipe a
  # caller reads (CTest's, a shell's) then stays open after the real program
  # is done. Neither may inherit the lock, which they would hold as long.
  if "$server" -p60 >/dev/null 2>&1 </dev/null 9>&-; then
    "$loader" cmd.exe /c exit >/dev/null 2>&1 </dev/null 9>&- || true
  fi
) 9>"$WINEPREFIX.lock"

exec "$loader" "$@"
