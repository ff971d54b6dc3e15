"""Describing classes: the reference page `plexa describe` prints (methods, constants and, for a
module class, its ports after init with what they mean), and the same facts as data. What ports
mean, their units, named values and formulas come from the plugin's class notes."""

from . import _plexa


def page_text(class_name):
    """The reference page of a class. For a module class the ports come from a temporary instance,
    whose init may draw from the shared random source (as the noise module's does)."""
    return _plexa.describe_page(class_name)


class ClassPage:
    """plexa.describe(name or object): name, base, ancestry, methods, constants, and from the
    class's notes summary, inputs and outputs (each a dict: name, mode, channels, meaning, unit,
    choices, rows, formula; an input also min, max and reset) and settings (their values after
    init); str() and repr() are the reference page."""

    def __init__(self, info, text):
        self.name = info["name"]
        self.base = info["base"]
        self.ancestry = list(info["ancestry"])
        self.methods = [dict(name=m["name"], params=list(m["params"]), result=m["result"], owner=m["owner"])
                        for m in info["methods"]]
        self.constants = [dict(c) for c in info["constants"]]
        notes = _plexa.class_notes(self.name) or {}
        self.summary = notes.get("summary")
        self.inputs = notes.get("inputs", [])
        self.outputs = notes.get("outputs", [])
        self.settings = notes.get("settings", {})
        self.text = text

    def port_unit(self, port, value, rate):
        """The quantity and its unit that `value` of input `port` stands for at mix rate `rate`
        (plexa.describe("SyModuleFltBiquadRBJ").port_unit("freq", 0.1, 48000) is (1200.0, "Hz")),
        or None where the input's own unit already says what its value is."""
        return _plexa.port_unit(self.name, port, value, rate)

    def __str__(self):
        return self.text

    def __repr__(self):
        return self.text


def describe(what):
    """The reference page of a class, by name or by an object of it."""
    name = what if isinstance(what, str) else _plexa.classname(what)
    if name is None:
        raise _plexa.ArgumentError("plexa.describe: expected a class name or a plexa object, got "
                                   + _plexa.describe_value(what))
    text = page_text(name)
    for info in _plexa.class_info():
        if info["name"] == name:
            return ClassPage(info, text)
    raise _plexa.UnknownClassError("plexa.describe: unknown class '%s'" % name)
