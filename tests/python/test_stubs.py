"""Real signatures and type stubs: the plugin's methods have signatures from the meta-data, and the
built package carries a py.typed marker and stubs that are what the package is now, covering every
public name and every plugin class with its methods."""

import ast
import inspect
import os

import plexa
from plexa import _stubs

PACKAGE = os.path.dirname(os.path.abspath(plexa.__file__))


def test_plugin_methods_have_signatures_from_the_meta_data():
    # The annotations are names (the classes they name are made from the same meta-data).
    assert str(inspect.signature(plexa.types.SyInput.setResetValue)) == "(self, arg1: 'float', /) -> 'None'"
    assert str(inspect.signature(plexa.types.SyInput.connect)) == \
        "(self, arg1: 'Object | None', arg2: 'int', /) -> 'Object | None'"
    assert str(inspect.signature(plexa.types.SyModule.getInputByName)) == \
        "(self, arg1: 'str | String', /) -> 'Object | None'"
    assert "SyModule" in plexa.types.__dict__ and plexa.types.SyModule.__module__ == "plexa.types"


def test_the_built_stubs_are_current_and_cover_the_package(tmp_path):
    assert os.path.exists(os.path.join(PACKAGE, "py.typed"))
    _stubs.main(str(tmp_path))
    for name in ("types.pyi", "__init__.pyi"):
        with open(os.path.join(PACKAGE, name)) as built, open(str(tmp_path / name)) as fresh:
            assert built.read() == fresh.read(), name + " is not what the package is now"

    tree = ast.parse((tmp_path / "__init__.pyi").read_text())
    stubbed = {n.name for n in tree.body if isinstance(n, (ast.FunctionDef, ast.ClassDef))} | \
        {n.target.id for n in tree.body if isinstance(n, ast.AnnAssign)}
    public = {n for n in vars(plexa) if not n.startswith("_") and not inspect.ismodule(getattr(plexa, n))}
    assert public <= stubbed and {"render", "batch", "imap", "seed", "WorkerError", "Error"} <= stubbed
    render = next(n for n in tree.body if isinstance(n, ast.FunctionDef) and n.name == "render")
    assert [a.arg for a in render.args.args][:3] == ["out", "seconds", "frames"]

    classes = {n.name: n for n in ast.parse((tmp_path / "types.pyi").read_text()).body if isinstance(n, ast.ClassDef)}
    assert set(classes) == {n for n, c in vars(plexa.types).items() if isinstance(c, type)}
    for name, node in classes.items():
        own = {n for n, f in vars(getattr(plexa.types, name)).items() if callable(f) and not n.startswith("_")}
        assert {f.name for f in node.body if isinstance(f, ast.FunctionDef)} == own, name
    assert ast.unparse(classes["SyModuleFltMoog1"].bases[0]) == "SyModule"
