"""Settings in units from Python: module keyword arguments, port attributes, ramps and envelopes
take "1000Hz", "250ms", "1/8", "-6dB", "C4" or a named value, through the same conversion as the
Lua host; a setting the module clamps is warned of once."""

import pytest

import plexa


def _value(module, port):
    return plexa.input(module, port).getResetValue()


def test_settings_in_units_become_the_ports_numbers():
    plexa.mixrate(48000)
    # By hand: the biquad's -3 dB table between 0.3 (802.1 Hz) and 0.4 (1032.4 Hz); an eighth
    # note at 120 beats per minute; C4; 10^(-6/20).
    f = plexa.module("SyModuleFltBiquadRBJ", freq="1000Hz", type="highpass")
    assert _value(f, "freq") == pytest.approx(0.3 + 0.1 * (1000 - 802.1) / (1032.4 - 802.1), abs=1e-6)
    assert _value(f, "type") == 1
    d = plexa.module("SyModuleDlySimple", millisec="1/8")
    assert _value(d, "millisec") == 250
    o = plexa.module("SyModuleOscSinePure", pitch="C4")
    o.volume = "-6dB"
    assert _value(o, "pitch") == pytest.approx(261.6256, abs=1e-3)
    assert _value(o, "volume") == pytest.approx(10 ** (-6 / 20), abs=1e-6)
    env = plexa.envelope(attack="10ms", decay="1/16", release="1.5s", peak="1000Hz", rest="300Hz")
    assert (env.attack, env.decay, env.release) == (0.01, 0.125, 1.5)
    # The peak through the target's table: between 0.3 (802.1 Hz) and 0.4 (1032.4 Hz).
    env.bind((f, "freq"))
    assert env._level(env.peak, "peak") == pytest.approx(0.3 + 0.1 * (1000 - 802.1) / (1032.4 - 802.1), abs=1e-6)


@pytest.mark.parametrize("port,setting,message", [
    ("freq", "3 parsecs", "unknown unit 'parsecs'"),
    ("freq", "2s", "takes no time"),
    ("freq", "5kHz", "is beyond what it reaches at a mix rate of 48000 Hz"),
    ("type", "hipass", "is none of its named values (lowpass, highpass"),
])
def test_a_setting_that_is_none_fails_clearly(port, setting, message):
    plexa.mixrate(48000)
    with pytest.raises(plexa.BadValueError, match="plexa.module: '%s' of the SyModuleFltBiquadRBJ" % port) as e:
        plexa.module("SyModuleFltBiquadRBJ", **{port: setting})
    assert message in str(e.value)


def test_a_ramp_takes_units_and_a_clamp_is_warned_of_once(capfd):
    plexa.mixrate(48000)
    f = plexa.module("SyModuleFltBiquadRBJ")
    plexa.ramp((f, "freq"), "1000Hz", "250ms")
    with pytest.raises(plexa.BadValueError, match="beyond what it reaches"):
        plexa.ramp((f, "freq"), "30kHz", 1)
    for _ in range(2):
        plexa.module("SyModuleDlySimple", millisec=1700)
    plexa.module("SyModuleOscSinePure", pitch=9000, volume=5)
    err = capfd.readouterr().err
    assert err.count("'millisec' = 1700 on the SyModuleDlySimple: the module clamps it to 1000") == 1
    assert "SyModuleOscSinePure" not in err
