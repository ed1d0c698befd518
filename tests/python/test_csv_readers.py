# SPDX-License-Identifier: GPL-3.0-or-later
"""zelcalc-sim's CSV reports read with the readers' default settings."""

import csv
import io

import pandas as pd
import pytest

from conftest import run_sim

REPORTS = {
    "runs": ["--generations", "20", "--runs", "3", "--seed", "1"],
    "sweep": ["--generations", "20", "--runs", "3", "--seed", "1", "--ticks", "300,600"],
    "per generation": ["--generations", "5", "--runs", "2", "--seed", "1", "--per-generation"],
    "shard": ["--generations", "20", "--runs", "3", "--seed", "1", "--shard", "1/2"],
}


# Readers with their default settings take the first line for the header
# and every line after it for data.
@pytest.mark.parametrize("args", REPORTS.values(), ids=REPORTS.keys())
def test_csv_reads_with_default_settings(args):
    text = run_sim(args + ["--format", "csv"])
    rows = list(csv.reader(io.StringIO(text)))
    header = rows[0]
    assert header[0] in ("run", "timelines")
    assert all(len(row) == len(header) for row in rows)
    frame = pd.read_csv(io.StringIO(text))
    assert list(frame.columns) == header
    assert len(frame) == len(rows) - 1
    assert all(pd.api.types.is_numeric_dtype(frame[c]) or c == "saturated"
               for c in frame.columns)
