"""The same patches with events built in Lua and in Python render the same bits: the acid line
(an instrument with a trigger and an envelope as gates, ramps, an event that starts a ramp) and
the arpeggio (two voices, a score in beats, an exponential ramp, a repeating event)."""

import pytest

import acid_line
import arpeggio
import plexa
from conftest import lua_render, same_bits, source

# The default length, by hand: the last scheduled time plus the 2 s tail, in frames. The acid
# line's last note starts at step 63 and lasts half a step (a step is 60 / 128 / 4 s):
# (63.5 * 0.1171875 + 2) * 44100 = 416366.0; the arpeggio's cutoff ramp ends last, at 8 beats:
# (8 * 60 / 132 + 2) * 48000 = 270545.45.
EXAMPLES = [("acid_line", acid_line.patch, 416366), ("arpeggio", arpeggio.patch, 270545)]


@pytest.mark.parametrize("name,patch,frames", EXAMPLES, ids=[e[0] for e in EXAMPLES])
@pytest.mark.parametrize("block", [False, True], ids=["per-sample", "block"])
def test_an_example_with_events_renders_the_bits_of_the_lua_host(name, patch, frames, block):
    # No length given: both hosts render to the last event plus the tail.
    expected = lua_render(source("examples", name + ".lua"), *(["--block"] if block else []))
    plexa.restart()
    got = plexa.render(patch(), block=block)
    assert got.shape == expected.shape == (frames, 2)
    assert same_bits(got, expected)
