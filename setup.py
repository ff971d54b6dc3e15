"""The wheel's build (pyproject.toml names setuptools): CMake builds the plugin and the _plexa
extension, and the wheel gets the package's Python files, the extension, its type stubs and a copy
of libplexa.so beside them, where the package looks for its plugin first.

The CMake build folder is build-wheel/cmake (kept, so that a second wheel builds only what
changed), or the folder PLEXA_WHEEL_BUILD_DIR names: one that is already configured is only built,
with its own options; an empty one is configured as a Release build for the Python running this."""

import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))


def project_version():
    with open(os.path.join(HERE, "CMakeLists.txt")) as f:
        return re.search(r"project\(plexa VERSION ([0-9.]+)", f.read()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build_dir = os.path.abspath(os.environ.get("PLEXA_WHEEL_BUILD_DIR") or os.path.join(HERE, "build-wheel", "cmake"))
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(min(os.cpu_count() or 1, 8))
        if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
            subprocess.run(["cmake", "-S", HERE, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release", "-DPLEXA_TESTS=OFF",
                            "-DPLEXA_PYTHON_EXECUTABLE=" + sys.executable], check=True)
        subprocess.run(["cmake", "--build", build_dir, "--target", "plexa_python", "plexa_python_stubs", "-j", jobs],
                       check=True)

        built = os.path.join(build_dir, "python", "plexa")
        extension = os.path.basename(self.get_ext_fullpath(ext.name))
        if not os.path.exists(os.path.join(built, extension)):
            sys.exit("plexa wheel: %s has no %s: its build is for another Python than %s"
                     % (build_dir, extension, sys.executable))
        target = os.path.dirname(self.get_ext_fullpath(ext.name))
        os.makedirs(target, exist_ok=True)
        shutil.copy2(os.path.join(built, extension), target)
        shutil.copy2(os.path.join(build_dir, "libplexa.so"), target)
        # What is not a module: the type stubs the build writes, and the marker that the package
        # has them.
        for name in sorted(os.listdir(built)):
            if name.endswith(".pyi") or name == "py.typed":
                shutil.copy2(os.path.join(built, name), target)


# setuptools' own build folder and metadata stay out of the source tree's way, in build-wheel/.
os.makedirs(os.path.join(HERE, "build-wheel"), exist_ok=True)

setup(
    version=project_version(),
    packages=["plexa"],
    package_dir={"plexa": "python/plexa"},
    ext_modules=[Extension("plexa._plexa", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": "build-wheel"}, "egg_info": {"egg_base": "build-wheel"}},
    zip_safe=False,
)
