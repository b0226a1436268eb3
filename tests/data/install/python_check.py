"""Run by the release's tests with an installed (or built) pellim on PYTHONPATH: prints where
the package and the plug-in it loaded are, then a sample read through it."""

import sys

import pellim

info = pellim.info()
print("package", pellim.__file__)
print("module", info["module"])
print(pellim.read(sys.argv[1]).to_csv(index=False), end="")
