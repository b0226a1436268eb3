#!/usr/bin/env bash
# Installs the Debian 12 packages a job needs, only those that are missing.
#   install-deps.sh run    what building and running the plug-in and pellim needs: compilers,
#                          CMake and Ninja, the command-line host's header-only libraries
#   install-deps.sh all    run, plus what the tests need: GoogleTest, valgrind, the Python
#                          package's stack (for Debian's /usr/bin/python3), the Windows cross
#                          build and Wine, clang for the fuzzers and the MSVC-ABI hosts, the
#                          benchmarks' library, the packaging tools (dpkg-dev, help2man for the
#                          manual page, lintian) and locales
set -euo pipefail

run=(cmake ninja-build g++ libcli11-dev nlohmann-json3-dev)
tests=(googletest libgtest-dev libgmock-dev valgrind
       python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pandas python3-tqdm
       python3-dask python3-distributed python3-pytest python3-setuptools python3-wheel
       python3-pip
       g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386
       clang lld llvm libclang-rt-14-dev libbenchmark-dev locales
       dpkg-dev help2man lintian)

case "${1:-run}" in
  run) wanted=("${run[@]}") ;;
  all) wanted=("${run[@]}" "${tests[@]}") ;;
  *) echo "usage: $0 run|all" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
for package in "${missing[@]}"; do
  if [[ $package == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386
  fi
done
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq \
  "${missing[@]}" >/dev/null
