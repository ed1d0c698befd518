# SPDX-License-Identifier: GPL-3.0-or-later
"""The example notebook of docs/ runs from start to end."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

import zelcalc

pytest.importorskip("nbconvert")
pytest.importorskip("matplotlib")

DOCS = Path(os.environ.get("ZELCALC_DOCS", Path(__file__).parents[2] / "docs"))


def test_example_notebook_runs(tmp_path):
    # The kernel imports the zelcalc these tests import.
    here = str(Path(zelcalc.__file__).parents[1])
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(
        p for p in (here, os.environ.get("PYTHONPATH")) if p))
    done = subprocess.run(
        [sys.executable, "-m", "nbconvert", "--to", "notebook", "--execute",
         "--ExecutePreprocessor.timeout=120", "--output-dir", str(tmp_path),
         str(DOCS / "python-example.ipynb")],
        capture_output=True, text=True, check=False, cwd=tmp_path, env=env)
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "python-example.ipynb").exists()
