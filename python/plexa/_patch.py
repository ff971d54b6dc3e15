"""Building patches: objects by class name, the mix rate, ports by name or index, wires with
clear errors. Like the Lua host's prelude, this code may name the plugin's classes and methods;
the binding underneath knows none of them."""

from . import _channels, _plexa

ArgumentError = _plexa.ArgumentError
BadValueError = _plexa.BadValueError
Error = _plexa.Error
describe_value = _plexa.describe_value


class _Session:
    """What a script sets up besides its objects; plexa.clear() forgets it all."""

    def __init__(self):
        self.mix_rate = None


session = _Session()


def _known(name):
    return name in _class_names


_class_names = set()


def _set_class_names(names):
    _class_names.clear()
    _class_names.update(names)


def classes():
    """The registered class names, in registration order."""
    return [info["name"] for info in _plexa.class_info()]


def classname(obj):
    """The class name of a plexa object, or None for anything else."""
    return _plexa.classname(obj)


def isa(obj, class_name):
    """Whether the host's is-a matrix counts the object as a member of that class."""
    return _plexa.isa(obj, class_name)


def is_module(v):
    return _known("SyModule") and _plexa.classname(v) is not None and _plexa.isa(v, "SyModule")


def is_output(v):
    return (_known("SyModuleOutFloatArray") and _plexa.classname(v) is not None
            and _plexa.isa(v, "SyModuleOutFloatArray"))


def mixrate(hz):
    """Every module plexa.new creates from now on gets this rate (setMixRate)."""
    if isinstance(hz, bool) or not isinstance(hz, (int, float)) or hz != hz:
        raise ArgumentError("plexa.mixrate: expected a rate in Hz, got " + describe_value(hz))
    session.mix_rate = hz


def new(class_name):
    """A new instance of a plugin class, owned by the Python code until plexa.delete or
    plexa.clear; a module gets the rate plexa.mixrate set."""
    if not isinstance(class_name, str):
        raise ArgumentError("plexa.new: expected a class name, got " + describe_value(class_name))
    obj = _plexa.new(class_name)
    if session.mix_rate is not None and is_module(obj):
        obj.setMixRate(session.mix_rate)
    return obj


def delete(obj):
    """Deletes an object the Python code created, now (a float array's storage is kept until
    plexa.clear, since a module may still read it)."""
    _plexa.delete(obj)


def floatarray(source):
    """A host float array: plexa.floatarray(n) (zeros), from a sequence of numbers, or from a
    NumPy array of any shape (its elements in C order, rounded to float32)."""
    return _plexa.floatarray(source)


def string(text):
    """A host string. A Python string passed to an object parameter becomes one by itself."""
    return _plexa.string(text)


def buffer(data=None):
    """A host memory stream for saveStream/readStream, optionally starting with bytes."""
    return _plexa.buffer(data)


def record(fields=None, **more):
    """A host object whose fields are meta-class members, such as the audio generator the
    external sample module links to."""
    values = dict(fields or {})
    values.update(more)
    return _plexa.record(values)


def loadsamples(path):
    """Reads an audio file into a float array of interleaved stereo frames (mono duplicated);
    answers (array, sample rate)."""
    return _plexa.loadsamples(str(path))


# --- ports -----------------------------------------------------------------------------------------

def _port_list(module, outputs):
    count = module.getNumOutputs() if outputs else module.getNumInputs()
    names = []
    for i in range(count):
        port = module.getOutputById(i) if outputs else module.getInputById(i)
        names.append("%d '%s'" % (i, port.getName() or ""))
    return ", ".join(names)


def _not_initialised(module):
    return module.getNumInputs() == 0 and module.getNumOutputs() == 0


def why_refused(source, output_id):
    """Why SyInput.connect refused a wire (it answers None and says nothing)."""
    if source is None:
        return "the source module is None"
    if not is_module(source):
        return "the source is " + describe_value(source) + ", not a module"
    cls = _plexa.classname(source)
    if _not_initialised(source):
        return "the " + cls + " has no ports yet: call its init() before wiring it"
    if source.getNumOutputs() == 0:
        return "the " + cls + " has no outputs"
    return "the %s has no output %s (its outputs: %s)" % (cls, describe_value(output_id), _port_list(source, True))


def _check_module(v, context):
    if not is_module(v):
        raise ArgumentError(context + ": expected a module, got " + describe_value(v))


def port(module, which, outputs, context):
    """A port by name or index, or a clear error."""
    _check_module(module, context)
    kind = "output" if outputs else "input"
    if isinstance(which, str):
        found = module.getOutputByName(which) if outputs else module.getInputByName(which)
    elif isinstance(which, int) and not isinstance(which, bool):
        found = module.getOutputById(which) if outputs else module.getInputById(which)
    else:
        raise ArgumentError("%s: expected an %s name or index, got %s" % (context, kind, describe_value(which)))
    if found is None:
        cls = _plexa.classname(module)
        if _not_initialised(module):
            raise BadValueError("%s: the %s has no ports yet: call its init() first" % (context, cls))
        names = _port_list(module, outputs)
        raise BadValueError("%s: the %s has no %s %s (its %ss: %s)" % (
            context, cls, kind, ("'%s'" % which) if isinstance(which, str) else str(which), kind, names or "none"))
    return found


def input(module, which):
    """An input of a module by name or index."""
    return port(module, which, False, "plexa.input")


def output(module, which):
    """An output of a module by name or index."""
    return port(module, which, True, "plexa.output")


def connect(source, output, target, input, level=None):
    """Wires an output of one module, by name or index, into an input of another; answers the wire
    (and raises, saying why, where SyInput.connect would answer None)."""
    port(source, output, True, "plexa.connect")
    into = port(target, input, False, "plexa.connect")
    index = source.getOutputIdByName(output) if isinstance(output, str) else output
    wire = into.connect(source, index)
    if wire is None:
        raise BadValueError("plexa.connect refused: " + why_refused(source, index))
    _channels.follow(source, index, into)
    if level is not None:
        wire.setLevel(level)
    return wire


def samples(player, frames):
    """Attaches audio from NumPy to a sample player (SyModuleExtSample), which plays it in a loop,
    one frame per sample: an array of shape (n, 2), or of shape (n,) played in both channels.
    Answers the float array holding the frames (it stays until plexa.clear, as the player reads it).
    """
    import numpy

    a = numpy.asarray(frames)
    if a.ndim == 1:
        a = numpy.stack([a, a], axis=1)
    elif a.ndim != 2 or a.shape[1] != 2:
        raise BadValueError("plexa.samples: expected frames of shape (n, 2) or (n,), got shape %s" % (a.shape,))
    fa = _plexa.floatarray(a)
    player.setSamples(fa)
    return fa
