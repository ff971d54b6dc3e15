"""`pip wheel --no-build-isolation --no-deps .` runs CMake and makes a wheel holding the package, the
_plexa extension and libplexa.so; installed into a fresh venv (NumPy from Debian, through the
system site packages, no index), it imports from the venv, loads the plugin it bundles, and renders
B1 to the bits of `plexa render`. The wheel's CMake build is a fresh Release build: the slow part,
bounded by the timeouts below."""

import os
import subprocess
import sys
import sysconfig
import zipfile

from conftest import PLEXA_EXE, SOURCE_DIR, clean_env, needs_build, raw_render, source

BUILD_SECONDS = 480


@needs_build
def test_a_wheel_built_by_pip_installs_into_a_venv_and_renders_b1(tmp_path):
    env = clean_env(PLEXA_WHEEL_BUILD_DIR=str(tmp_path / "cmake"), CMAKE_BUILD_PARALLEL_LEVEL="4")
    r = subprocess.run([sys.executable, "-m", "pip", "wheel", "--no-build-isolation", "--no-deps", "--no-index",
                        "-w", str(tmp_path / "dist"), SOURCE_DIR], capture_output=True, text=True, env=env,
                       cwd=str(tmp_path), timeout=BUILD_SECONDS)
    assert r.returncode == 0, r.stdout[-3000:] + r.stderr[-3000:]
    # CMake made the build (configured as a Release build for this Python).
    cache = (tmp_path / "cmake" / "CMakeCache.txt").read_text()
    assert "CMAKE_BUILD_TYPE:STRING=Release" in cache
    assert "PLEXA_PYTHON_EXECUTABLE:FILEPATH=" + sys.executable in cache

    tag = "cp%d%d" % sys.version_info[:2]
    wheels = os.listdir(tmp_path / "dist")
    assert wheels == ["plexa-%s-%s-%s-linux_x86_64.whl" % (os.environ["PLEXA_VERSION"], tag, tag)], wheels
    wheel = str(tmp_path / "dist" / wheels[0])
    names = set(zipfile.ZipFile(wheel).namelist())
    extension = "plexa/_plexa" + sysconfig.get_config_var("EXT_SUFFIX")
    for f in ("plexa/__init__.py", "plexa/_render.py", extension, "plexa/libplexa.so", "plexa/types.pyi",
              "plexa/py.typed"):
        assert f in names, f
    metadata = zipfile.ZipFile(wheel).read("plexa-%s.dist-info/METADATA" % os.environ["PLEXA_VERSION"]).decode()
    assert "Requires-Dist: numpy" in metadata

    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], check=True, timeout=120)
    python = str(venv / "bin" / "python")
    r = subprocess.run([python, "-m", "pip", "install", "--no-index", wheel], capture_output=True, text=True,
                       env=clean_env(), timeout=120)
    assert r.returncode == 0, r.stdout + r.stderr

    # Away from the source tree and without PYTHONPATH: the venv's copy, with its own plugin.
    script = ("import sys; sys.path.insert(0, %r); import plexa, b1_sine;"
              "sys.stdout.buffer.write(plexa.render(b1_sine.patch(), frames=24000).tobytes());"
              "sys.stderr.write(plexa.__file__ + ' ' + plexa._plexa.plugin_path())" % source("bench"))
    r = subprocess.run([python, "-c", script], capture_output=True, env=clean_env(), cwd=str(tmp_path), timeout=120)
    assert r.returncode == 0, r.stderr.decode()
    package, plugin = r.stderr.decode().split()
    site = str(venv / "lib" / ("python%d.%d" % sys.version_info[:2]) / "site-packages" / "plexa")
    assert (package, plugin) == (site + "/__init__.py", site + "/libplexa.so")
    assert r.stdout == raw_render(PLEXA_EXE, source("bench", "b1_sine.lua"), 24000)
