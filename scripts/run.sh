#!/usr/bin/env bash
# The main job: build the plug-in and the command-line host natively, then load the plug-in as
# a host does and show what it reads. With no arguments it prints the plug-in's identity and
# the records of the sample bundled in pellim (examples/sample.M); otherwise the arguments go
# to pellim, e.g.
#   bash scripts/run.sh dump --format csv examples/crlf.M
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/install-deps.sh native
cmake --preset linux >/dev/null
cmake --build --preset linux --target pellim Pellim >/dev/null

pellim=build/linux/bin/pellim
if [[ $# -gt 0 ]]; then
  exec "$pellim" "$@"
fi
"$pellim" info
echo
exec "$pellim" dump
