"""plexa.seed: the shared random source and the render tick set in microseconds instead of loading
the plugin again, so that renders of a patch that draws from the source repeat, in Python and in
Lua alike, and seed(1) gives the bits of a freshly loaded plugin."""

import os
import subprocess
import sys

import pytest

import plexa
from conftest import lua_render, same_bits

NOISE_LUA = """plexa.seed(%s)
plexa.mixrate(48000)
local noise = plexa.new("SyModuleOscNoise1")
noise:init()
noise:reset()
local ladder = plexa.module("SyModuleFltMoog1", {freq = 0.05, q = 0.7})
plexa.connect(noise, 0, ladder, "smp")
local out = plexa.module("SyModuleOutFloatArray")
plexa.connect(ladder, 0, out, "smp")
out:reset()
return out
"""


def noise_patch():
    """Noise through the ladder, whose jitter draws from the same source."""
    plexa.mixrate(48000)
    noise = plexa.new("SyModuleOscNoise1")
    noise.init()  # draws its start from the shared source
    noise.reset()
    ladder = plexa.module("SyModuleFltMoog1", freq=0.05, q=0.7)
    plexa.connect(noise, 0, ladder, "smp")
    out = plexa.module("SyModuleOutFloatArray")
    plexa.connect(ladder, 0, out, "smp")
    out.reset()
    return out


def seeded_render(n, frames=5000):
    plexa.clear()
    plexa.seed(n)
    return plexa.render(noise_patch(), frames=frames)


def test_two_renders_after_the_same_seed_are_equal_and_other_seeds_differ():
    first = seeded_render(7)
    again = seeded_render(7)
    other = seeded_render(8)
    assert same_bits(first, again)
    assert not same_bits(first, other)
    # Without a seed the source goes on where the last render left it.
    plexa.clear()
    assert not same_bits(plexa.render(noise_patch(), frames=5000), first)


def test_seed_1_is_a_freshly_loaded_plugin():
    plexa.restart()
    assert plexa.get_state() == (1, 1)
    fresh = plexa.render(noise_patch(), frames=5000)
    assert plexa.get_state() != (1, 1)
    assert same_bits(seeded_render(1), fresh)
    assert same_bits(seeded_render(1), lua_render_text(NOISE_LUA % "1", frames=5000))
    plexa.clear()


def lua_render_text(text, frames):
    import tempfile

    folder = tempfile.mkdtemp()
    path = os.path.join(folder, "noise.lua")
    with open(path, "w") as f:
        f.write(text)
    return lua_render(path, "--frames", str(frames))


def test_lua_and_python_seeds_give_the_same_bits(tmp_path):
    lua = lua_render_text(NOISE_LUA % "7", frames=5000)
    assert same_bits(seeded_render(7), lua)
    # The largest state too, whose bits are negative as a 32-bit number.
    assert same_bits(seeded_render(2 ** 32 - 1), lua_render_text(NOISE_LUA % "4294967295", frames=5000))
    script = tmp_path / "twice.lua"
    script.write_text("local function once()\n" + "\n".join("  " + l for l in NOISE_LUA.replace(
        "return out", "return plexa.render(out, {file = 'null', frames = 5000})").replace("%s", "7").splitlines()) +
        "\nend\nlocal a, b = once(), once()\nprint(a.rms[1] == b.rms[1] and a.peak[1] == b.peak[1], a.rms[1] > 0)\n")
    from conftest import PLEXA_EXE

    r = subprocess.run([PLEXA_EXE, "run", str(script)], capture_output=True, text=True)
    assert r.returncode == 0 and r.stdout == "true\ttrue\n", r.stderr


@pytest.mark.parametrize("value", [-1, 2 ** 32, 1.5, "7", True, float("nan"), float("inf"), None])
def test_seed_takes_a_whole_32_bit_state(value):
    with pytest.raises(plexa.BadValueError, match="plexa.seed: expected a whole number from 0 to 4294967295, got "):
        plexa.seed(value)


def test_a_fresh_process_starts_at_the_state_seed_1_sets():
    r = subprocess.run([sys.executable, "-c", "import plexa; print(plexa.get_state())"], capture_output=True,
                       text=True, env=dict(os.environ))
    assert r.returncode == 0 and r.stdout == "(1, 1)\n", r.stderr
