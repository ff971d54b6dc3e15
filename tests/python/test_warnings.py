"""Warnings the Python host tells on standard error: a float file whose peak lies beyond full
scale, which players clip, once with its peak in dBFS."""

import pytest

import plexa


def _constant(value):
    plexa.mixrate(48000)
    out = plexa.module("SyModuleOutFloatArray")
    plexa.input(out, "smp").setResetValue(value)
    return out


# 20 log10(1.318) = 2.40, 20 log10(5) = 13.98; full scale itself and integer files (which clip,
# and say so through their own checks) are no case for it.
@pytest.mark.parametrize("value,fmt,expected", [
    (1.318, None, "peaks at +2.4 dBFS (1.318), beyond full scale"),
    (5, "float", "peaks at +14.0 dBFS (5), beyond full scale"),
    (1, None, None),
    (5, "pcm24", None),
])
def test_a_float_file_beyond_full_scale_is_warned_of_once(tmp_path, capfd, value, fmt, expected):
    out = _constant(value)
    path = str(tmp_path / "w.wav")
    for _ in range(2):
        stats = plexa.render(out, frames=10, file=path, format=fmt)
        assert "float_file" not in stats
    err = capfd.readouterr().err
    if expected is None:
        assert "full scale" not in err, err
    else:
        assert err.count(path + " " + expected) == 1, err


_RATE = "the output module runs at 8000 Hz, the plugin's default, because no mix rate was set"


@pytest.mark.parametrize("how,warned", [("nothing", True), ("mixrate", False), ("setMixRate", False),
                                        ("sample_rate", False)])
def test_a_render_at_the_plugins_default_rate_is_warned_of_once_unless_someone_chose_it(capfd, how, warned):
    if how == "mixrate":
        plexa.mixrate(8000)
    out = plexa.module("SyModuleOutFloatArray")
    if how == "setMixRate":
        out.setMixRate(8000)
    plexa.input(out, "smp").setResetValue(0.5)
    for _ in range(2):
        plexa.render(out, frames=10, sample_rate=8000 if how == "sample_rate" else None)
    assert capfd.readouterr().err.count(_RATE) == (1 if warned else 0)
