#!/usr/bin/env bash
# Installs the Debian 12 packages a job needs, only those that are missing.
#   install-deps.sh native    compilers, CMake, GoogleTest, libraries of the command-line host,
#                             and what the Python package, its tests and its benchmark need (for
#                             Debian's /usr/bin/python3)
#   install-deps.sh all       native, plus the Windows cross build, Wine, fuzzing and benchmarks
set -euo pipefail

native=(cmake ninja-build g++ googletest libgtest-dev libgmock-dev libcli11-dev nlohmann-json3-dev
        dpkg-dev valgrind
        python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pandas python3-tqdm
        python3-dask python3-distributed python3-pytest python3-setuptools python3-wheel
        python3-pip)
extra=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386
       clang lld llvm libclang-rt-14-dev libbenchmark-dev locales)

case "${1:-native}" in
  native) wanted=("${native[@]}") ;;
  all) wanted=("${native[@]}" "${extra[@]}") ;;
  *) echo "usage: $0 native|all" >&2; exit 2 ;;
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
