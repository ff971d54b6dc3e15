"""Writes the package's type stubs from what it is at run time: plexa/types.pyi (every plugin
class with its methods' signatures, from the plugin's meta-data) and plexa/__init__.pyi (the
package's own functions and classes, with their signatures). The build runs it once the package
and the plugin are built:

    python3 -m plexa._stubs FOLDER
"""

import inspect
import os
import sys


def _default(v):
    if v is None or isinstance(v, (bool, int, float, str)):
        return repr(v)
    return "..."


def _annotation_text(a):
    return a if isinstance(a, str) else getattr(a, "__name__", "Any")


def _signature_text(fn, drop_annotations=False):
    try:
        sig = inspect.signature(fn)
    except (TypeError, ValueError):
        return "(*args, **kwargs)"
    params = list(sig.parameters.values())
    last_positional = max((k for k, p in enumerate(params) if p.kind == p.POSITIONAL_ONLY), default=-1)
    parts = []
    star = any(p.kind == p.VAR_POSITIONAL for p in params)
    for k, p in enumerate(params):
        if p.kind == p.KEYWORD_ONLY and not star:
            parts.append("*")
            star = True
        text = {p.VAR_POSITIONAL: "*", p.VAR_KEYWORD: "**"}.get(p.kind, "") + p.name
        if p.annotation is not p.empty and not drop_annotations:
            text += ": " + _annotation_text(p.annotation)
        if p.default is not p.empty:
            text += (" = " if p.annotation is not p.empty and not drop_annotations else "=") + _default(p.default)
        parts.append(text)
        if k == last_positional:
            parts.append("/")
    result = ""
    if sig.return_annotation is not sig.empty and not drop_annotations:
        result = " -> " + _annotation_text(sig.return_annotation)
    return "(" + ", ".join(parts) + ")" + result


def types_stub(plexa):
    lines = ['"""Every plugin class as a Python class (generated from the plugin\'s meta-data)."""', "",
             "from plexa import Object, String", ""]
    classes = [c for c in vars(plexa.types).values() if isinstance(c, type)]
    placed, ordered = set(), []

    def place(c):
        if c.__name__ in placed:
            return
        for base in c.__bases__:
            if base.__module__ == "plexa.types":
                place(base)
        placed.add(c.__name__)
        ordered.append(c)

    for c in classes:
        place(c)
    for c in ordered:
        base = c.__bases__[0]
        base_name = base.__name__ if base.__module__ == "plexa.types" else "Object"
        lines.append("class %s(%s):" % (c.__name__, base_name))
        own = [(n, f) for n, f in vars(c).items() if callable(f) and not n.startswith("_")]
        for name, fn in own:
            lines.append("    def %s%s: ..." % (name, _signature_text(fn)))
        if not own:
            lines.append("    ...")
        lines.append("")
    return "\n".join(lines) + "\n"


def package_stub(plexa):
    lines = ['"""The plexa package (generated from the package at run time)."""', "",
             "from typing import Any", "", "from . import types as types", ""]
    for name in sorted(n for n in vars(plexa) if not n.startswith("_")):
        value = getattr(plexa, name)
        if inspect.ismodule(value):
            continue
        if inspect.isclass(value):
            bases = [b for b in value.__bases__ if b is not object]
            names = []
            for b in bases:
                if getattr(plexa, b.__name__, None) is b:
                    names.append(b.__name__)
                elif b.__module__ == "builtins":
                    names.append(b.__name__)
                elif b.__name__ == "BrokenProcessPool":
                    lines.insert(3, "from concurrent.futures.process import BrokenProcessPool")
                    names.append(b.__name__)
            lines.append("class %s%s:" % (name, "(%s)" % ", ".join(names) if names else ""))
            members = [(n, f) for n, f in vars(value).items() if inspect.isfunction(f) and not n.startswith("_")]
            for n, f in members:
                lines.append("    def %s%s: ..." % (n, _signature_text(f, drop_annotations=True)))
            if issubclass(value, BaseException) or not members:
                lines.append("    ...")
            lines.append("")
        elif callable(value):
            lines.append("def %s%s: ..." % (name, _signature_text(value, drop_annotations=True)))
        else:
            lines.append("%s: Any" % name)
    return "\n".join(lines) + "\n"


def main(folder):
    import plexa

    with open(os.path.join(folder, "types.pyi"), "w") as f:
        f.write(types_stub(plexa))
    with open(os.path.join(folder, "__init__.pyi"), "w") as f:
        f.write(package_stub(plexa))


if __name__ == "__main__":
    main(sys.argv[1])
