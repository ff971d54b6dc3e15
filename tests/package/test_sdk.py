"""The SDK for other hosts: `cmake --install` puts the host interface's headers under
include/plexa, the object base a host links (libplexa_host.a), plexa.pc and the CMake package. The
small host of examples/host, copied from the installed examples and built against that prefix once
with pkg-config and once with CMake, loads the installed plugin, builds B1 through the classes'
published methods and writes the bits `plexa render bench/b1_sine.lua` writes."""

import os
import shutil
import subprocess

from conftest import BUILD_DIR, PLEXA_EXE, clean_env, needs_build, raw_render, source

CMAKE = os.environ.get("PLEXA_CMAKE", "cmake")
# Past the first chunk of 4 x 4096 frames, and not a whole number of them.
FRAMES = 40000


def run(args, **kw):
    r = subprocess.run(args, capture_output=True, text=True, timeout=300, **kw)
    assert r.returncode == 0, " ".join(args) + "\n" + r.stdout[-3000:] + r.stderr[-3000:]
    return r


@needs_build
def test_the_small_host_builds_against_the_installed_sdk_both_ways_and_renders_b1(tmp_path):
    prefix = tmp_path / "prefix"
    run([CMAKE, "--install", BUILD_DIR, "--prefix", str(prefix)])
    for f in ("include/plexa/abi/KRO_Host.h", "include/plexa/abi/KRO_Object.h", "include/plexa/abi/KRO_Helpers.h",
              "include/plexa/abi/ObjectFunctions.def", "include/plexa/script/ObjectFunctions.h",
              "lib/libplexa_host.a", "lib/pkgconfig/plexa.pc", "lib/cmake/plexa/plexaConfig.cmake",
              "share/plexa/examples/host/host.cpp"):
        assert (prefix / f).exists(), f
    example = prefix / "share/plexa/examples/host"
    env = clean_env(PKG_CONFIG_PATH=str(prefix / "lib/pkgconfig"))
    plugin = run(["pkg-config", "--variable=plugin", "plexa"], env=env).stdout.strip()
    assert os.path.realpath(plugin) == str(prefix / "lib/plexa/libplexa.so")

    # With pkg-config (the example's Makefile), warnings as errors.
    with_pkg_config = tmp_path / "pkg-config"
    shutil.copytree(example, with_pkg_config)
    run(["make", "CXXFLAGS=-O2 -Wall -Wextra -Werror"], cwd=str(with_pkg_config), env=env)
    # With CMake: find_package(plexa) from the prefix.
    with_cmake = tmp_path / "cmake"
    run([CMAKE, "-S", str(example), "-B", str(with_cmake), "-DCMAKE_PREFIX_PATH=" + str(prefix),
         "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror"], env=clean_env())
    run([CMAKE, "--build", str(with_cmake)], env=clean_env())

    expected = raw_render(PLEXA_EXE, source("bench", "b1_sine.lua"), FRAMES)
    for host in (with_pkg_config / "host", with_cmake / "host"):
        out = tmp_path / (host.parent.name + ".raw")
        r = run([str(host), str(out), str(FRAMES)], env=clean_env(), cwd=str(tmp_path))
        assert r.stdout == "", r.stdout
        assert out.read_bytes() == expected, host

    # A plugin that is not there is one clear line and a failure.
    r = subprocess.run([str(with_cmake / "host"), str(tmp_path / "x.raw"), "10", str(tmp_path / "none.so")],
                       capture_output=True, text=True, timeout=60)
    assert r.returncode == 1 and r.stderr.startswith("host: cannot load the plugin"), r.stderr
