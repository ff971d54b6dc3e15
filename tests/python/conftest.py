"""What the Python host's tests share: the plexa command (the Lua host) to compare with, and a
check that every test leaves the host's and the plugin's object counts where they started."""

import os
import subprocess
import sys

import numpy
import pytest

SOURCE_DIR = os.environ.get("PLEXA_SOURCE_DIR") or os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PLEXA_EXE = os.environ.get("PLEXA_EXE") or os.path.join(SOURCE_DIR, "build", "plexa")
sys.path.insert(0, os.path.join(SOURCE_DIR, "bench"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "examples"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import plexa  # noqa: E402


@pytest.fixture(autouse=True)
def object_counts_back_to_start():
    plexa.clear()
    start = (plexa.live_objects(), plexa.plugin_objects())
    yield
    plexa.clear()
    assert (plexa.live_objects(), plexa.plugin_objects()) == start


def source(*parts):
    return os.path.join(SOURCE_DIR, *parts)


def lua_render(patch, *args, env=None):
    """The frames `plexa render PATCH -o - ARGS` writes, as a float32 array of shape (n, 2)."""
    run_env = dict(os.environ)
    run_env.update(env or {})
    r = subprocess.run([PLEXA_EXE, "render", patch, "-o", "-", *args], capture_output=True, env=run_env, check=False)
    assert r.returncode == 0, r.stderr.decode()
    return numpy.frombuffer(r.stdout, dtype=numpy.float32).reshape(-1, 2)


def lua_run(script_text, tmp_path, name="script.lua"):
    """Runs a Lua script with `plexa run`: (exit status, standard output, standard error)."""
    path = tmp_path / name
    path.write_text(script_text)
    r = subprocess.run([PLEXA_EXE, "run", str(path)], capture_output=True, text=True, check=False)
    return r.returncode, r.stdout, r.stderr


def same_bits(a, b):
    """Whether two float32 arrays hold the same bits (NaNs and signed zeros included)."""
    a = numpy.ascontiguousarray(a, dtype=numpy.float32)
    b = numpy.ascontiguousarray(b, dtype=numpy.float32)
    return a.shape == b.shape and numpy.array_equal(a.view(numpy.uint32), b.view(numpy.uint32))
