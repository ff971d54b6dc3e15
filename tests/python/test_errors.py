"""Errors from Python: wrong types, deleted objects, unknown classes, methods and constants raise
with the Lua host's messages (the plexa command, run on the same mistakes, is the reference), as
the matching Python exception kinds."""

import re

import pytest

import plexa
from conftest import lua_run

LUA_SETUP = """
local function setup()
  local out = plexa.new('SyModuleOutFloatArray'); out:init()
  local smp = out:getInputById(0)
  local src = plexa.new('SyModuleOscSinePure'); src:init()
  local bare = plexa.new('SyModuleOscSinePure')
  local fa = plexa.floatarray(4)
  return out, smp, src, bare, fa
end
"""


def setup():
    out = plexa.new("SyModuleOutFloatArray")
    out.init()
    smp = out.getInputById(0)
    src = plexa.new("SyModuleOscSinePure")
    src.init()
    bare = plexa.new("SyModuleOscSinePure")
    fa = plexa.floatarray(4)
    return out, smp, src, bare, fa


def delete_then(obj, then):
    plexa.delete(obj)
    return then()


def disconnected_wire(smp, src):
    w = smp.connect(src, 0)
    smp.disconnect(w)
    return w


def held_then_deleted(smp, src):
    wire = smp.connect(src, 0)
    other = plexa.new("SyModuleOscSinePure")
    wire.setUiObject(other)
    plexa.delete(other)


def set_attr(obj, name, value):
    setattr(obj, name, value)


def set_item(obj, index, value):
    obj[index] = value


# name, the Lua body (after `local out, smp, src, bare, fa = setup()`), the same in Python, the
# exception kind, and the words that differ between the hosts' own values.
CASES = [
    ("UnknownMethod", "smp:conect(src, 0)", lambda out, smp, src, bare, fa: smp.conect(src, 0),
     plexa.UnknownNameError, {}),
    ("UnknownMethodFarFromAny", "smp:frobnicate()", lambda out, smp, src, bare, fa: smp.frobnicate(),
     plexa.UnknownNameError, {}),
    ("UnknownClass", "plexa.new('SyModuleOutFloatAray')", lambda *o: plexa.new("SyModuleOutFloatAray"),
     plexa.UnknownClassError, {}),
    ("UnknownClassInIsa", "plexa.isa(out, 'SyModul')", lambda out, *o: plexa.isa(out, "SyModul"),
     plexa.UnknownClassError, {}),
    ("UnknownConstant", "local x = plexa.const.SYINPUT_CLAMP_TAHN", lambda *o: plexa.const.SYINPUT_CLAMP_TAHN,
     plexa.UnknownNameError, {}),
    ("TooFewArguments", "smp:connect(src)", lambda out, smp, src, bare, fa: smp.connect(src), plexa.ArgumentError, {}),
    ("TooManyArguments", "out:getLevel(1)", lambda out, *o: out.getLevel(1), plexa.ArgumentError, {}),
    ("FractionForAnInt", "smp:setNumChannels(1.5)", lambda out, smp, *o: smp.setNumChannels(1.5),
     plexa.ArgumentError, {}),
    ("IntBeyond32Bits", "smp:setNumChannels(2147483648)", lambda out, smp, *o: smp.setNumChannels(2147483648),
     plexa.ArgumentError, {}),
    ("IntBelow32Bits", "smp:setNumChannels(-2147483649)", lambda out, smp, *o: smp.setNumChannels(-2147483649),
     plexa.ArgumentError, {}),
    ("StringForAFloat", "smp:setLevel('loud')", lambda out, smp, *o: smp.setLevel("loud"), plexa.ArgumentError, {}),
    ("ObjectForAFloat", "smp:setLevel(src)", lambda out, smp, src, *o: smp.setLevel(src), plexa.ArgumentError, {}),
    ("NumberForAnObject", "smp:connect(3, 0)", lambda out, smp, *o: smp.connect(3, 0), plexa.ArgumentError,
     {"(or nil)": "(or None)"}),
    ("NumberForAString", "out:getInputByName(3)", lambda out, *o: out.getInputByName(3), plexa.ArgumentError,
     {"a Lua string": "a Python string"}),
    ("ObjectForAString", "out:getInputByName(fa)", lambda out, smp, src, bare, fa: out.getInputByName(fa),
     plexa.ArgumentError, {}),
    ("WireDeletedByDisconnect", "local w = smp:connect(src, 0); smp:disconnect(w); w:getLevel()",
     lambda out, smp, src, bare, fa: disconnected_wire(smp, src).getLevel(), plexa.DeletedError, {}),
    ("PortOfADeletedModule", "local v = src:getInputById(0); plexa.delete(src); v:getResetValue()",
     lambda out, smp, src, bare, fa: delete_then(src, lambda v=src.getInputById(0): v.getResetValue()),
     plexa.DeletedError, {}),
    ("DeletedObjectAsArgument", "plexa.delete(src); smp:connect(src, 0)",
     lambda out, smp, src, bare, fa: delete_then(src, lambda: smp.connect(src, 0)), plexa.DeletedError, {}),
    ("CallOnADeletedObject", "plexa.delete(src); src:init()",
     lambda out, smp, src, bare, fa: delete_then(src, lambda: src.init()), plexa.DeletedError, {}),
    ("DeletingAPort", "plexa.delete(smp)", lambda out, smp, *o: plexa.delete(smp), plexa.BadValueError, {}),
    ("DeletingTwice", "plexa.delete(src); plexa.delete(src)",
     lambda out, smp, src, bare, fa: delete_then(src, lambda: plexa.delete(src)), plexa.DeletedError, {}),
    ("NoSuchInputByName", "plexa.input(src, 'freq')", lambda out, smp, src, *o: plexa.input(src, "freq"),
     plexa.BadValueError, {}),
    ("NoPortsBeforeInit", "plexa.output(bare, 0)", lambda out, smp, src, bare, fa: plexa.output(bare, 0),
     plexa.BadValueError, {}),
    ("FloatArrayIndexOutOfRange", "local x = fa[4]", lambda out, smp, src, bare, fa: fa[4], plexa.RangeError, {}),
    ("FloatArrayNegativeIndex", "fa[-1] = 0", lambda out, smp, src, bare, fa: set_item(fa, -1, 0),
     plexa.RangeError, {}),
    ("FloatArrayFractionIndex", "local x = fa[0.5]", lambda out, smp, src, bare, fa: fa[0.5], plexa.ArgumentError,
     {}),
    ("FloatArrayStoresNumbersOnly", "fa[0] = 'x'", lambda out, smp, src, bare, fa: set_item(fa, 0, "x"),
     plexa.ArgumentError, {}),
    ("DeletedFloatArray", "plexa.delete(fa); local x = fa[0]",
     lambda out, smp, src, bare, fa: delete_then(fa, lambda: fa[0]), plexa.DeletedError, {}),
    ("BadFloatArraySize", "plexa.floatarray(-1)", lambda *o: plexa.floatarray(-1), plexa.BadValueError, {}),
    ("AssigningAField", "out.level = 3", lambda out, *o: set_attr(out, "level", 3), plexa.ArgumentError, {}),
    ("DeletingAModuleThePluginKeeps",
     "local w = smp:connect(src, 0); local o = plexa.new('SyModuleOscSinePure'); w:setUiObject(o); plexa.delete(o)",
     lambda out, smp, src, bare, fa: held_then_deleted(smp, src), plexa.BadValueError, {}),
    ("APortToAMethodThatKeeps", "local w = smp:connect(src, 0); w:setUiObject(smp)",
     lambda out, smp, src, bare, fa: smp.connect(src, 0).setUiObject(smp), plexa.ArgumentError, {}),
    ("BadNoteName", "plexa.hz('H2')", lambda *o: plexa.hz("H2"), plexa.BadValueError, {}),
    ("ModuleWithAnUnknownPort", "plexa.module('SyModuleOscSinePure', {freq = 3})",
     lambda *o: plexa.module("SyModuleOscSinePure", freq=3), plexa.BadValueError, {}),
    ("EventAtANegativeTime", "plexa.at(-1, print)", lambda *o: plexa.at(-1, print), plexa.BadValueError, {}),
    ("RampToANonNumber", "plexa.ramp(smp, 'up', 1)", lambda out, smp, *o: plexa.ramp(smp, "up", 1),
     plexa.BadValueError, {}),
    ("TempoOfZero", "plexa.tempo(0)", lambda *o: plexa.tempo(0), plexa.BadValueError, {}),
    ("MixRateNotANumber", "plexa.mixrate('fast')", lambda *o: plexa.mixrate("fast"), plexa.ArgumentError, {}),
]


@pytest.fixture(scope="module")
def lua_messages(tmp_path_factory):
    """Each case's message from the Lua host, without the script position in front."""
    lines = [LUA_SETUP, "local cases = {"]
    for name, body, *_ in CASES:
        lines.append("  {%r, function() local out, smp, src, bare, fa = setup(); %s end}," % (name, body))
    lines.append("}")
    lines.append("for _, c in ipairs(cases) do local ok, err = pcall(c[2]); "
                 "print(c[1] .. '\\t' .. (ok and 'no error' or tostring(err))) end")
    status, out, err = lua_run("\n".join(lines), tmp_path_factory.mktemp("lua"))
    assert status == 0, err
    messages = {}
    for line in out.splitlines():
        name, _, message = line.partition("\t")
        messages[name] = re.sub(r"^[^:]*script\.lua:\d+: ", "", message)
    return messages


@pytest.mark.parametrize("name,body,python,kind,words", CASES, ids=[c[0] for c in CASES])
def test_an_error_reads_as_in_the_lua_host(lua_messages, name, body, python, kind, words):
    expected = lua_messages[name]
    assert expected != "no error"
    for lua_word, python_word in words.items():
        assert lua_word in expected
        expected = expected.replace(lua_word, python_word)
    with pytest.raises(kind) as e:
        python(*setup())
    assert str(e.value) == expected
    assert isinstance(e.value, plexa.Error)


def test_the_exception_kinds_are_the_built_in_ones_python_code_expects():
    out, smp, src, bare, fa = setup()
    assert not hasattr(smp, "conect")  # AttributeError
    with pytest.raises(TypeError):
        smp.setLevel("x")
    with pytest.raises(IndexError):
        fa[4]
    with pytest.raises(LookupError):
        plexa.new("NoSuchClass")
    plexa.delete(src)
    with pytest.raises(ReferenceError):
        src.init()


def test_python_values_are_described_in_python_words():
    out, smp, *_ = setup()
    for value, words in [(None, "None"), (True, None), ([1], "a list"), ({"a": 1}, "a dict"), (b"x", "a bytes"),
                         (2.5, None)]:
        if words is None:
            smp.setLevel(value)  # booleans and numbers are numbers
            continue
        with pytest.raises(plexa.ArgumentError, match="got " + re.escape(words) + "$"):
            smp.setLevel(value)


def test_numbers_of_every_kind_pass_by_the_type_codes():
    import numpy

    out, smp, *_ = setup()
    smp.setNumChannels(numpy.int64(2))
    assert smp.getNumChannels() == 2
    smp.setNumChannels(1.0)  # an integral float is an int
    assert smp.getNumChannels() == 1
    smp.setNumChannels(True)
    assert smp.getNumChannels() == 1
    smp.setLevel(numpy.float32(0.25))
    assert smp.getLevel() == 0.25
    smp.setLevel(1 << 70)  # any int is a number; rounded to a 32-bit float
    assert smp.getLevel() == float(numpy.float32(2.0 ** 70))
    smp.setLevel(0.1)
    assert smp.getLevel() == float(numpy.float32(0.1))
    with pytest.raises(plexa.ArgumentError):
        smp.setNumChannels(numpy.float64(1.5))
    with pytest.raises(plexa.ArgumentError):
        smp.setNumChannels(numpy.array([1, 2]))


def test_a_method_called_on_an_object_of_another_class_is_refused():
    out, smp, src, *_ = setup()
    with pytest.raises(plexa.ArgumentError,
                       match=r"^SyModuleOutFloatArray.getLevel: called on a SyInput, which has no such method$"):
        plexa.types.SyModuleOutFloatArray.getLevel(smp)
    with pytest.raises(plexa.ArgumentError, match=r"call it on a plexa object, obj.getLevel\(...\), got 3$"):
        plexa.types.SyModuleOutFloatArray.getLevel(3)


def test_what_the_plugin_keeps_stays_alive_until_it_lets_go():
    out, smp, src, bare, fa = setup()
    wire = smp.connect(src, 0)
    ui = plexa.string("ui")
    wire.setUiObject(ui)
    plexa.delete(ui)  # retired: the wire may still read it
    assert wire.getUiObject() == "ui"
    with pytest.raises(plexa.DeletedError, match="deleted by plexa.delete"):
        ui.text()
    other = plexa.module("SyModuleOscSinePure")
    wire.setUiObject(other)
    with pytest.raises(plexa.BadValueError, match="is kept by a SyConnection"):
        plexa.delete(other)
    wire.setUiObject(None)
    plexa.delete(other)  # let go: now it can be


def test_a_lower_case_getter_suggests_itself_not_the_setter(tmp_path):
    from conftest import lua_run

    osc = plexa.module("SyModuleOscSinePure")
    with pytest.raises(plexa.UnknownNameError, match="has no method 'getname'; did you mean 'getName'\\?"):
        osc.getname()
    status, _, err = lua_run("local osc = plexa.new('SyModuleOscSinePure')\nosc:getname()\n", tmp_path)
    assert status == 1 and "has no method 'getname'; did you mean 'getName'?" in err, err
