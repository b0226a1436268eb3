#!/usr/bin/env bash
# Runs a command (usually ctest) with a ready Wine: a 32-bit prefix of the project's own and a
# wineserver that stays up for the whole run.
#
# Why: the first Wine program of a prefix starts Wine's own services, and they inherit its
# standard output. Started from inside ctest, they would keep ctest's pipe open and every test
# would wait seconds for them to go away. Started here, with their output going nowhere, they
# serve every test program of the run.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build/mingw32/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEARCH=${WINEARCH:-win32}
mkdir -p "$WINEPREFIX"

# A wineserver that already serves this prefix (another run's) is used as it is, and left up.
started=0
if wineserver -p </dev/null >/dev/null 2>&1; then started=1; fi
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

status=0
"$@" || status=$?
if [[ $started -eq 1 ]]; then wineserver -k </dev/null >/dev/null 2>&1 || true; fi
exit "$status"
