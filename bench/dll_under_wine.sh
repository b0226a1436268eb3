#!/usr/bin/env bash
# Pellim.dll under Wine against Pellim.so, on the same file, in turns: each round runs
# pellim_import_throughput of the bench build, then the same program of the mingw32 build
# under Wine. Prints both programs' lines of each round and the median of the rounds' ratios
# of the DLL's import MB/s to the native one's.
#
#   bash bench/dll_under_wine.sh FILE [ROUNDS]    (3 rounds by default)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
file=$(realpath "$1")
rounds=${2:-3}
native=$root/build/bench/bin/pellim_import_throughput
windows=$root/build/mingw32/bin/pellim_import_throughput.exe
for program in "$native" "$windows"; do
  [[ -x $program || -f $program ]] || { echo "dll_under_wine: $program is missing" >&2; exit 2; }
done

ratios=()
for ((round = 1; round <= rounds; round++)); do
  native_line=$("$native" --rounds 3 "$file" | tail -n 1)
  # Wine sees the root of the file system as drive Z:.
  windows_line=$("$root/scripts/with-wine.sh" wine "$windows" --rounds 3 "Z:${file//\//\\}" |
    tr -d '\r' | tail -n 1)
  echo "native  $native_line"
  echo "DLL     $windows_line"
  ratios+=("$(awk -v n="$(awk '{ print $4 }' <<<"$native_line")" \
    -v w="$(awk '{ print $4 }' <<<"$windows_line")" 'BEGIN { printf "%.3f", w / n }')")
done
printf '%s\n' "${ratios[@]}" | sort -g |
  awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
        printf "DLL import / native import, median of %d rounds: %.2f\n", NR, m }'
