# SPDX-License-Identifier: GPL-3.0-or-later
"""The module's studies are zelcalc-sim's: the same experiment gives the same
runs, points and per-generation rows, bit for bit."""

import io

import numpy as np
import pandas as pd
import pytest

import zelcalc
from conftest import assert_points_match, assert_runs_match, run_sim, same, sim_json


def cli(**options):
    """zelcalc-sim's arguments for the module's keyword arguments."""
    args = []
    for name, value in options.items():
        if isinstance(value, (list, range)):
            value = ",".join(map(str, value))
        elif isinstance(value, tuple):
            value = f"{value[0]}/{value[1]}"
        args += ["--" + name.replace("_", "-"), str(value)]
    return args


EXPERIMENTS = {
    "one run": dict(generations=300, seed=11),
    "runs at other sizes": dict(timelines=20, range=5000, ticks=700, generations=200, runs=5,
                                seed=3),
    "small population dying out": dict(timelines=5, generations=400, runs=6, seed=2),
    "sweep of two parameters": dict(ticks=range(300, 901, 300), timelines=[20, 50],
                                    generations=100, runs=4, seed=1),
    "sweep of generations": dict(generations=[1, 2, 50], runs=3, seed=5),
    "shard": dict(generations=100, runs=7, seed=9, shard=(2, 3)),
    "stopping rule": dict(generations=200, runs=3, seed=4, until_halfwidth=0.5, max_runs=12),
    "generator seed": dict(generations=150, generator_seed=6791897765849424158),
}


@pytest.mark.parametrize("options", EXPERIMENTS.values(), ids=EXPERIMENTS.keys())
def test_study_is_zelcalc_sims(options):
    report = sim_json(cli(**options))
    result = zelcalc.run_study(threads=3, progress=False, **options)
    assert_runs_match(result.runs, report["run_results"])
    assert_points_match(result.points, report["points"])
    assert result.partial is False and report["partial"] is False
    assert result.per_generation is None
    assert (result.stopping is None) == (report["stopping"] is None)
    if result.stopping is not None:
        assert result.stopping["ended_by"] == report["stopping"]["ended_by"]
        assert result.stopping["runs"] == report["stopping"]["runs"]


def test_results_do_not_depend_on_the_threads():
    options = dict(ticks=[400, 600], generations=80, runs=5, seed=8, progress=False)
    one = zelcalc.run_study(threads=1, **options)
    many = zelcalc.run_study(threads=4, **options)
    pd.testing.assert_frame_equal(one.runs, many.runs)
    pd.testing.assert_frame_equal(one.points, many.points)


def test_columns_are_those_of_zelcalc_sims_csv():
    def header(**options):
        lines = run_sim(cli(**options) + ["--format", "csv"]).splitlines()
        return next(line for line in lines if not line.startswith("#")).split(",")

    sweep = zelcalc.run_study(ticks=[300, 600], generations=20, runs=2, seed=1, progress=False)
    names = header(ticks=[300, 600], generations=20, runs=2, seed=1)
    assert list(sweep.points.columns[:len(names)]) == names
    single = zelcalc.run_study(generations=20, runs=2, seed=1, progress=False)
    assert set(header(generations=20, runs=2, seed=1)) <= set(single.runs.columns)


@pytest.mark.parametrize("every", [1, 7])
def test_per_generation_rows_are_zelcalc_sims_csv(every):
    options = dict(ticks=[300, 600], generations=40, runs=3, seed=6, every=every)
    text = run_sim(cli(**options) + ["--per-generation", "--format", "csv"])
    expected = pd.read_csv(io.StringIO(text), comment="#", float_precision="round_trip")
    result = zelcalc.run_study(per_generation=True, progress=False, **options)
    rows = result.per_generation
    assert len(rows) == len(expected)
    for column in expected.columns:
        got = rows[column].to_numpy()
        want = expected[column].to_numpy()
        if column == "saturated":
            want = want.astype(bool)
        assert all(same(a, b) for a, b in zip(got, want)), column


def test_a_clock_seed_is_named_and_replays():
    first = zelcalc.run_study(generations=50, runs=2, progress=False)
    assert first.experiment["seed_from_clock"] is True
    again = zelcalc.run_study(generations=50, runs=2, seed=first.experiment["seed"],
                              progress=False)
    pd.testing.assert_frame_equal(first.runs, again.runs)


def test_reports_read_back_into_the_same_result(tmp_path):
    options = dict(ticks=[300, 600], generations=30, runs=3, seed=12)
    sim_json(cli(**options) + ["--per-generation"], tmp_path)
    read = zelcalc.read_report(tmp_path / "report.json")
    result = zelcalc.run_study(per_generation=True, progress=False, **options)
    pd.testing.assert_frame_equal(read.runs, result.runs)
    pd.testing.assert_frame_equal(read.points, result.points)
    pd.testing.assert_frame_equal(read.per_generation, result.per_generation)


@pytest.mark.parametrize("points", [dict(), dict(timelines=[20, 50])], ids=["one point", "sweep"])
def test_shards_merge_into_the_whole_study(tmp_path, points):
    options = dict(generations=60, runs=7, seed=21, **points)
    files = []
    for k in (1, 2, 3):
        sim_json(cli(**options, shard=(k, 3)), tmp_path, f"shard{k}.json")
        files.append(tmp_path / f"shard{k}.json")
    merged = zelcalc.merge(files)
    whole = zelcalc.run_study(progress=False, **options)
    pd.testing.assert_frame_equal(merged.runs, whole.runs)
    pd.testing.assert_frame_equal(merged.points, whole.points)
    assert not merged.missing_runs


# The files of each refusal, among a.json and b.json (shards of two studies)
# and a text report.
REFUSALS = {
    "runs missing": ["a.json"],
    "shards of two studies": ["a.json", "b.json"],
    "a run in two files": ["a.json", "a.json"],
    "not a JSON report": ["text.txt"],
    "no such file": ["none.json"],
}


@pytest.mark.parametrize("names", REFUSALS.values(), ids=REFUSALS.keys())
def test_merge_refuses_as_zelcalc_sim_merge_does(tmp_path, names):
    sim_json(cli(generations=20, runs=4, seed=1, shard=(1, 2)), tmp_path, "a.json")
    sim_json(cli(generations=20, runs=4, seed=2, shard=(2, 2)), tmp_path, "b.json")
    (tmp_path / "text.txt").write_text(run_sim(cli(generations=20, seed=1)))
    files = [tmp_path / name for name in names]
    told = run_sim(["merge", *map(str, files)], expect=2).strip()
    with pytest.raises(ValueError) as raised:
        zelcalc.merge(files)
    assert str(raised.value) == told[len("zelcalc-sim: "):]


def test_merge_without_missing_runs_when_allowed(tmp_path):
    sim_json(cli(generations=20, runs=4, seed=1, shard=(1, 2)), tmp_path, "a.json")
    some = zelcalc.merge([tmp_path / "a.json"], allow_missing=True)
    assert list(some.runs["run"]) == [0, 2]
    assert some.missing_runs == [(0, 1), (0, 3)]
    assert list(some.points["runs"]) == [2]
    assert np.isfinite(some.points["vMergedRatioAvg_mean"]).all()


def test_a_report_of_another_version_is_refused(tmp_path):
    report = sim_json(cli(generations=20, runs=2, seed=1))
    report["version"] = "0.0.1"
    (tmp_path / "old.json").write_text(__import__("json").dumps(report))
    with pytest.raises(ValueError, match="was made by zelcalc-sim 0.0.1, not by this version"):
        zelcalc.read_report(tmp_path / "old.json")
