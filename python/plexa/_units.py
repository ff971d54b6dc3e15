"""Settings in units for the helpers (plexa.module's keyword arguments, port attributes, ramps):
"1000Hz", "2.5kHz", "250ms", "1.5s", "1/8", "-6dB", "C4" or a named value become the port's number
through the port's own notes, by the conversion the Lua host calls too (in the binding), at the
module's mix rate and the tempo; a value the module clamps or wraps is warned of once."""

from . import _plexa


def _bpm():
    from ._time import tempo

    return tempo()


def port_setting(module, name, value, context):
    """The number a setting stands for on the module's input `name`: a number as it is, a string
    through the port's unit, named values and formula."""
    if not isinstance(value, str):
        return value
    return _plexa.port_value(_plexa.classname(module), name, value, module.getMixRate(), _bpm(), context)


def seconds_setting(value, context, what):
    """A length of time: a number of seconds, or "250ms", "1.5s", "1/8", "2 beats" at the tempo."""
    if not isinstance(value, str):
        return value
    return _plexa.seconds(value, _bpm(), what, context)


def check_outside(module, name, value):
    """Warns once of a value the module clamps or wraps; one it takes as it is passes in silence."""
    from ._render import _warn_once

    if isinstance(value, bool) or not isinstance(value, (int, float)):
        return
    cls = _plexa.classname(module)
    found = _plexa.port_outside(cls, name, float(value), module.getMixRate())
    if found is not None:
        verb = "replaces it with" if found[1] == "replaces" else found[1] + " it to"
        _warn_once("'%s' = %.6g on the %s: the module %s %.6g%s"
                   % (name, value, cls, verb, found[0], " (%s)" % found[2] if found[2] else ""))
