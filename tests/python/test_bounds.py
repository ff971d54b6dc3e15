"""The ends of what a render takes, as in the Lua host: every way a length is decided (seconds,
frames, the events) held to a day unless forced; lengths and rates beyond any use named in the
error; bent ramps and beats exact at their extremes."""

import math

import numpy
import pytest

import plexa


def constant_patch(rate=48000):
    plexa.mixrate(rate)
    out = plexa.module("SyModuleOutFloatArray")
    plexa.input(out, "smp").setResetValue(0)
    out.reset()
    return out


DAY = "more than 24 hours; add force=True to render that much"


@pytest.mark.parametrize("ask,length", [
    ({"seconds": 1e6}, "1e+06 s: 8000000000 frames at 8000 Hz are 11 days 13.8 hours"),
    ({"frames": 8000000000}, "8000000000 frames: 8000000000 frames at 8000 Hz"),
    ({}, "1e+06 s (to the last event and the 2 s tail): 8000016000 frames at 8000 Hz are 11 days 13.8 hours"),
], ids=["seconds", "frames", "events"])
def test_every_length_is_held_to_a_day_unless_forced(tmp_path, ask, length):
    out = constant_patch(8000)
    if not ask:
        plexa.at(1e6, lambda: None)
    with pytest.raises(plexa.BadValueError) as e:
        plexa.render(out, file=str(tmp_path / "x.wav"), **ask)
    assert str(e.value).startswith("plexa.render: " + length) and str(e.value).endswith(DAY), str(e.value)
    assert list(tmp_path.iterdir()) == []
    # Forced, the length passes: what fails then is the folder that is not there.
    if not ask:
        plexa.at(1e6, lambda: None)
    with pytest.raises(Exception) as forced:
        plexa.render(out, file=str(tmp_path / "no" / "x.wav"), force=True, **ask)
    assert "cannot write" in str(forced.value)


@pytest.mark.parametrize("curve,halfway", [
    (1e-15, 0.5), (-1e-15, 0.5), (1e-17, 0.5), (1e-300, 0.5), (5e-324, 0.5), (1e-8, 0.5),
    (0.5, math.expm1(0.25) / math.expm1(0.5)), (-0.5, math.expm1(-0.25) / math.expm1(-0.5)),
])
def test_a_gently_bent_ramp_stays_on_its_curve(curve, halfway):
    out = constant_patch()
    plexa.controlperiod(1)
    plexa.ramp(plexa.input(out, "smp"), 1, 0.01, curve)  # 480 frames: halfway at frame 240
    got = plexa.render(out, frames=600)[:, 0]
    assert numpy.all(numpy.isfinite(got))
    assert got[240] == numpy.float32(halfway)


def test_beats_of_the_largest_integers_are_floats():
    assert plexa.beats(numpy.int64(2 ** 63 - 1)) == 4.611686018427388e18
    assert plexa.beats(2 ** 62) == 2.305843009213694e18
    assert plexa.beats(3) == 1.5


def test_a_rate_or_an_event_beyond_any_file_is_named(tmp_path):
    out = constant_patch()
    with pytest.raises(plexa.BadValueError, match=r"^plexa.render: rate must be a whole sample rate in Hz from 1 to "
                                                  r"2147483647, got 1e\+300$"):
        plexa.render(out, frames=1, file=str(tmp_path / "x.wav"), rate=1e300)
    for late in (1e300, 1e308):
        plexa.at(late, lambda: None)
        with pytest.raises(plexa.BadValueError, match=r"^plexa.render: \S+ s \(to the last event and the 2 s tail\) "
                                                      r"is far too long to render$"):
            plexa.render(out)
        plexa.clear()
        out = constant_patch()
    assert list(tmp_path.iterdir()) == []
