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


# --- ports as attributes ---------------------------------------------------------------------------

def _port_names(module, outputs):
    count = module.getNumOutputs() if outputs else module.getNumInputs()
    get = module.getOutputById if outputs else module.getInputById
    return [get(i).getName() or "" for i in range(count)]


def _find_port(module, name, outputs):
    """The port named `name`, compared by index (no host string is made for the name), or None."""
    count = module.getNumOutputs() if outputs else module.getNumInputs()
    get = module.getOutputById if outputs else module.getInputById
    for i in range(count):
        p = get(i)
        if p.getName() == name:
            return p
    return None


def _source_of(value):
    """(module, output index) for a module (its first output), an output port or (module, output)."""
    if is_module(value):
        return value, 0
    if _known("SyOutput") and _plexa.classname(value) is not None and _plexa.isa(value, "SyOutput"):
        module = value.getModule()
        for i in range(module.getNumOutputs()):
            if module.getOutputById(i) == value:
                return module, i
    if isinstance(value, tuple) and len(value) == 2 and is_module(value[0]):
        p = port(value[0], value[1], True, "plexa")
        return _source_of(p)
    return None


def _set_input(module, inp, value, context):
    """A number sets the input's reset value; a module or an output wires it in (as
    plexa.connect does)."""
    import numbers

    from ._units import check_outside, port_setting

    value = port_setting(module, inp.getName(), value, context)
    if isinstance(value, numbers.Real) and not isinstance(value, bool):
        check_outside(module, inp.getName(), value)
        inp.setResetValue(value)
        return
    source = _source_of(value)
    if source is None:
        raise ArgumentError("%s: the input '%s' of the %s takes a number (its reset value) or a module or output "
                            "to wire in, got %s" % (context, inp.getName(), _plexa.classname(module),
                                                    describe_value(value)))
    if inp.connect(source[0], source[1]) is None:
        raise BadValueError("%s refused: %s" % (context, why_refused(source[0], source[1])))
    _channels.follow(source[0], source[1], inp)


class Ports:
    """module.inputs or module.outputs: the ports by name (ports.freq, ports["freq"]) or index
    (ports[0]), in order when iterated; for inputs, ports.freq = 1000 or = source sets them as
    module.freq = ... does."""

    __slots__ = ("_module", "_outputs")

    def __init__(self, module, outputs):
        object.__setattr__(self, "_module", module)
        object.__setattr__(self, "_outputs", outputs)

    def _kind(self):
        return "output" if object.__getattribute__(self, "_outputs") else "input"

    def __getattr__(self, name):
        if name.startswith("__") and name.endswith("__"):
            raise AttributeError(name)
        return self[name]

    def __getitem__(self, key):
        module = object.__getattribute__(self, "_module")
        outputs = object.__getattribute__(self, "_outputs")
        if isinstance(key, str):
            found = _find_port(module, key, outputs)
            if found is not None:
                return found
        return port(module, key, outputs, "%s.%ss" % (_plexa.classname(module), self._kind()))

    def __setattr__(self, name, value):
        module = object.__getattribute__(self, "_module")
        if object.__getattribute__(self, "_outputs"):
            raise ArgumentError("%s.outputs: an output is wired into an input, not set: other.input = %s"
                                % (_plexa.classname(module), "module" if not name else "module." + name))
        _set_input(module, self[name], value, "%s.inputs.%s" % (_plexa.classname(module), name))

    def names(self):
        return _port_names(object.__getattribute__(self, "_module"), object.__getattribute__(self, "_outputs"))

    def __iter__(self):
        module = object.__getattribute__(self, "_module")
        outputs = object.__getattribute__(self, "_outputs")
        count = module.getNumOutputs() if outputs else module.getNumInputs()
        get = module.getOutputById if outputs else module.getInputById
        return iter([get(i) for i in range(count)])

    def __len__(self):
        module = object.__getattribute__(self, "_module")
        return module.getNumOutputs() if object.__getattribute__(self, "_outputs") else module.getNumInputs()

    def __contains__(self, name):
        return name in self.names()

    def __dir__(self):
        return self.names()

    def __repr__(self):
        return "<%ss of the %s: %s>" % (self._kind(), _plexa.classname(object.__getattribute__(self, "_module")),
                                        ", ".join("'%s'" % n for n in self.names()) or "none")


def _describe_input(inp):
    wires = [inp.getConnectionById(k) for k in range(inp.getNumConnections())]
    sources = [w.getModule() for w in wires]
    shown = [_plexa.classname(m) for m in sources if m is not None]
    if shown:
        return "%s<-%s" % (inp.getName(), "+".join(shown))
    return "%s=%.6g" % (inp.getName(), inp.getResetValue())


class _PortAccess:
    """What Object's attribute access asks: module.freq is its input 'freq' (else its output of
    that name), module.freq = 1000 sets the input's reset value and module.freq = source wires it;
    module.inputs and module.outputs list them."""

    def get(self, obj, name):
        if not is_module(obj):
            return _objects.MISSING
        if name == "inputs":
            return Ports(obj, False)
        if name == "outputs":
            return Ports(obj, True)
        found = _find_port(obj, name, False) or _find_port(obj, name, True)
        return found if found is not None else _objects.MISSING

    def set(self, obj, name, value):
        if not is_module(obj):
            return False
        inp = _find_port(obj, name, False)
        if inp is None:
            if _find_port(obj, name, True) is not None:
                raise ArgumentError("%s.%s is an output: wire it into an input instead (other.input = module.%s)"
                                    % (_plexa.classname(obj), name, name))
            return False
        _set_input(obj, inp, value, "%s.%s" % (_plexa.classname(obj), name))
        return True

    def names(self, obj):
        if not is_module(obj):
            return []
        return ["inputs", "outputs"] + [n for n in _port_names(obj, False) + _port_names(obj, True)
                                        if n.isidentifier()]

    def summary(self, obj):
        if is_module(obj):
            if _not_initialised(obj):
                return "(no ports yet: call init())"
            inputs = ", ".join(_describe_input(obj.getInputById(i)) for i in range(obj.getNumInputs()))
            outputs = ", ".join(_port_names(obj, True))
            return "inputs %s; outputs %s" % (inputs or "none", outputs or "none")
        if _known("SyInput") and _plexa.isa(obj, "SyInput"):
            module = obj.getModule()
            owner = " of a %s" % _plexa.classname(module) if module is not None else ""
            wires = obj.getNumConnections()
            return "'%s'%s, reset %.6g, %d wire%s" % (obj.getName(), owner, obj.getResetValue(), wires,
                                                     "" if wires == 1 else "s")
        if _known("SyOutput") and _plexa.isa(obj, "SyOutput"):
            module = obj.getModule()
            return "'%s'%s" % (obj.getName(), " of a %s" % _plexa.classname(module) if module is not None else "")
        return ""


from . import _objects  # noqa: E402

_objects.ports = _PortAccess()
