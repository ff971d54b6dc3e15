"""An instrument starts its voices' band-limited saws half a cycle in, where the settled wave
passes 0, as the Lua host's instruments do; a saw on its own keeps the plugin's start, about half
its span low. Expected figures from the saw's rules computed in double precision: at 44100 Hz,
pitch 441 (100 samples a cycle), volume 0.5, the first four cycles average -0.3125 from the cycle
start and stay within 0.0001 of the settled wave from half a cycle in."""

import numpy
import pytest

import plexa


def _left(source, block):
    out = plexa.module("SyModuleOutFloatArray", smp=source)
    return plexa.render(out, frames=44100, block=block)[:, 0]


@pytest.mark.parametrize("block", [False, True], ids=["per-sample", "block"])
def test_an_instrument_starts_its_saws_settled(block):
    plexa.mixrate(44100)
    alone = plexa.module("SyModuleOscSawDSFBLIT", pitch=441, volume=0.5)
    voice = plexa.module("SyModuleOscSawDSFBLIT", pitch=441, volume=0.5)
    plexa.instrument(1, lambda i: {"output": voice})
    settled_cycle = None
    for source, mean in ((alone, -0.3125), (voice, 0.0)):
        a = _left(source, block)
        assert a[:400].mean() == pytest.approx(mean, abs=0.001)
        settled_cycle = numpy.tile(a[44000:44100], 4)
        if source is voice:
            assert numpy.abs(a[:400] - settled_cycle).max() < 0.001
    assert plexa.input(voice, "phase").getOffset() == 0.5 and plexa.input(alone, "phase").getOffset() == 0
