#!/usr/bin/env bash
# Builds every configuration of the tree and runs every test:
#   linux        native build: unit tests, the module through dlopen, the command-line host,
#                the Python package's pytest suite (Debian's /usr/bin/python3), the release
#                (lintian on the .deb, no build path in any module, the notices) and the
#                wheel, then the host and the fault tables under valgrind memcheck
#   linux-asan   the same under AddressSanitizer and UndefinedBehaviorSanitizer
#   linux-tsan   the same under ThreadSanitizer (reference counting from many threads, the
#                lint's and the Python reader's threads)
#   mingw32      Pellim.dll and the same tests for Windows (the zip's licences and notices
#                among them), run under Wine, plus the
#                binary-interface host that calls the DLL through raw table slots and
#                the test host built for the platform's own C++ ABI (clang, lld-link)
#   bench, fuzz  built, and each fuzzer run briefly from its corpus
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# Everything the tests need beyond scripts/run.sh's few packages: the Python stack, Wine and
# MinGW, clang, GoogleTest, valgrind, help2man and lintian.
bash scripts/install-deps.sh all

# ParseNumber is tested under a host locale whose decimal point is ','; make one if we may.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$' && [[ $(id -u) -eq 0 ]]; then
  localedef -i ru_RU -f UTF-8 ru_RU.UTF-8 || echo "note: could not generate ru_RU.UTF-8" >&2
fi

jobs=$(nproc)
step() { printf '\n=== %s\n' "$*"; }
results=$(mktemp)
trap 'rm -f "$results"' EXIT
# Runs ctest (possibly through a wrapper) and keeps its closing line for the summary.
run_ctest() {
  local log
  log=$(mktemp)
  "$@" 2>&1 | tee "$log"
  grep -E 'tests passed, [0-9]+ tests failed out of' "$log" >>"$results" || true
  rm -f "$log"
}

for preset in linux linux-asan linux-tsan; do
  step "$preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  run_ctest ctest --preset "$preset" -j "$jobs"
  if [[ $preset == linux ]]; then
    step "valgrind memcheck"
    bash scripts/valgrind.sh
  fi
done

step "mingw32 (tests under Wine)"
cmake --preset mingw32 >/dev/null
cmake --build --preset mingw32
run_ctest scripts/with-wine.sh ctest --preset mingw32 -j "$jobs"

step "bench (build only; run build/bench/bin/* to measure)"
cmake --preset bench >/dev/null
cmake --build --preset bench

step "fuzz (each fuzzer for a few seconds from its corpus)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
for fuzzer in build/fuzz/bin/*_fuzzer; do
  [[ -x $fuzzer ]] || continue
  name=$(basename "$fuzzer")
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$name/." "$work/"
  if [[ -d fuzz/regression/$name ]]; then cp -r "fuzz/regression/$name/." "$work/"; fi
  "$fuzzer" -max_total_time=10 -print_final_stats=0 "$work" >"build/fuzz/$name.log" 2>&1 ||
    { cat "build/fuzz/$name.log"; exit 1; }
  echo "$name: no crash in 10 s"
  rm -rf "$work"
done

step "summary"
cat "$results"
awk '{ for (i = 1; i <= NF; ++i) if ($i == "out") total += $(i + 2); failed += $4 }
     END { printf "all builds: %d passed, %d failed\n", total - failed, failed }' "$results"
