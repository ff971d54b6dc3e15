"""The generic binding: every class, method and constant comes from the plugin's meta-data, as
the Lua host sees them; handles are checked by serial; the host's own objects (float arrays,
strings, buffers, records) work with Python and NumPy values."""

import pydoc
import subprocess

import numpy
import pytest

import plexa
from conftest import PLEXA_EXE, lua_run


def plexa_command(*args):
    return subprocess.run([PLEXA_EXE, *args], capture_output=True, text=True, check=True).stdout


def test_the_classes_are_the_plugins_with_their_bases_as_the_lua_host_lists_them():
    listed = [line.split() for line in plexa_command("classes").splitlines()]
    assert [name for name, *_ in listed] == plexa.classes()
    for name, _, base in listed:
        cls = getattr(plexa.types, name)
        expected_base = plexa.Object if base == "KRO_Object" else getattr(plexa.types, base)
        assert cls.__bases__ == (expected_base,)


@pytest.mark.parametrize("name", ["SyModuleOscSinePure", "SyInput", "SyModuleOutFloatArray", "SyModuleRevFreeverb"])
def test_the_class_page_is_the_lua_hosts_and_help_shows_it(name):
    page = plexa_command("describe", name)
    assert str(plexa.describe(name)) == page
    obj = plexa.new(name) if name != "SyInput" else plexa.input(plexa.module("SyModuleOscSinePure"), 0)
    assert repr(plexa.describe(obj)) == page
    text = pydoc.render_doc(obj, renderer=pydoc.plaintext)
    assert page.splitlines()[1].strip() in text  # "is a: ..."
    assert "Ports after init" in text or name == "SyInput"


def test_a_method_reaches_what_the_plugins_lookup_order_reaches(tmp_path):
    # Every visible method of every class, with its owner and signature, as the Lua host reports it.
    status, out, err = lua_run("""
for _, name in ipairs(plexa.classes()) do
  for _, m in ipairs(plexa._classinfo(name).methods) do
    print(name, m.name, m.owner, table.concat(m.params, ","), m.result)
  end
end""", tmp_path)
    assert status == 0, err
    for line in out.splitlines():
        cls_name, method, owner, params, result = (line.split("\t") + [""])[:5]
        cls = getattr(plexa.types, cls_name)
        function = getattr(cls, method)
        assert function.__qualname__ == owner + "." + method
        assert function.__doc__.startswith("%s(%s) -> %s" % (method, params.replace(",", ", "), result))


def test_constants_are_the_plugins(tmp_path):
    status, out, err = lua_run("""
local names = {}
for name in pairs(plexa.const) do names[#names + 1] = name end
table.sort(names)
for _, name in ipairs(names) do print(name, plexa.const[name]) end""", tmp_path)
    assert status == 0, err
    lua = {}
    for line in out.splitlines():
        name, value = line.split("\t")
        lua[name] = float(value)
    assert lua and {n: float(getattr(plexa.const, n)) for n in lua} == lua
    assert sorted(dir(plexa.const)) == sorted(lua)
    assert plexa.const.SYINPUT_CLAMP_TANH == 2
    with pytest.raises(plexa.Error, match="^plexa.const is read-only$"):
        plexa.const.SYINPUT_CLAMP_TANH = 3


def test_handles_compare_by_object_and_know_when_it_is_gone():
    osc = plexa.module("SyModuleOscSinePure")
    assert plexa.input(osc, 0) == osc.getInputById(0)
    assert hash(plexa.input(osc, 0)) == hash(osc.getInputById(0))
    assert plexa.input(osc, 0) != osc.getInputById(1)
    assert isinstance(osc, plexa.types.SyModuleOsc) and isinstance(osc, plexa.types.SyModule)
    assert plexa.isa(osc, "SyModule") and not plexa.isa(osc, "SyInput") and not plexa.isa(3, "SyModule")
    assert plexa.classname(osc) == "SyModuleOscSinePure" and plexa.classname("x") is None
    port = osc.getInputById(0)
    plexa.delete(osc)
    assert repr(port) == "<SyInput (deleted)>"
    with pytest.raises(plexa.DeletedError):
        port.getName()
    # A handle made up by hand reaches nothing, whatever it claims.
    forged = plexa.types.SyModuleOscSinePure(osc._address, 1, osc._class_id)
    with pytest.raises(plexa.DeletedError):
        forged.getNumInputs()
    # clear() deletes everything: older handles raise, however many objects come after them.
    keep = plexa.module("SyModuleOscSinePure")
    plexa.clear()
    for _ in range(20):
        plexa.module("SyModuleOscSinePure")
    with pytest.raises(plexa.DeletedError):
        keep.getNumInputs()


def test_float_arrays_to_and_from_numpy():
    source = numpy.array([[0.1, -2.0], [3.5, 1e-40], [numpy.inf, -0.0]])
    fa = plexa.floatarray(source)
    assert len(fa) == 6
    # float64 values rounded to the nearest float32, in C order.
    expected = source.astype(numpy.float32).reshape(-1)
    assert numpy.array_equal(fa.numpy().view(numpy.uint32), expected.view(numpy.uint32))
    assert numpy.array_equal(numpy.asarray(fa), expected)
    assert fa[2] == 3.5 and list(fa)[0] == float(numpy.float32(0.1))
    fa[5] = 7
    assert fa.numpy()[5] == 7
    assert plexa.floatarray(3).numpy().tolist() == [0, 0, 0]
    assert len(plexa.floatarray(numpy.int64(2))) == len(plexa.floatarray(2.0)) == 2
    assert plexa.floatarray([1, 2.5, True]).numpy().tolist() == [1, 2.5, 1]
    assert len(plexa.floatarray(numpy.zeros((0, 2)))) == 0
    with pytest.raises(plexa.ArgumentError, match="element 1 of the sequence must be a number, got the string"):
        plexa.floatarray([1, "x"])
    with pytest.raises(plexa.ArgumentError, match="must be numbers, got dtype <U1"):
        plexa.floatarray(numpy.array(["a"]))
    plexa.delete(fa)
    with pytest.raises(plexa.DeletedError, match="deleted by plexa.delete"):
        fa.numpy()


def test_settings_travel_through_a_buffer_and_records_hold_values():
    osc = plexa.module("SyModuleOscSinePure")
    osc.setEnableLinear(1)
    osc.setEnableSyncZeroX(1)
    stream = plexa.buffer()
    assert osc.saveStream(stream) == 1
    data = stream.bytes()
    assert len(data) == stream.size() == len(stream) > 0
    again = plexa.module("SyModuleOscSinePure")
    assert (again.getEnableLinear(), again.getEnableSyncZeroX()) == (0, 0)
    assert again.readStream(plexa.buffer(data)) == 1
    assert (again.getEnableLinear(), again.getEnableSyncZeroX()) == (1, 1)

    rec = plexa.record(name="gen", count=3, gain=0.5, on=True)
    assert (rec["name"], rec.count, rec.gain, rec.on) == ("gen", 3, 0.5, 1)
    rec.name = "other"
    assert rec["name"] == "other"
    with pytest.raises(plexa.UnknownNameError, match="^the record has no field 'nope'$"):
        rec.nope
    player = plexa.module("SyModuleExtSample")
    player.uiSetAudioGenerator(rec)
    player.setName("pluck")  # the module names its generator
    assert rec.name == "pluck" and player.getName() == "pluck"


def test_a_python_string_becomes_a_host_string_and_a_host_string_a_python_one():
    osc = plexa.module("SyModuleOscSinePure")
    assert osc.getInputByName("pitch") == osc.getInputById(1)
    s = plexa.string("named")
    osc.setName(s)
    assert osc.getName() == "named" and str(s) == "named" and s.text() == "named"


def test_the_plugins_printed_lines_go_to_standard_error_its_debugging_lines_only_when_verbose(tmp_path):
    import os
    import sys

    script = tmp_path / "lines.py"
    script.write_text("import plexa\nprint('from python')\nr = plexa.module('SyModuleRevFreeverb')\nr.reset()\n"
                      "o = plexa.module('SyModuleOutFloatArray')\no.init()\n")
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    env.pop("PLEXA_VERBOSE", None)
    r = subprocess.run(["/usr/bin/python3", str(script)], capture_output=True, text=True, env=env, check=True)
    assert r.stdout == "from python\n"
    assert "[---] SyModule::init: module already initialised" in r.stderr and "xxx" not in r.stderr
    env["PLEXA_VERBOSE"] = "1"
    r = subprocess.run(["/usr/bin/python3", str(script)], capture_output=True, text=True, env=env, check=True)
    assert r.stdout == "from python\n" and "xxx SyModuleRevFreeverb::reset" in r.stderr


def test_the_port_notes_are_the_plugins_as_the_lua_host_reads_them(tmp_path):
    page = plexa.describe("SyModuleFltBiquadRBJ")
    status, out, err = lua_run("""
local n = plexa._classnotes("SyModuleFltBiquadRBJ")
for _, p in ipairs(n.inputs) do print(p.name, p.unit, p.meaning) end
print(n.summary)
""", tmp_path)
    assert status == 0, err
    assert out.splitlines() == [f"{p['name']}\t{p['unit']}\t{p['meaning']}" for p in page.inputs] + [page.summary]
    assert page.inputs[1]["choices"]["highshelf"] == 6
    # the low-pass's -3 dB point at 0.1 (tests/cli/port_tables.py); an oscillator's pitch is in Hz already.
    hz, unit = page.port_unit("freq", 0.1, 48000)
    assert (hz, unit) == (pytest.approx(278.3), "Hz")
    assert plexa.describe("SyModuleOscSinePure").port_unit("pitch", 440, 48000) is None
    assert plexa.describe("SyModuleOutFloatArray").settings == {"EnableBlockMode": 0, "Level": 1, "NumIterations": 1}


def test_name_lookups_leave_no_objects_behind():
    # A lookup uses its text during the call only: a thousand leave the host as they found it.
    m = plexa.new("SyModuleFltBiquadRBJ")
    m.init()
    before = plexa.live_objects()
    for _ in range(1000):
        assert m.getInputIdByName("q") == 4 and m.getInputByName("freq") is not None
    assert plexa.live_objects() == before
    m.setName("first")
    assert m.getName() == "first" and m.getInputByName("nosuch") is None
    plexa.delete(m)
