"""`cmake --install` puts the package where Debian's python3 finds it, with a copy of the plugin
beside it, and the installed package works from there."""

import os
import subprocess
import sys

import pytest

BUILD_DIR = os.environ.get("PLEXA_BUILD_DIR")
CMAKE = os.environ.get("PLEXA_CMAKE", "cmake")
PREFIX = os.environ.get("PLEXA_INSTALL_PREFIX", "/usr/local")


@pytest.mark.skipif(BUILD_DIR is None, reason="needs the build folder (run through ctest)")
def test_the_installed_package_is_found_by_debians_python_and_renders(tmp_path):
    subprocess.run([CMAKE, "--install", BUILD_DIR], env=dict(os.environ, DESTDIR=str(tmp_path)), check=True,
                   capture_output=True)
    minor = "%d.%d" % sys.version_info[:2]
    site = os.path.join(PREFIX, "lib", "python" + minor, "dist-packages")
    package = str(tmp_path) + os.path.join(site, "plexa")
    assert os.path.exists(os.path.join(package, "__init__.py"))
    assert os.path.exists(os.path.join(package, "libplexa.so"))
    for typing in ("py.typed", "types.pyi", "__init__.pyi"):  # for type checkers and editors
        assert os.path.exists(os.path.join(package, typing)), typing
    if PREFIX == "/usr/local":
        path = subprocess.run(["/usr/bin/python3", "-c", "import sys; print('\\n'.join(sys.path))"],
                              capture_output=True, text=True, check=True).stdout.split()
        assert site in path
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PLEXA_PLUGIN")}
    env["PYTHONPATH"] = str(tmp_path) + site
    script = ("import plexa; out = plexa.module('SyModuleOutFloatArray', smp=plexa.module('SyModuleOscSinePure'));"
              "print(plexa._plexa.plugin_path(), plexa.render(out, frames=100).shape)")
    r = subprocess.run(["/usr/bin/python3", "-c", script], env=env, capture_output=True, text=True, cwd=str(tmp_path))
    assert r.returncode == 0, r.stderr
    assert r.stdout.split() == [os.path.join(package, "libplexa.so"), "(100,", "2)"]
