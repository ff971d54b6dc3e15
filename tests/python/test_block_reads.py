"""A block-mode render warns, once per render, of each input that hears one value per block of a
source that changes within the block, with the Lua host's words: a BE input, or one the class's
block compute reads once per block whatever its mode, wired from anything but a block-rate output
or a memoryless chain of unchanging inputs."""

import pytest

import plexa

ACID_TRIGGER = ("plexa: warning: the input 'trigger' of the SyModuleFlt303, wired from the output 'smp' of a "
                "SyModuleOscPulsePure that changes within a block, is read once per block: set its mode to SE "
                "for every frame (setMode(0))\n")


def _acid(case):
    # examples/acid_filters_patch.lua: a saw through the 303 (its envelope restarted by a 5 Hz
    # pulse), a ladder low-pass and a biquad high-pass.
    plexa.mixrate(44100)
    saw = plexa.module("SyModuleOscSawPure", pitch=55, volume=0.8)
    gate = plexa.module("SyModuleOscPulsePure", pitch=5)
    if case == "block-rate gate":
        gate.getOutputById(0).setMode(1)
    acid = plexa.module("SyModuleFlt303", smp=saw, trigger=gate, freq=0.35, q=0.8, envmod=1.2, envdecay=0.15)
    if case == "trigger SE":
        plexa.input(acid, "trigger").setMode(0)
    ladder = plexa.module("SyModuleFltMoog1", smp=acid, freq=0.7, q=0.2)
    highpass = plexa.module("SyModuleFltBiquadRBJ", smp=ladder, type="highpass", freq=40 / (44100 / 4), q=0.5)
    out = plexa.module("SyModuleOutFloatArray", smp=highpass)
    out.setLevel(0.7)
    return out


@pytest.mark.parametrize("case,block,said", [
    ("as written", True, ACID_TRIGGER),
    ("as written", False, None),
    ("trigger SE", True, None),
    ("block-rate gate", True, None),
])
def test_the_acid_filter_patch_in_blocks_is_told_of_its_trigger_once_per_render(case, block, said, capfd):
    out = _acid(case)
    for _ in range(2):
        plexa.render(out, seconds=0.1, block=block)
    err = capfd.readouterr().err
    if said is None:
        assert "is read once per block" not in err, err
    else:
        assert err.count(said) == 2, err
        assert err.count("is read once per block") == 2, err


def _sine_pitch(source, se=False):
    plexa.mixrate(48000)
    sine = plexa.module("SyModuleOscSinePure", pitch=source, volume=0.3)
    sine.setName("lead")
    if se:
        plexa.input(sine, "pitch").setMode(0)
    return plexa.module("SyModuleOutFloatArray", smp=sine)


def test_an_input_the_block_compute_reads_once_is_named_whatever_its_mode(capfd):
    lfo = plexa.module("SyModuleOscSinePure", pitch=3, volume=50)
    plexa.render(_sine_pitch(lfo, se=True), seconds=0.1, block=True)
    err = capfd.readouterr().err
    assert err.count("the input 'pitch' of the SyModuleOscSinePure 'lead', wired from the output 'smp' of a "
                     "SyModuleOscSinePure that changes within a block, is read once per block: the "
                     "SyModuleOscSinePure's block compute reads it so whatever its mode: set its mode to SE and "
                     "the module's setEnableForceSampleExactMode(1) for every frame\n") == 1, err


@pytest.mark.parametrize("first,warned", [("constant", False), ("lfo", True)])
def test_a_chain_of_memoryless_modules_longer_than_pythons_call_stack_is_walked(first, warned, capfd):
    # 1500 amplifiers in a row: a constant through them holds still, an LFO through them does not.
    plexa.mixrate(48000)
    if first == "constant":
        source = plexa.module("SyModuleVCA", smp=1, gain=220)
    else:
        source = plexa.module("SyModuleOscSinePure", pitch=3, volume=50)
    for _ in range(1500):
        source = plexa.module("SyModuleVCA", smp=source, gain=1)
    plexa.render(_sine_pitch(source), seconds=0.01, block=True)
    err = capfd.readouterr().err
    assert err.count("is read once per block") == (1 if warned else 0), err
