"""`cpack -G DEB` makes plexa_<version>_<arch>.deb: the command, the plugin and its host modules,
the examples and the guide, and the Python package for Debian's python3, with the packages of every
library they link declared. Unpacked into a throw-away root, its plexa renders the examples to the
build's bits and its Python package imports and renders from there."""

import os
import subprocess
import sys
import sysconfig

from conftest import BUILD_DIR, PLEXA_EXE, clean_env, needs_build, raw_render, source

# Debian's python3 (these tests run under it) finds packages in /usr/lib/python3.X/dist-packages.
MINOR = "%d.%d" % sys.version_info[:2]
PYTHON_SITE = "usr/lib/python%s/dist-packages" % MINOR

# What dpkg-shlibdeps must find from what the binaries link (Debian 12's package names), and what
# is declared by hand: the python3 the extension was built for and NumPy.
EXPECTED_DEPENDS = {
    "libc6", "libstdc++6", "libgcc-s1",
    "liblua5.4-0", "libsndfile1", "libsamplerate0",        # the command and the Python module
    "librtaudio6", "librtmidi6", "libasound2",              # the live module: playing, MIDI
    "libcairo2", "libpng16-16", "libfftw3-single3", "libfontconfig1",  # the pictures module
    "python3", "python3-numpy",
}

EXPECTED_FILES = [
    "usr/bin/plexa",
    "usr/lib/plexa/libplexa.so",
    "usr/lib/plexa/libplexa_live.so",
    "usr/lib/plexa/libplexa_pictures.so",
    "usr/share/plexa/examples/demo.lua",
    "usr/share/plexa/examples/samples/pluck.wav",
    "usr/share/doc/plexa/guide.md",
    "usr/include/plexa/abi/KRO_Host.h",      # the SDK for other hosts
    "usr/lib/libplexa_host.a",
    "usr/lib/pkgconfig/plexa.pc",
    "usr/lib/cmake/plexa/plexaConfig.cmake",
    "usr/share/plexa/examples/host/host.cpp",
    PYTHON_SITE + "/plexa/__init__.py",
    PYTHON_SITE + "/plexa/_plexa" + sysconfig.get_config_var("EXT_SUFFIX"),
    PYTHON_SITE + "/plexa/libplexa.so",
]


def package_names(depends):
    """The package names of a Depends field: 'libc6 (>= 2.35), python3 (<< 3.12)' -> {libc6, python3}."""
    names = set()
    for item in depends.split(","):
        for alternative in item.split("|"):
            names.add(alternative.split("(")[0].strip())
    return names


@needs_build
def test_the_debian_package_declares_what_it_needs_and_renders_from_an_unpacked_root(tmp_path):
    r = subprocess.run([os.environ.get("PLEXA_CPACK", "cpack"), "-G", "DEB", "--config",
                        os.path.join(BUILD_DIR, "CPackConfig.cmake"), "-B", str(tmp_path / "out")],
                       capture_output=True, text=True)
    assert r.returncode == 0, r.stdout + r.stderr
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True, check=True).stdout.strip()
    deb = tmp_path / "out" / ("plexa_%s_%s.deb" % (os.environ["PLEXA_VERSION"], arch))
    assert deb.exists(), sorted(os.listdir(tmp_path / "out"))

    def field(name):
        return subprocess.run(["dpkg-deb", "-f", str(deb), name], capture_output=True, text=True,
                              check=True).stdout.strip()

    assert field("Package") == "plexa"
    assert field("Version") == os.environ["PLEXA_VERSION"]
    depends = field("Depends")
    assert package_names(depends) == EXPECTED_DEPENDS, depends
    next_minor = "%d.%d" % (sys.version_info[0], sys.version_info[1] + 1)
    assert "python3 (>= %s)" % MINOR in depends and "python3 (<< %s)" % next_minor in depends, depends

    listing = subprocess.run(["dpkg-deb", "-c", str(deb)], capture_output=True, text=True, check=True).stdout
    files = {line.split()[-1].lstrip("./") for line in listing.splitlines()}
    for f in EXPECTED_FILES:
        assert f in files, f
    # Everything under /usr, nothing of the build or the tests.
    assert all(f.startswith("usr/") or f == "" for f in files), [f for f in files if not f.startswith("usr/")]
    assert not [f for f in files if "test" in os.path.basename(f)]

    root = tmp_path / "root"
    subprocess.run(["dpkg-deb", "-x", str(deb), str(root)], check=True)
    plexa = str(root / "usr/bin/plexa")
    examples = root / "usr/share/plexa/examples"
    # The examples render from the unpacked root to the build's bits (the samples beside them too).
    for example in ("demo.lua", "acid_line.lua"):
        installed = raw_render(plexa, str(examples / example), 11025, cwd=str(tmp_path))
        built = raw_render(PLEXA_EXE, source("examples", example), 11025, cwd=str(tmp_path))
        assert installed == built, example
    # The pictures module comes from the package (its libraries are declared above).
    picture = tmp_path / "lowpass.png"
    r = subprocess.run([plexa, "plot", "SyModuleFltBiquadRBJ", "--set", "freq=0.25", "-o", str(picture)],
                       capture_output=True, text=True, env=clean_env())
    assert r.returncode == 0, r.stderr
    assert picture.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"

    # Debian's python3 imports the package from there, with the plugin beside it, and renders B1.
    site = str(root / PYTHON_SITE)
    script = ("import sys, plexa; sys.path.insert(0, %r); import b1_sine;"
              "sys.stdout.buffer.write(plexa.render(b1_sine.patch(), frames=11025).tobytes());"
              "sys.stderr.write(plexa._plexa.plugin_path())" % source("bench"))
    r = subprocess.run(["/usr/bin/python3", "-c", script], capture_output=True, env=clean_env(PYTHONPATH=site),
                       cwd=str(tmp_path))
    assert r.returncode == 0, r.stderr.decode()
    assert r.stderr.decode().endswith(site + "/plexa/libplexa.so"), r.stderr.decode()
    assert r.stdout == raw_render(PLEXA_EXE, source("bench", "b1_sine.lua"), 11025)
