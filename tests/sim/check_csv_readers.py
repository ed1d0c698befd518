# SPDX-License-Identifier: GPL-3.0-or-later
"""zelcalc-sim's CSV reports read by Python's csv module and by pandas.read_csv,
both with their default settings: the header is the first line, every line
after it a row of as many fields, the numbers typed as numbers and equal to
those of the JSON report of the same study."""
import csv
import io
import json
import math
import os
import subprocess
import sys
import tempfile

import pandas

PROGRAM = sys.argv[1]


def run(*args, cwd=None):
    return subprocess.run([PROGRAM, *args], check=True, capture_output=True, text=True,
                          cwd=cwd).stdout


def read_both(text, rows, name):
    """The report through both readers, checked to agree on its shape."""
    assert not any(line.startswith("#") for line in text.splitlines()), name
    lines = list(csv.reader(io.StringIO(text)))
    header, body = lines[0], lines[1:]
    assert len(body) == rows and all(len(r) == len(header) for r in body), (name, len(body))
    frame = pandas.read_csv(io.StringIO(text))
    assert list(frame.columns) == header and len(frame) == rows, (name, list(frame.columns))
    return frame


def main():
    study = ["--seed", "9", "--generations", "40"]

    # A row per run, its numbers those of the JSON report.
    frame = read_both(run(*study, "--runs", "3", "--format", "csv"), 3, "runs")
    report = json.loads(run(*study, "--runs", "3", "--format", "json"))
    assert str(frame["vNRpercentage"].dtype) == "float64", frame.dtypes
    assert str(frame["vNumEventsTotal"].dtype) == "int64", frame.dtypes
    for (_, row), result in zip(frame.iterrows(), report["run_results"]):
        assert str(row["seed"]) == result["seed_text"]
        for name, value in result["statistics"].items():
            # pandas' default parser of floats may miss the last bit.
            assert math.isclose(row[name], value, rel_tol=1e-15), (name, row[name], value)
    exact = list(csv.DictReader(io.StringIO(run(*study, "--runs", "3", "--format", "csv"))))
    for row, result in zip(exact, report["run_results"]):
        for name, value in result["statistics"].items():
            assert float(row[name]) == value, (name, row[name], value)

    # A row per point of a sweep.
    frame = read_both(run(*study, "--runs", "2", "--ticks", "100,300", "--format", "csv"), 2,
                      "sweep")
    assert list(frame["ticks"]) == [100, 300] and list(frame["runs"]) == [2, 2]
    assert str(frame["vMergedRatioAvg_ci95_low"].dtype) == "float64", frame.dtypes

    # A row per generation and run; an average not yet computed reads as NaN.
    frame = read_both(run(*study, "--runs", "2", "--per-generation", "--format", "csv"), 80,
                      "per generation")
    assert list(frame["generation"][:4]) == [1, 1, 2, 2] and list(frame["run"][:2]) == [0, 1]
    assert frame["events_in_generation"].sum() == frame["vNumEventsTotal"].iloc[-2:].sum()

    # A merge that did without a shard: only its rows, nothing said in the CSV.
    with tempfile.TemporaryDirectory() as folder:
        for k in (1, 2):
            with open(os.path.join(folder, f"shard{k}.json"), "w", encoding="utf-8") as out:
                out.write(run(*study, "--runs", "4", "--shard", f"{k}/2", "--format", "json"))
        merged = run("merge", "--allow-missing", "--format", "csv", "shard1.json", cwd=folder)
    frame = read_both(merged, 2, "merge")
    assert list(frame["run"]) == [0, 2]
    print("csv and pandas read every CSV report with their defaults")


main()
