#!/usr/bin/env bash
# valgrind memcheck over the native build (build/linux, built beforehand): the command-line host
# on the samples and on every error path it has, then the fault tables' host programs (a sink
# that throws at every call or declines at every line; allocation failure at every allocation).
# Any memcheck error or leak fails the run; so does an exit status other than the expected one.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bin=build/linux/bin
memcheck=(valgrind --quiet --error-exitcode=99 --leak-check=full
          --show-leak-kinds=definite,indirect,possible
          --errors-for-leak-kinds=definite,indirect,possible)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/folder"
cp examples/sample.M "$work/データ.M"

runs=0
failures=0
# expect STATUS ARGS...: pellim ARGS under memcheck must exit with STATUS.
expect() {
  local want=$1 status=0
  shift
  "${memcheck[@]}" "$bin/pellim" "$@" >"$work/out" 2>"$work/err" || status=$?
  runs=$((runs + 1))
  if [[ $status -ne $want ]]; then
    failures=$((failures + 1))
    echo "FAILED: pellim $* exited $status, expected $want" >&2
    cat "$work/err" >&2
  fi
}

expect 0 info
expect 0 dump
for sample in examples/sample.M examples/crlf.M; do
  for format in table csv jsonl; do expect 0 dump --format "$format" "$sample"; done
done
expect 0 dump --format csv --encoding raw examples/sample.M
expect 0 check examples/sample.M examples/short-line.M
expect 1 check examples/sample.M tests/data/cli/not-of-format.txt
expect 3 dump examples/short-line.M                      # a line too short for its record
expect 3 dump tests/data/cli/bad-name.M                  # a name the output cannot take
expect 4 dump tests/data/cli/missing.M                   # no such file
expect 4 check tests/data/cli/missing.M
expect 4 dump "$work/folder"                             # a folder
expect 4 dump /proc/self/mem                             # every read fails
LC_ALL=C.UTF-8 expect 0 dump "$work/データ.M"    # a path outside code page 1251, opened by pellim
expect 1 dump tests/data/cli/not-of-format.txt            # refused by the format check
expect 0 lint examples/sample.M examples/crlf.M
expect 1 lint examples/short-line.M tests/data/cli/not-of-format.txt
expect 4 dump -f csv examples/crlf.M tests/data/cli/missing.M examples/short-line.M examples
expect 4 --plugin tests/data/cli/no-such-module info     # no module
expect 2 dump -f jsonl -e raw examples/sample.M          # usage errors
expect 2 dump -f xml examples/sample.M
expect 2
echo "valgrind: pellim, $runs runs, $failures failed"

# allocation_failure_test brings its own operator new, which must stay its own for the failures
# it injects: memcheck sees the malloc and free beneath it.
for program in fault_injection_test \
  "allocation_failure_test --soname-synonyms=somalloc=nouserintercepts"; do
  set -- $program
  runs=$((runs + 1))
  if ! "${memcheck[@]}" "${@:2}" "$bin/$1" --gtest_brief=1 >"$work/out" 2>&1; then
    failures=$((failures + 1))
    echo "FAILED: $1 under valgrind" >&2
    cat "$work/out" >&2
  else
    echo "valgrind: $1 passed"
  fi
done

if [[ $failures -ne 0 ]]; then
  echo "valgrind: $failures of $runs runs failed" >&2
  exit 1
fi
echo "valgrind: $runs runs, no error, no leak"
