"""What the package tests share: where the build is, and the plexa command's raw render of a
patch, the reference every delivered form must match to the bit."""

import os
import subprocess

import pytest

BUILD_DIR = os.environ.get("PLEXA_BUILD_DIR")
SOURCE_DIR = os.environ.get("PLEXA_SOURCE_DIR", os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
PLEXA_EXE = os.environ.get("PLEXA_EXE")

needs_build = pytest.mark.skipif(BUILD_DIR is None, reason="needs the build folder (run through ctest)")


def clean_env(**extra):
    """The environment without anything that points a host at the build's plugin or package."""
    env = {k: v for k, v in os.environ.items() if k not in ("PLEXA_PLUGIN", "PYTHONPATH")}
    env.update(extra)
    return env


def raw_render(plexa, patch, frames, env=None, cwd=None):
    """The raw float32 frames `plexa render` writes to standard output."""
    r = subprocess.run([plexa, "render", patch, "--frames", str(frames), "-o", "-"], capture_output=True,
                       env=env or clean_env(), cwd=cwd)
    assert r.returncode == 0, r.stderr.decode()
    assert len(r.stdout) == frames * 2 * 4
    return r.stdout


def source(*parts):
    return os.path.join(SOURCE_DIR, *parts)
