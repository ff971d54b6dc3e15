"""Channels follow the signal through the Python host's patch helpers, as through the Lua host's:
a sine panned hard left stays on the left through the mixer and the amplifier (stereo from init);
a first-release class keeps one channel on the plugin's own connect, and the fold is warned of once
per render."""

import numpy
import pytest

import plexa


def _hard_left(raw):
    plexa.mixrate(48000)
    sine = plexa.module("SyModuleOscSinePure", pitch=440, volume=0.5)
    pan = plexa.module("SyModulePan", smp=sine, pan=-1)
    if raw:
        mix = plexa.module("SyModuleMix4")
        plexa.input(mix, "smp1").connect(pan, 0)
        vca = plexa.module("SyModuleVCA")
        plexa.input(vca, "smp").connect(mix, 0)
    else:
        mix = plexa.module("SyModuleMix4", smp1=pan)
        vca = plexa.module("SyModuleVCA", smp=mix)
    return plexa.module("SyModuleOutFloatArray", smp=vca)


@pytest.mark.parametrize("block", [False, True], ids=["per-sample", "block"])
@pytest.mark.parametrize("raw", [False, True], ids=["helpers", "plugin's own connect"])
def test_a_hard_left_pan_through_the_mixer_and_the_vca_keeps_the_right_silent(block, raw, capfd):
    # The mixer and the amplifier are stereo from init: the plugin's own connect keeps both sides too.
    a = plexa.render(_hard_left(raw=raw), seconds=0.25, block=block)
    assert numpy.abs(a[:, 0]).max() == pytest.approx(0.5, abs=1e-6)
    assert numpy.all(a[:, 1] == 0)
    assert "warning" not in capfd.readouterr().err


@pytest.mark.parametrize("block,fold,right", [(False, "keeps only the left channel", 0.5),
                                              (True, "hears only the mean of its two channels", 0.25)],
                         ids=["per-sample", "block"])
def test_a_stereo_output_folded_by_the_plugins_own_connect_is_warned_of_once_per_render(block, fold, right, capfd):
    # A class of the first release keeps its one-channel input: the hard clipper folds the pan.
    plexa.mixrate(48000)
    sine = plexa.module("SyModuleOscSinePure", pitch=440, volume=0.5)
    pan = plexa.module("SyModulePan", smp=sine, pan=-1)
    clip = plexa.module("SyModuleWSHardClip")
    plexa.input(clip, "smp").connect(pan, 0)
    out = plexa.module("SyModuleOutFloatArray", smp=clip)
    for _ in range(2):
        a = plexa.render(out, seconds=0.25, block=block)
        assert numpy.abs(a[:, 1]).max() == pytest.approx(right, abs=1e-6)
    err = capfd.readouterr().err
    line = ("the SyModuleWSHardClip's input 'smp' is wired from the stereo output 'smp' of a SyModulePan and %s; "
            "give the input 2 channels" % fold)
    assert err.count(line) == 2, err
    assert err.count("plexa: warning:") == 2, err


def test_channels_follow_the_signal_down_a_chain_built_from_its_end():
    sine = plexa.module("SyModuleOscSinePure")
    pan = plexa.module("SyModulePan", smp=sine)
    flt = plexa.module("SyModuleFltBiquadRBJ")
    dly = plexa.module("SyModuleDlySimple")
    ws = plexa.module("SyModuleWSTanh")
    plexa.chain(dly, ws)
    plexa.chain(flt, dly)
    plexa.connect(pan, 0, flt, "smp")
    assert [plexa.output(m, 0).getNumChannels() for m in (flt, dly, ws)] == [2, 2, 2]
    ring = plexa.module("SyModuleWSRingModulator", smp=pan, smp2=sine)
    assert (plexa.input(ring, "smp2").getNumChannels(), plexa.output(ring, 0).getNumChannels()) == (2, 2)
    comp = plexa.module("SyModuleDRCCompressor", smp=sine, smpctl=pan)
    assert (plexa.input(comp, "smpctl").getNumChannels(), plexa.output(comp, "smp").getNumChannels()) == (2, 1)
    lfo = plexa.module("SyModuleOscSinePure", pitch=pan)
    assert (plexa.input(lfo, "pitch").getNumChannels(), plexa.output(lfo, 0).getNumChannels()) == (2, 1)
    inst = plexa.instrument(2, lambda i: {"output": plexa.module("SyModulePan", smp=sine)})
    rev = plexa.module("SyModuleRevFreeverb")
    inst.into(rev)
    assert (plexa.input(rev, "smp").getNumChannels(), plexa.output(rev, 0).getNumChannels()) == (2, 2)


def test_a_port_set_as_an_attribute_follows_the_signal_too():
    plexa.mixrate(48000)
    sine = plexa.module("SyModuleOscSinePure", pitch=440, volume=0.5)
    pan = plexa.module("SyModulePan", smp=sine, pan=-1)
    flt = plexa.module("SyModuleFltBiquadRBJ", freq=0.9)
    flt.smp = pan
    out = plexa.module("SyModuleOutFloatArray", smp=flt)
    assert plexa.output(flt, 0).getNumChannels() == 2
    a = plexa.render(out, seconds=0.1)
    assert numpy.abs(a[:, 0]).max() > 0.3 and numpy.all(a[:, 1] == 0)
