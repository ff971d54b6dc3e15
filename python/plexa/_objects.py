"""Python classes for the plugin's classes, made from its meta-data, and for the host's own objects.

Every class the plugin registers becomes a Python class whose methods call the published wrappers
through the binding; the classes derive from each other as the plugin's classes do, and a method
name reaches what the plugin's own lookup order reaches (the class, then its ancestors, most
derived first). Nothing here names a plugin class.
"""

from . import _plexa


class _ClassType(type(_plexa.Handle)):
    """The type of the Python classes of plugin classes: their documentation is the class page
    (methods, constants, ports), made when first asked for."""

    @property
    def __doc__(cls):
        doc = cls.__dict__.get("_page")
        if doc is None:
            from ._describe import page_text

            doc = page_text(cls._plexa_name)
            type(_plexa.Handle).__setattr__(cls, "_page", doc)
        return doc


class Object(_plexa.Handle):
    """A plexa object: a handle (pointer and serial) checked against the host's registry on every
    use, so an object that has been deleted raises plexa.DeletedError."""

    __slots__ = ()
    _plexa_name = "object"

    def __getattr__(self, name):
        if name.startswith("__") and name.endswith("__"):
            raise AttributeError(name)
        if ports is not None:
            found = ports.get(self, name)
            if found is not MISSING:
                return found
        _plexa.no_method(self, name, [n for n in self._builtin_methods if not n.startswith("_")] +
                         (ports.names(self) if ports is not None else []))

    def __setattr__(self, name, value):
        if ports is not None and ports.set(self, name, value):
            return
        raise _plexa.ArgumentError(
            "cannot set the string \"%s\" on a %s: objects are changed through their methods"
            % (name, _plexa.classname(self)))

    def __repr__(self):
        cls = _plexa.classname(self)
        if not _plexa.alive(self):
            return "<%s (deleted)>" % cls
        if ports is not None:
            text = ports.summary(self)
            if text:
                return "<%s %s>" % (cls, text)
        return "<%s at 0x%x>" % (cls, self._address)

    def _repr_html_(self):
        """A notebook shows the object and its class page."""
        import html

        from ._describe import page_text

        cls = _plexa.classname(self)
        if not _plexa.alive(self):
            return "<pre>%s</pre>" % html.escape(repr(self))
        return "<details><summary><code>%s</code></summary><pre>%s</pre></details>" % (
            html.escape(repr(self)), html.escape(page_text(cls)))

    _builtin_methods = ()

    def __dir__(self):
        names = [n for n in dir(type(self)) if not n.startswith("_")]
        if ports is not None and _plexa.alive(self):
            names += ports.names(self)
        return sorted(set(names))


# What a module's ports look like as attributes (module.freq, module.inputs): the package's
# patch layer sets it, since only it may know which objects are modules.
ports = None
MISSING = object()


# A parameter or result type of the meta-data as a Python annotation.
_ANNOTATIONS = {"int": "int", "float": "float", "object": "Object | None", "value": "int | float | str | Object | None",
                "void": "None"}


def annotation(type_name):
    """The annotation of a meta-data type: int, float, an object (by its class when the method
    names one; a String parameter also takes a Python str), any value."""
    if type_name in _ANNOTATIONS:
        return _ANNOTATIONS[type_name]
    if type_name == "String":
        return "str | String"
    return type_name + " | None"


def signature_of(info):
    """The method's real signature: positional parameters named by their type, annotated."""
    import inspect

    params = [inspect.Parameter("self", inspect.Parameter.POSITIONAL_ONLY)]
    for k, t in enumerate(info["params"], 1):
        params.append(inspect.Parameter("arg%d" % k, inspect.Parameter.POSITIONAL_ONLY, annotation=annotation(t)))
    return inspect.Signature(params, return_annotation=annotation(info["result"]))


def _make_method(method_id, info):
    call = _plexa.call

    def method(self, *args):
        return call(method_id, self, *args)

    method._method_id = method_id
    method.__signature__ = signature_of(info)
    method.__name__ = info["name"]
    method.__qualname__ = info["owner"] + "." + info["name"]
    method.__doc__ = "%s(%s) -> %s%s" % (
        info["name"], ", ".join(info["params"]), info["result"],
        "" if info["owner"] == info.get("_for") else "    (from %s)" % info["owner"])
    return method


def build_classes(infos):
    """A Python class per plugin class, deriving from the class of its base."""
    by_name = {}
    resolved = {}  # class name -> {method name: method id}
    known = {info["name"] for info in infos}
    ordered, placed = [], set()

    def place(info):
        # A base before the classes derived from it, whatever the registration order.
        if info["name"] in placed:
            return
        placed.add(info["name"])
        if info["base"] in known:
            place(next(i for i in infos if i["name"] == info["base"]))
        ordered.append(info)

    for info in infos:
        place(info)
    for info in ordered:
        base_name = info["base"]
        base = by_name[base_name] if base_name in by_name else Object
        reach = {m["name"]: m["id"] for m in info["methods"]}
        base_reach = resolved.get(base_name, {})
        namespace = {"__slots__": (), "_plexa_name": info["name"], "__module__": "plexa.types"}
        for m in info["methods"]:
            # Only what this class reaches differently from its base: the rest the base gives.
            if base_reach.get(m["name"]) != m["id"]:
                m = dict(m, _for=info["name"])
                namespace[m["name"]] = _make_method(m["id"], m)
        cls = _ClassType(info["name"], (base,), namespace)
        by_name[info["name"]] = cls
        resolved[info["name"]] = reach
    return by_name


# --- the host's own objects ---------------------------------------------------------------------

class FloatArray(Object):
    """A host float array: fa[i] (0-based), len(fa), fa.numpy() (a copy as float32),
    numpy.asarray(fa) (a copy too)."""

    __slots__ = ()
    _builtin_methods = ("numpy",)

    def __len__(self):
        return _plexa.fa_len(self)

    def __getitem__(self, index):
        return _plexa.fa_get(self, index)

    def __setitem__(self, index, value):
        _plexa.fa_set(self, index, value)

    def __iter__(self):
        data = _plexa.fa_numpy(self)
        return iter(data.tolist())

    def numpy(self):
        """The elements as a new float32 NumPy array."""
        return _plexa.fa_numpy(self)

    def __array__(self, dtype=None, copy=None):
        data = _plexa.fa_numpy(self)
        return data if dtype is None else data.astype(dtype)


class String(Object):
    """A host string; str(s) or s.text() is its text."""

    __slots__ = ()
    _builtin_methods = ("text",)

    def text(self):
        return _plexa.string_text(self)

    def __str__(self):
        return _plexa.string_text(self)

    def __len__(self):
        return len(_plexa.string_text(self))


class Buffer(Object):
    """A host memory stream for saveStream/readStream: bytes(), seek(n), size()."""

    __slots__ = ()
    _builtin_methods = ("bytes", "seek", "size")

    def bytes(self):
        return _plexa.buffer_bytes(self)

    def seek(self, offset):
        _plexa.buffer_seek(self, offset)

    def size(self):
        return _plexa.buffer_size(self)

    def __len__(self):
        return _plexa.buffer_size(self)


class Record(Object):
    """A host record whose fields are meta-class members: r["name"] or r.name, set the same way."""

    __slots__ = ()

    def __getitem__(self, key):
        return _plexa.record_get(self, key)

    def __setitem__(self, key, value):
        _plexa.record_set(self, key, value)

    def __getattr__(self, name):
        if name.startswith("__") and name.endswith("__"):
            raise AttributeError(name)
        return _plexa.record_get(self, name)

    def __setattr__(self, name, value):
        _plexa.record_set(self, name, value)


BUILTIN_TYPES = {"FloatArray": FloatArray, "String": String, "Buffer": Buffer, "Record": Record, "Object": Object}


class Constants:
    """plexa.const.NAME: every class constant by name (read-only)."""

    __slots__ = ("_values",)

    def __init__(self, values):
        object.__setattr__(self, "_values", dict(values))

    def __getattr__(self, name):
        values = object.__getattribute__(self, "_values")
        if name in values:
            return values[name]
        if name.startswith("__") and name.endswith("__"):
            raise AttributeError(name)
        _plexa.unknown_constant(name)

    def __setattr__(self, name, value):
        _plexa.constants_read_only()

    def __dir__(self):
        return sorted(object.__getattribute__(self, "_values"))

    def __repr__(self):
        return "<plexa.const: %d constants>" % len(object.__getattribute__(self, "_values"))
