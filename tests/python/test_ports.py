"""Ports as attributes (module.freq = 0.05 sets the reset value, module.smp = source wires it,
module.inputs and module.outputs), plexa.choices from the plugin's class notes, and what a
notebook shows of an object."""

import numpy
import pytest

import plexa
from conftest import same_bits


def test_setting_a_port_attribute_is_setting_its_reset_value_or_wiring_it():
    plexa.seed(1)  # the ladder draws from the shared source: both patches start from one state
    plexa.mixrate(48000)
    saw = plexa.module("SyModuleOscSawDSFBLIT", pitch=110, volume=0.5)
    ladder = plexa.module("SyModuleFltMoog1")
    ladder.freq = 0.05
    ladder.q = numpy.float32(0.5)
    ladder.smp = saw
    out = plexa.module("SyModuleOutFloatArray")
    out.smp = ladder.outputs.smp  # an output port wires too
    out.reset()
    by_attributes = plexa.render(out, frames=3000)
    plexa.clear()
    plexa.seed(1)
    plexa.mixrate(48000)
    saw = plexa.module("SyModuleOscSawDSFBLIT", pitch=110, volume=0.5)
    ladder = plexa.module("SyModuleFltMoog1", freq=0.05, q=0.5, smp=saw)
    out = plexa.module("SyModuleOutFloatArray", smp=ladder)
    out.reset()
    assert same_bits(by_attributes, plexa.render(out, frames=3000))

    assert ladder.freq == plexa.input(ladder, "freq") and ladder.freq.getResetValue() == numpy.float32(0.05)
    assert ladder.inputs.names() == ["smp", "type", "freq", "q"] and len(ladder.outputs) == 1
    assert list(ladder.inputs)[2] == ladder.inputs[2] == ladder.inputs["freq"]
    assert "freq" in ladder.inputs and "freq" in dir(ladder) and "inputs" in dir(ladder)
    ladder.inputs.q = 0.25
    assert ladder.q.getResetValue() == 0.25
    assert repr(ladder) == "<SyModuleFltMoog1 inputs smp<-SyModuleOscSawDSFBLIT, type=0, freq=0.05, q=0.25; " \
                           "outputs smp>"


@pytest.mark.parametrize("action,error,message", [
    (lambda m: setattr(m, "fre", 1), plexa.ArgumentError,
     "cannot set the string \"fre\" on a SyModuleFltMoog1: objects are changed through their methods"),
    (lambda m: m.fre, plexa.UnknownNameError, "SyModuleFltMoog1 has no method 'fre'; did you mean 'freq'?"),
    (lambda m: setattr(m, "freq", "loud"), plexa.BadValueError,
     "SyModuleFltMoog1.freq: 'freq' of the SyModuleFltMoog1: \"loud\" is no number with a unit"),
    (lambda m: setattr(m, "freq", [1]), plexa.ArgumentError,
     "SyModuleFltMoog1.freq: the input 'freq' of the SyModuleFltMoog1 takes a number (its reset value) or a module "
     "or output to wire in, got"),
    (lambda m: setattr(m, "smp", plexa.new("SyModuleOscSinePure")), plexa.BadValueError,
     "SyModuleFltMoog1.smp refused: the SyModuleOscSinePure has no ports yet: call its init() before wiring it"),
    (lambda m: m.inputs.nope, plexa.BadValueError, "SyModuleFltMoog1.inputs: the SyModuleFltMoog1 has no input 'nope' "
                                                   "(its inputs: 0 'smp', 1 'type', 2 'freq', 3 'q')"),
    (lambda m: setattr(m.outputs, "smp", 1), plexa.ArgumentError, "an output is wired into an input, not set"),
])
def test_port_attributes_fail_clearly(action, error, message):
    ladder = plexa.module("SyModuleFltMoog1")
    with pytest.raises(error) as e:
        action(ladder)
    assert message in str(e.value)


def test_an_output_only_name_is_refused_as_a_target():
    osc = plexa.module("SyModuleOscSinePure")
    name = osc.outputs.names()[0]
    assert name not in osc.inputs
    with pytest.raises(plexa.ArgumentError, match="is an output: wire it into an input instead"):
        setattr(osc, name, 1)


def test_choices_name_the_values_of_choosing_inputs():
    # From the plugin's notes, as the Lua host's plexa.choices.
    assert plexa.choices.SyModuleFltBiquadRBJ.type.highpass == 1
    assert plexa.choices.SyModuleFltBiquadRBJ["type"]["lowpass"] == 0
    assert dict((k, plexa.choices.SyModuleFltMoog1.type[k]) for k in plexa.choices.SyModuleFltMoog1.type) == \
        {"lowpass": 0, "highpass": 1, "lowminushigh": 2}
    with pytest.raises(plexa.UnknownNameError, match=r"plexa.choices.SyModuleFltBiquadRBJ.type has no 'hipass' "
                                                     r"\(it has: bandpass, highpass, "):
        plexa.choices.SyModuleFltBiquadRBJ.type.hipass
    with pytest.raises(plexa.UnknownNameError, match="plexa.choices has no 'SyModuleOscSinePure'"):
        plexa.choices.SyModuleOscSinePure


def test_a_notebook_shows_the_object_and_its_class_page():
    ladder = plexa.module("SyModuleFltMoog1")
    page = ladder._repr_html_()
    assert page.startswith("<details><summary><code>&lt;SyModuleFltMoog1 inputs smp=0")
    assert "is a: SyModuleFltMoog1 &gt; SyModule" in page
    assert repr(ladder.outputs.smp) == "<SyOutput 'smp' of a SyModuleFltMoog1>"
    assert repr(ladder.freq) == "<SyInput 'freq' of a SyModuleFltMoog1, reset 1, 0 wires>"
    plexa.delete(ladder)
    assert ladder._repr_html_() == "<pre>&lt;SyModuleFltMoog1 (deleted)&gt;</pre>"
