# SPDX-License-Identifier: GPL-3.0-or-later
"""How a study behaves in a notebook: Ctrl-C stops it with partial results and
no thread left behind, the GIL is free while it runs, progress is reported."""

import os
import signal
import sys
import threading
import time

import pytest

import zelcalc

# Far more than the tests wait for: only a stop ends these studies.
ENDLESS = dict(generations=10**9, runs=2, seed=1, threads=2)


def threads_of_this_process():
    return len(os.listdir("/proc/self/task"))


def interrupt_after(seconds):
    timer = threading.Timer(seconds, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    return timer


def test_ctrl_c_stops_with_partial_results_and_no_thread_left():
    before = threads_of_this_process()
    timer = interrupt_after(0.5)
    with pytest.warns(RuntimeWarning, match="KeyboardInterrupt"):
        result = zelcalc.run_study(progress=False, **ENDLESS)
    timer.join()
    assert result.partial and result.stopped_by == "KeyboardInterrupt"
    assert (result.runs["generations"] > 0).all()
    assert (result.runs["generations"] < ENDLESS["generations"]).all()
    # Each run stopped at a generation's end: its statistics are a whole run's.
    again = zelcalc.run_study(generations=int(result.runs["generations"][0]), runs=1, seed=1,
                              progress=False)
    assert again.runs.iloc[0]["vMergedRatioAvg"] == result.runs.iloc[0]["vMergedRatioAvg"]
    assert threads_of_this_process() == before


def test_ctrl_c_in_the_progress_bar_s_code_stops_as_well():
    # Ctrl-C raises KeyboardInterrupt in whatever Python code runs then:
    # often the progress bar's.
    calls = []

    def interrupted(done, total):
        calls.append(done)
        if len(calls) == 3:
            raise KeyboardInterrupt

    before = threads_of_this_process()
    with pytest.warns(RuntimeWarning, match="KeyboardInterrupt"):
        result = zelcalc.run_study(progress=interrupted, **ENDLESS)
    assert result.partial and result.stopped_by == "KeyboardInterrupt"
    assert (result.runs["generations"] > 0).all()
    assert len(calls) == 3
    assert threads_of_this_process() == before


def test_ctrl_c_during_per_generation_rows_keeps_the_rows_so_far():
    timer = interrupt_after(0.3)
    with pytest.warns(RuntimeWarning):
        result = zelcalc.run_study(progress=False, per_generation=True, every=1000, **ENDLESS)
    timer.join()
    rows = result.per_generation
    assert result.partial and len(rows) > 0
    assert (rows.groupby("run")["generation"].diff().dropna() == 1000).all()


def test_the_gil_is_free_while_the_runs_go_on():
    ticks = []
    stop = threading.Event()

    def count():
        while not stop.is_set():
            ticks.append(time.monotonic())
            time.sleep(0.01)

    counter = threading.Thread(target=count)
    counter.start()
    zelcalc.run_study(generations=300_000, runs=2, seed=1, threads=2, progress=False)
    stop.set()
    counter.join()
    assert len(ticks) > 5


def test_progress_reaches_the_total_and_its_error_stops_the_study():
    seen = []
    zelcalc.run_study(generations=400_000, runs=2, seed=1, threads=2,
                      progress=lambda done, total: seen.append((done, total)))
    assert seen and all(total == 800_000 for _, total in seen)
    assert [done for done, _ in seen] == sorted(done for done, _ in seen)

    def fail(done, total):
        raise OSError("the progress bar broke")

    with pytest.raises(OSError, match="progress bar broke"):
        zelcalc.run_study(progress=fail, **ENDLESS)


def test_a_tqdm_bar_where_tqdm_is_installed_and_quiet_where_it_is_not(capfd, monkeypatch):
    pytest.importorskip("tqdm")
    study = dict(generations=200_000, runs=2, seed=1, threads=2)
    zelcalc.run_study(**study)
    assert "gen" in capfd.readouterr().err
    # As if tqdm were not installed.
    monkeypatch.setitem(sys.modules, "tqdm", None)
    monkeypatch.setitem(sys.modules, "tqdm.auto", None)
    zelcalc.run_study(**study)
    assert capfd.readouterr() == ("", "")
