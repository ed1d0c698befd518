# SPDX-License-Identifier: GPL-3.0-or-later
"""The Calculator For Ulmora's model in Python: studies as zelcalc-sim runs them,
computed in memory, their results as pandas DataFrames, and the window's chart
of any generation as a numpy array.

    import zelcalc
    result = zelcalc.run_study(ticks=range(300, 901, 100), generations=20_000,
                               runs=30, seed=1)
    result.points   # one row per point: runs, and per ratio mean, ci95_low,
                    # ci95_high, t and p_value against the theory
    result.runs     # one row per point and run: seed, generations, events and
                    # the twelve statistics
"""

import json
import operator
import os
import warnings
from dataclasses import dataclass, field
from typing import Optional

import numpy as np
import pandas as pd

from . import _zelcalc

__all__ = ["StudyResult", "run_study", "chart", "read_report", "merge", "RATIOS"]

__version__ = _zelcalc.version

# The three ratios: (statistic, the window's label, theory).
RATIOS = tuple(tuple(r) for r in _zelcalc.ratios)

STATISTICS = (
    "vNumEventsTotal", "vNumPassagesTotal", "vNumPassedTotal", "vPassedAvg", "vUnitaryTotal",
    "vMergedTotal", "vMergedRatioAvg", "vOrigPopulationTotal", "vReducedTotal",
    "vNumExNihiloTotal", "vExNihiloPassageAvg", "vNRpercentage",
)
_AVERAGES = {"vPassedAvg", "vMergedRatioAvg", "vExNihiloPassageAvg", "vNRpercentage"}
_OWN_COUNTS = ("events", "passages", "unitary", "merged", "ex_nihilo", "passed", "reduced")
_COUNTER_LIMIT = 2147483647


@dataclass
class StudyResult:
    """A study's results.

    runs: one row per point and run; points: one row per point, with each
    ratio's mean, 95 % interval and t test against its theory; per_generation:
    the statistics after every (every-th) generation, or None; partial: the
    study was stopped before all its generations were done.
    """

    runs: pd.DataFrame
    points: pd.DataFrame
    per_generation: Optional[pd.DataFrame]
    partial: bool
    experiment: dict
    stopping: Optional[dict] = None
    stopped_by: Optional[str] = None
    missing_runs: list = field(default_factory=list)


# --- arguments, written as zelcalc-sim's options read them ---

def _whole(option, value):
    if isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{option}: expected a whole number, not bool")
    try:
        return str(operator.index(value))
    except TypeError:
        raise TypeError(
            f"{option}: expected a whole number, not {type(value).__name__}") from None


def _count_text(option, value):
    return value if isinstance(value, str) else _whole(option, value)


def _values_text(option, value):
    """One value, a list, a range or zelcalc-sim's own text ("50:900:5")."""
    if isinstance(value, str):
        return value
    if isinstance(value, range) and len(value) > 0 and value.step > 0:
        return f"{value.start}:{value[-1]}:{value.step}"
    if isinstance(value, (list, tuple, range, np.ndarray, pd.Series)):
        return ",".join(_whole(option, v) for v in value)
    try:
        return _whole(option, value)
    except TypeError:
        raise TypeError(f"{option}: expected a whole number, a list or a range of them, "
                        f"not {type(value).__name__}") from None


def _number_text(option, value):
    if isinstance(value, str):
        return value
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, (int, float, np.number)):
        raise TypeError(f"{option}: expected a number, not {type(value).__name__}")
    if isinstance(value, (int, np.integer)):
        return str(value)
    return repr(float(value))


def _shard_text(value):
    if isinstance(value, str):
        return value
    if isinstance(value, tuple) and len(value) == 2:
        return f"{_whole('--shard', value[0])}/{_whole('--shard', value[1])}"
    raise TypeError(f"--shard: expected (K, N) or 'K/N', not {type(value).__name__}")


def _arguments(timelines, range_, ticks, generations, runs, seed, generator_seed, threads,
               per_generation, every, shard, until_halfwidth, max_runs):
    """zelcalc-sim's arguments, each as --option=text, for its command line to read."""
    given = [("--timelines", _values_text("--timelines", timelines)),
             ("--range", _values_text("--range", range_)),
             ("--ticks", _values_text("--ticks", ticks)),
             ("--generations", _values_text("--generations", generations)),
             ("--runs", _count_text("--runs", runs))]
    for option, value in (("--seed", seed), ("--generator-seed", generator_seed),
                          ("--threads", threads), ("--max-runs", max_runs)):
        if value is not None:
            given.append((option, _count_text(option, value)))
    if not isinstance(per_generation, (bool, np.bool_)):
        raise TypeError(f"per_generation: expected bool, not {type(per_generation).__name__}")
    if per_generation or every != 1:
        given.append(("--every", _count_text("--every", every)))
    if shard is not None:
        given.append(("--shard", _shard_text(shard)))
    if until_halfwidth is not None:
        given.append(("--until-halfwidth", _number_text("--until-halfwidth", until_halfwidth)))
    arguments = [f"{option}={text}" for option, text in given]
    # The rows are kept in memory; the format only lets the command line take them.
    return arguments + (["--per-generation", "--format=json"] if per_generation else [])


# --- progress ---

class _Progress:
    """A tqdm bar over the generations, made once the total is known."""

    def __init__(self, tqdm):
        self._tqdm = tqdm
        self._bar = None

    def __call__(self, done, total):
        if self._bar is None:
            self._bar = self._tqdm(total=total, unit="gen", unit_scale=True, leave=False)
        self._bar.update(done - self._bar.n)

    def close(self):
        if self._bar is not None:
            self._bar.close()


def _progress_of(progress):
    """A callable(done, total) or None: progress=None shows a tqdm bar where
    tqdm is installed, False none, a callable is called itself."""
    if progress is False:
        return None
    if callable(progress):
        return progress
    try:
        from tqdm import tqdm
    except ImportError:
        if progress:
            raise
        return None
    try:
        # A notebook's own bar where Jupyter's widgets are installed; tqdm
        # refuses to draw it without them, and the text bar serves.
        import ipywidgets  # noqa: F401
        from tqdm.auto import tqdm
    except ImportError:
        pass
    return _Progress(tqdm)


# --- DataFrames ---

def _none_for_zero(frame, columns):
    for column in columns:
        values = frame[column].to_numpy()
        frame[column] = pd.arrays.IntegerArray(values, values == 0)
    return frame


def _runs_frame(columns):
    return _none_for_zero(pd.DataFrame(columns), ("saturated_at", "last_event_generation"))


def run_study(*, timelines=50, range=900, ticks=600, generations=1000, runs=1, seed=None,
              generator_seed=None, threads=None, per_generation=False, every=1, shard=None,
              until_halfwidth=None, max_runs=None, progress=None):
    """Runs the study zelcalc-sim runs for the same options, with the same results.

    timelines, range, ticks and generations take one value, a list, a range or
    zelcalc-sim's text ("50:900:5"): a sweep. Without seed (or generator_seed)
    the seed is taken from the clock; result.experiment["seed"] names it.
    threads: by default the CPUs this process may use. Ctrl-C stops the runs at
    the end of a generation and returns the results so far, marked partial.
    Bad arguments raise ValueError with zelcalc-sim's message, or TypeError.
    """
    given = _arguments(timelines, range, ticks, generations, runs, seed, generator_seed,
                       threads, per_generation, every, shard, until_halfwidth, max_runs)
    watch = _progress_of(progress)
    try:
        outcome = _zelcalc.run_study(given, watch)
    finally:
        if isinstance(watch, _Progress):
            watch.close()
    # Ctrl-C after the last generation leaves the results whole.
    stopped_by = "KeyboardInterrupt" if outcome["interrupted"] and outcome["partial"] else None
    if outcome["partial"]:
        warnings.warn("zelcalc: the study was stopped"
                      + (f" by {stopped_by}" if stopped_by else "")
                      + "; the results are those of the generations done", RuntimeWarning,
                      stacklevel=2)
    rows = outcome["per_generation"]
    return StudyResult(
        runs=_runs_frame(outcome["runs"]),
        points=pd.DataFrame(outcome["points"]),
        per_generation=None if rows is None else pd.DataFrame(rows),
        partial=outcome["partial"],
        experiment=outcome["experiment"],
        stopping=outcome["stopping"],
        stopped_by=stopped_by)


def chart(*, generator_seed=None, generation, groups=False, seed=None):
    """The window's chart of one generation, its exact pixels, as a numpy
    uint8 array of shape (261, 616, 3): of the run with this generator seed, or
    of run 0 of a study on `seed`. groups: the group view's colours."""
    if (generator_seed is None) == (seed is None):
        raise ValueError("--chart: needs --seed S or --generator-seed G (one of them)")
    if generator_seed is None:
        generator_seed = _zelcalc.run_seed(int(_whole("--seed", seed)), 0)
    if not isinstance(groups, (bool, np.bool_)):
        raise TypeError(f"groups: expected bool, not {type(groups).__name__}")
    return _zelcalc.chart(int(_whole("--generator-seed", generator_seed)),
                          _count_text("--generation", generation), bool(groups))


# --- reports ---

def _per_generation_frame(rows, runs):
    """The per-generation rows of a JSON report, or None."""
    if rows is None:
        return None
    where = runs.set_index(["point", "run"])
    table = {name: [] for name in ("point", "timelines", "range", "ticks", "run", "seed",
                                   "generation", "saturated", *STATISTICS,
                                   *(f"{c}_in_generation" for c in _OWN_COUNTS))}
    for row in rows:
        at = where.loc[(row["point"], row["run"])]
        for name in ("point", "run", "generation"):
            table[name].append(row[name])
        for name in ("timelines", "range", "ticks", "seed"):
            table[name].append(at[name])
        table["saturated"].append(any(row[s] == _COUNTER_LIMIT for s in STATISTICS
                                      if s not in _AVERAGES))
        for name in STATISTICS:
            table[name].append(np.nan if row[name] is None else row[name])
        for name in _OWN_COUNTS:
            table[f"{name}_in_generation"].append(row["generation_counts"][name])
    frame = pd.DataFrame(table)
    return frame.astype({"seed": np.uint64, **{s: np.float64 for s in _AVERAGES}})


def read_report(path):
    """A zelcalc-sim JSON report (a study's or a shard's) as a StudyResult,
    read as zelcalc-sim merge reads it: a report of another version or of
    other rules of the model, or a damaged one, raises ValueError."""
    path = os.fspath(path)
    read = _zelcalc.read_report(path)
    # How the study ended and its rows, which the merge has no use for.
    with open(path, encoding="utf-8") as file:
        report = json.load(file)
    runs = _runs_frame(read["runs"])
    return StudyResult(
        runs=runs,
        points=pd.DataFrame(read["points"]),
        per_generation=_per_generation_frame(report.get("per_generation"), runs),
        partial=bool(report.get("partial", False)),
        experiment=read["experiment"],
        stopping=report.get("stopping"),
        stopped_by=report.get("stopped_by"),
        missing_runs=[(m["point"], m["run"]) for m in report.get("missing_runs") or []])


def merge(paths, *, allow_missing=False):
    """The shards' JSON reports of one study taken together by zelcalc-sim
    merge's own code: a StudyResult whose points are those of the whole study.
    Files of another study or a run in two files raise ValueError; so do
    missing runs (a stopped shard's unfinished ones among them) unless
    allow_missing, when result.missing_runs names them."""
    paths = [paths] if isinstance(paths, (str, os.PathLike)) else list(paths)
    if not paths:
        raise ValueError("merge: needs the result files (JSON) to merge")
    merged = _zelcalc.merge([os.fspath(p) for p in paths], bool(allow_missing))
    return StudyResult(
        runs=_runs_frame(merged["runs"]),
        points=pd.DataFrame(merged["points"]),
        per_generation=None,
        partial=False,
        experiment=merged["experiment"],
        stopping=merged["stopping"],
        missing_runs=[tuple(m) for m in merged["missing_runs"]])
