"""The Python snippets of the documentation run as written: every ```python block of README.md
and docs/python.md, each as a script of its own in a scratch folder."""

import os
import re
import subprocess

import pytest

import plexa
from conftest import source

DOCS = ["README.md", os.path.join("docs", "python.md")]


def python_blocks(path):
    text = open(source(path)).read()
    return [(text[:m.start()].count("\n") + 1, m.group(1)) for m in re.finditer(r"^```python\n(.*?)^```", text,
                                                                              re.M | re.S)]


@pytest.mark.parametrize("doc", DOCS)
def test_every_python_snippet_runs(doc, tmp_path):
    blocks = python_blocks(doc)
    assert blocks, doc + " has no Python snippet"
    for line, code in blocks:
        script = tmp_path / ("snippet%d.py" % line)
        script.write_text(code)
        env = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(os.path.abspath(plexa.__file__))))
        r = subprocess.run(["/usr/bin/python3", str(script)], cwd=str(tmp_path), env=env, capture_output=True,
                           text=True, timeout=120)
        assert r.returncode == 0, "%s:%d\n%s\n%s" % (doc, line, code, r.stderr)
