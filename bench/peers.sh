#!/usr/bin/env bash
# What a user would pick instead of the import, measured in one run on the same generated
# files, each against the import of the same file in the same round:
#   GNU cut with the four column ranges (it parses no number),
#   mawk cutting the fields, trimming the name and converting the numbers,
#   pandas read_fwf with the four column specs, then the numbers converted,
#   pellim_naive_import, the import as first written (quadratic: the 1 MB file only).
# The import's figure is pellim_import_throughput's (Pellim.so through CreatePluginOblen into
# a counting sink). Prints the median over the rounds of each speed and of each round's ratio.
#
#   bash bench/peers.sh [BUILD_DIR [DATA_DIR]]      (ROUNDS=3 by default)
#
# BUILD_DIR is a build of the bench preset (build/bench); DATA_DIR gets the generated files.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
data=${2:-${TMPDIR:-/tmp}/pellim-bench-data}
rounds=${ROUNDS:-3}
bin=$build/bin
python=/usr/bin/python3  # Debian's, where python3-pandas installs

for program in pellim_generate pellim_import_throughput pellim_naive_import; do
  if [[ ! -x $bin/$program ]]; then
    echo "peers: $bin/$program is missing; build the bench preset first:" >&2
    echo "  cmake --preset bench && cmake --build --preset bench" >&2
    exit 2
  fi
done
for tool in cut mawk; do
  command -v "$tool" >/dev/null || { echo "peers: $tool is not installed" >&2; exit 2; }
done
if ! "$python" -c 'import pandas' 2>/dev/null; then
  echo "peers: installing Debian's python3-pandas" >&2
  if [[ $(id -u) -eq 0 ]]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq python3-pandas >&2
  else
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq python3-pandas >&2
  fi
fi

mkdir -p "$data"
for megabytes in 1 16 128; do
  file=$data/data-$megabytes.L
  [[ -f $file ]] || "$bin/pellim_generate" "$megabytes" "$file"
done

export LC_ALL=C
now() { date +%s%N; }
megabytes_of() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.6f", b / 1048576 }'; }
# MB/s of a command run on a file: its wall time, output thrown away.
timed() {
  local file=$1 start end
  shift
  start=$(now)
  "$@" "$file" >/dev/null
  end=$(now)
  awk -v mb="$(megabytes_of "$file")" -v ns=$((end - start)) 'BEGIN { printf "%.3f", mb / (ns / 1e9) }'
}

cut_columns() { cut -c 1,2-7,8-18,19-29 --output-delimiter=';' "$1"; }
mawk_fields() {
  mawk '{
    code = substr($0, 1, 1)
    if (code == "M" || code == "G" || code == "I" || code == "K") {
      name = substr($0, 2, 6); gsub(/^ +| +$/, "", name)
      a = substr($0, 8, 11); gsub(",", ".", a); sum += a + 0
      if (code != "M") { b = substr($0, 19, 11); gsub(",", ".", b); sum += b + 0 }
      records++
    }
  } END { printf "%d records, sum %.6f\n", records, sum }' "$1"
}
# pandas measures itself, so that starting Python and importing pandas are not counted.
pandas_fwf() {
  "$python" - "$1" <<'PY'
import os, sys, time
import pandas as pd
path = sys.argv[1]
start = time.perf_counter()
frame = pd.read_fwf(path, colspecs=[(0, 1), (1, 7), (7, 18), (18, 29)], header=None,
                    names=["code", "name", "a", "b"], dtype=str, encoding="cp1251",
                    keep_default_na=False)
for column in ("a", "b"):
    frame[column] = pd.to_numeric(frame[column].str.replace(",", ".", regex=False),
                                  errors="coerce")
seconds = time.perf_counter() - start
print("%.3f" % (os.path.getsize(path) / 1048576 / seconds))
PY
}
import_speed() { "$bin/pellim_import_throughput" --rounds 1 "$1" | awk 'NR == 2 { print $4 }'; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A peer_speeds import_speeds ratios
peers=("GNU cut -c 1,2-7,8-18,19-29:128" "mawk, fields and numbers:128"
       "pandas read_fwf + to_numeric:16" "naive import (quadratic):1")
for ((round = 1; round <= rounds; round++)); do
  echo "peers: round $round of $rounds" >&2
  for entry in "${peers[@]}"; do
    name=${entry%:*}
    file=$data/data-${entry##*:}.L
    import=$(import_speed "$file")
    case $name in
      GNU*) peer=$(timed "$file" cut_columns) ;;
      mawk*) peer=$(timed "$file" mawk_fields) ;;
      pandas*) peer=$(pandas_fwf "$file") ;;
      naive*) peer=$(timed "$file" "$bin/pellim_naive_import") ;;
    esac
    peer_speeds[$name]+="$peer "
    import_speeds[$name]+="$import "
    ratios[$name]+="$(awk -v i="$import" -v p="$peer" 'BEGIN { printf "%.3f", i / p }') "
  done
done

printf '%-32s %8s %12s %12s %14s\n' "instead of the import" "file" "its MB/s" "import MB/s" "import / it"
for entry in "${peers[@]}"; do
  name=${entry%:*}
  printf '%-32s %6s MB %12.1f %12.1f %14.1f\n' "$name" "${entry##*:}" \
    "$(tr ' ' '\n' <<<"${peer_speeds[$name]}" | grep . | median)" \
    "$(tr ' ' '\n' <<<"${import_speeds[$name]}" | grep . | median)" \
    "$(tr ' ' '\n' <<<"${ratios[$name]}" | grep . | median)"
done
