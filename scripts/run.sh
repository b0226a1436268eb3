#!/usr/bin/env bash
# The main job: build the plug-in and the command-line host natively, then load the plug-in as
# a host does and show what it reads. With no arguments it prints the plug-in's identity and
# the records of the sample bundled in pellim (examples/sample.M); otherwise the arguments go
# to pellim, e.g.
#   bash scripts/run.sh dump --format csv examples/crlf.M
# It installs and builds only what that needs: no tests, no Python package, no Windows build
# (scripts/test.sh does all of those), in a build folder of its own.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/install-deps.sh run
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLIM_WERROR=ON \
  -DPELLIM_TESTS=OFF -DPELLIM_PYTHON=OFF >/dev/null
cmake --build build/run --target pellim Pellim >/dev/null

pellim=build/run/bin/pellim
if [[ $# -gt 0 ]]; then
  exec "$pellim" "$@"
fi
"$pellim" info
echo
exec "$pellim" dump
