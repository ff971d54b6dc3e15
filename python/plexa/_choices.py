"""plexa.choices.CLASS.port.name: the named values of the inputs that choose between a few things
(plexa.choices.SyModuleFltBiquadRBJ.type.highpass is 1), read from the plugin's class notes, as
the Lua host's plexa.choices. A name that does not exist is an error that lists the names."""

from . import _plexa


class Names:
    """Read-only names: attributes, [name], `in`, iteration over the names, dict(...)."""

    __slots__ = ("_what", "_values")

    def __init__(self, what, values):
        object.__setattr__(self, "_what", what)
        object.__setattr__(self, "_values", dict(values))

    def __getattr__(self, name):
        values = object.__getattribute__(self, "_values")
        if name in values:
            return values[name]
        if name.startswith("__") and name.endswith("__"):
            raise AttributeError(name)
        raise _plexa.UnknownNameError("%s has no '%s' (it has: %s)" % (
            object.__getattribute__(self, "_what"), name, ", ".join(sorted(values)) or "none"))

    __getitem__ = __getattr__

    def __setattr__(self, name, value):
        raise _plexa.ArgumentError("%s is read-only" % object.__getattribute__(self, "_what"))

    def __contains__(self, name):
        return name in object.__getattribute__(self, "_values")

    def __iter__(self):
        return iter(object.__getattribute__(self, "_values"))

    def __len__(self):
        return len(object.__getattribute__(self, "_values"))

    def keys(self):
        return object.__getattribute__(self, "_values").keys()

    def __dir__(self):
        return sorted(object.__getattribute__(self, "_values"))

    def __repr__(self):
        values = object.__getattribute__(self, "_values")
        shown = ", ".join("%s=%r" % (k, v) if not isinstance(v, Names) else k for k, v in values.items())
        return "<%s: %s>" % (object.__getattribute__(self, "_what"), shown or "none")


def build(class_names):
    by_class = {}
    for name in class_names:
        notes = _plexa.class_notes(name)
        if not notes:
            continue
        ports = {p["name"]: Names("plexa.choices.%s.%s" % (name, p["name"]), p["choices"])
                 for p in notes.get("inputs", []) if p.get("choices")}
        if ports:
            by_class[name] = Names("plexa.choices." + name, ports)
    return Names("plexa.choices", by_class)
