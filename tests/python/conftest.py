# SPDX-License-Identifier: GPL-3.0-or-later
"""What the tests of the Python module share: zelcalc-sim itself, run on the
same experiments, and the comparison of its reports with the module's
DataFrames."""

import json
import math
import os
import subprocess

import pytest

STATISTICS = (
    "vNumEventsTotal", "vNumPassagesTotal", "vNumPassedTotal", "vPassedAvg", "vUnitaryTotal",
    "vMergedTotal", "vMergedRatioAvg", "vOrigPopulationTotal", "vReducedTotal",
    "vNumExNihiloTotal", "vExNihiloPassageAvg", "vNRpercentage",
)
RATIO_COLUMNS = ("mean", "ci95_low", "ci95_high", "t", "p_value")


def sim_path():
    return os.environ.get("ZELCALC_SIM", "zelcalc-sim")


def run_sim(args, expect=0):
    """zelcalc-sim's standard output for these arguments."""
    done = subprocess.run([sim_path(), *args], capture_output=True, text=True, check=False)
    assert done.returncode == expect, done.stderr
    return done.stdout if expect == 0 else done.stderr


def sim_json(args, tmp_path=None, name="report.json"):
    """zelcalc-sim's JSON report; also written to tmp_path/name when given."""
    text = run_sim([*args, "--format", "json"])
    if tmp_path is not None:
        (tmp_path / name).write_text(text)
    return json.loads(text)


def same(a, b):
    """Bit for bit, a missing value (None, NaN, <NA>) only where the other has one."""
    missing = lambda v: v is None or v is getattr(__import__("pandas"), "NA") or (
        isinstance(v, float) and math.isnan(v))
    if missing(a) or missing(b):
        return missing(a) and missing(b)
    return a == b


def assert_runs_match(frame, run_results):
    assert len(frame) == len(run_results)
    for row, entry in zip(frame.to_dict("records"), run_results):
        for name in ("point", "run", "seed", "generations", "events", "attempts", "saturated",
                     "saturated_at", "last_event_generation"):
            assert same(row[name], entry[name]), (name, row[name], entry[name])
        for name in STATISTICS:
            assert same(row[name], entry["statistics"][name]), (name, row, entry)


def assert_points_match(frame, points):
    assert len(frame) == len(points)
    for row, point in zip(frame.to_dict("records"), points):
        for name in ("timelines", "range", "ticks", "generations", "runs",
                     "generations_simulated", "events"):
            assert row[name] == point[name], name
        for ratio, entry in point["ratios"].items():
            for column in RATIO_COLUMNS:
                assert same(row[f"{ratio}_{column}"], entry[column]), (ratio, column)


@pytest.fixture
def sim():
    return run_sim
