"""plexa for Python: the plexa synthesizer plugin from Python and NumPy.

    import plexa
    plexa.mixrate(48000)
    osc = plexa.module("SyModuleOscSinePure", pitch=440, volume=0.5)
    out = plexa.module("SyModuleOutFloatArray", smp=osc)
    audio = plexa.render(out, seconds=1)       # float32 NumPy array, shape (48000, 2)

The binding is generic: every class the plugin registers is a Python class in plexa.types, made
from the plugin's meta-data, with the plugin's own methods and type checks. Objects the Python code
creates are its own until plexa.delete(obj) or plexa.clear(), which deletes all of them and
forgets the mix rate and scheduled events, as at the end of a Lua script; plexa.restart() also
loads the plugin afresh, so its shared random source and render tick start over as in a new
process. Errors raise plexa.Error (and the matching built-in kinds: TypeError for a wrong
argument, ReferenceError for a deleted object, AttributeError for an unknown method or constant,
LookupError for an unknown class, IndexError for a float array index, ValueError for a bad value;
plexa.EventError for an error inside an event) with the same messages as the Lua host.

The plugin's printed diagnostics go to standard error, its debugging lines only with
PLEXA_VERBOSE set. docs/python.md in the source tree is the guide.

The plugin: PLEXA_PLUGIN names it, else the libplexa.so beside this package (an installed copy),
else the one in the build folder the package was built in.
"""

import atexit as _atexit
import contextlib as _contextlib
import os as _os
import sys as _sys
import types as _types_module

from . import _plexa
from ._plexa import (Error, ArgumentError, BadValueError, DeletedError, UnknownNameError, UnknownClassError,
                     RangeError)


def _plugin_path():
    env = _os.environ.get("PLEXA_PLUGIN")
    if env:
        return env
    beside = _os.path.join(_os.path.dirname(_os.path.abspath(__file__)), "libplexa.so")
    if _os.path.exists(beside):
        return beside
    return _os.path.join(_plexa.BUILD_PLUGIN_DIR, "libplexa.so")


if not _plexa.loaded():
    _plexa.load(_plugin_path())
    _atexit.register(_plexa.shutdown)

from . import _objects, _patch  # noqa: E402
from . import _channels  # noqa: E402

_infos = _plexa.class_info()
_classes = _objects.build_classes(_infos)
_plexa.set_types({info["id"]: _classes[info["name"]] for info in _infos}, _objects.BUILTIN_TYPES)
_patch._set_class_names(_classes)

#: Every plugin class as a Python class (for isinstance and help), by name.
types = _types_module.ModuleType("plexa.types", "Every plugin class as a Python class, by name.")
types.__dict__.update(_classes)
_sys.modules["plexa.types"] = types  # import plexa.types, and a stub (types.pyi) beside it
Object = _objects.Object
FloatArray = _objects.FloatArray
#: Every class constant by name: plexa.const.SYINPUT_CLAMP_TANH.
const = _objects.Constants(_plexa.constants())

from ._patch import (classes, classname, isa, mixrate, new, delete, floatarray, string, buffer, record,  # noqa: E402
                     loadsamples, input, output, connect, samples)
from ._render import render  # noqa: E402
from ._audio import Audio  # noqa: E402
from ._time import (EventError, Envelope, Instrument, at, every, now, tail, tempo, beats, hz, midi,  # noqa: E402
                    controlperiod, target, ramp, envelope, instrument, score, module, chain)
from . import _time  # noqa: E402
from ._describe import describe  # noqa: E402
from . import _choices  # noqa: E402

#: The named values of the inputs that choose between a few things:
#: plexa.choices.SyModuleFltBiquadRBJ.type.highpass is 1.
choices = _choices.build(_classes)
from ._batch import GuardError, WorkerError, as_completed, batch, imap  # noqa: E402


def clear():
    """Deletes every object the Python code owns (handles to them raise from then on) and forgets
    the mix rate and the scheduled events, as at the end of a Lua script. Not inside an event, nor
    while another thread renders. It does not reset what the plugin keeps for the whole process:
    the shared random source, the render tick (plexa.seed sets both) and the render-thread count,
    so after it the same patch need not give the same bits: plexa.seed() before building does."""
    _time.check_no_render("plexa.clear")
    _plexa.clear()
    _patch.session.__init__()
    _time.forget()
    _channels.clear()


def restart():
    """clear(), then the plugin is unloaded and loaded again: its shared random source and render
    tick start where a new process starts them, so a render gives the bits `plexa render` gives."""
    _time.check_no_render("plexa.restart")
    clear()
    _plexa.restart()


def seed(n=1):
    """Sets the plugin's shared random source to state n (a whole number from 0 to 2**32 - 1) and
    starts the render tick over: a patch built after it renders the same bits every time (build
    it after the seed: modules keep their own state, and some, such as the noise module's
    generators, keep it through a reset). seed() or seed(1) is a freshly loaded plugin's state, so a
    patch built after it renders what `plexa render` of the same patch does. Microseconds, where
    restart() reloads the plugin."""
    import numbers

    if isinstance(n, bool) or not isinstance(n, numbers.Real) or not 0 <= n <= 0xFFFFFFFF or n != int(n):
        raise BadValueError("plexa.seed: expected a whole number from 0 to 4294967295, got "
                            + _plexa.describe_value(n))
    n = int(n)
    set_state((n - (1 << 32) if n >= 1 << 31 else n, 1))


def get_state():
    """(the shared random source's state as a signed 32-bit number, the render tick)."""
    state = _plexa.new("SyRenderState")
    try:
        return state.getRandomState(), state.getRenderTick()
    finally:
        _plexa.delete(state)


def set_state(values):
    """Sets what get_state() answered: (random source state, render tick)."""
    random_state, tick = values
    state = _plexa.new("SyRenderState")
    try:
        state.setRandomState(random_state)
        state.setRenderTick(tick)
    finally:
        _plexa.delete(state)


@_contextlib.contextmanager
def session(fresh=False):
    """with plexa.session(): ... - clear() when the block ends (restart() at its start too when
    fresh=True)."""
    if fresh:
        restart()
    try:
        yield
    finally:
        clear()


def live_objects():
    """How many objects the host has alive (the plugin's templates included)."""
    return _plexa.live_objects()


def plugin_objects():
    """The plugin's own count of its live objects (object_counter)."""
    return _plexa.plugin_objects()
