"""The wheel of pellim: the Python package with _pellim and Pellim.so inside it, both built by
the project's own CMake build (Release, no tests, no command-line host).

    /usr/bin/python3 -m pip wheel python/ --no-build-isolation
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(Pellim VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DPELLIM_TESTS=OFF", "-DPELLIM_CLI=OFF",
                        "-DPELLIM_PYTHON=ON", f"-DPELLIM_PYTHON_EXECUTABLE={sys.executable}"],
                       check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "pellim_python"],
                       check=True)
        built = build / "python" / "pellim"
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        extension = next(built.glob("_pellim*.so"))
        shutil.copyfile(extension, target)
        # The plug-in travels inside the package, where the package looks for it first.
        (target.parent / "lib").mkdir(exist_ok=True)
        shutil.copyfile(built / "lib" / "Pellim.so", target.parent / "lib" / "Pellim.so")


# The rest of the metadata is in pyproject.toml; the version is the project's, written once
# in CMakeLists.txt.
setup(
    version=project_version(),
    packages=["pellim"],
    package_dir={"pellim": "pellim"},
    package_data={"pellim": ["py.typed"]},
    ext_modules=[Extension("pellim._pellim", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
