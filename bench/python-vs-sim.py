#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The same study through the Python module and through zelcalc-sim, timed
side by side (wall time, best of several alternating rounds), and checked to
give the same results.

Usage: /usr/bin/python3 bench/python-vs-sim.py BUILD-DIR [RUNS GENERATIONS [THREADS]]
"""

import json
import os
import subprocess
import sys
import time

build = sys.argv[1]
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 30
generations = int(sys.argv[3]) if len(sys.argv) > 3 else 100_000
threads = sys.argv[4] if len(sys.argv) > 4 else None
sys.path.insert(0, os.path.join(build, "python", "package"))
import zelcalc  # noqa: E402

sim = os.path.join(build, "sim", "zelcalc-sim")
args = [sim, "--runs", str(runs), "--generations", str(generations), "--seed", "1",
        "--format", "json"] + (["--threads", threads] if threads else [])
options = dict(runs=runs, generations=generations, seed=1, progress=False,
               threads=int(threads) if threads else None)


def timed(work):
    started = time.perf_counter()
    value = work()
    return time.perf_counter() - started, value


best_sim = best_python = float("inf")
for _ in range(5):
    seconds, text = timed(lambda: subprocess.run(args, capture_output=True, text=True,
                                                 check=True).stdout)
    best_sim = min(best_sim, seconds)
    seconds, result = timed(lambda: zelcalc.run_study(**options))
    best_python = min(best_python, seconds)

report = json.loads(text)
same = all(float(row["vMergedRatioAvg"]) == entry["statistics"]["vMergedRatioAvg"]
           for row, entry in zip(result.runs.to_dict("records"), report["run_results"]))
print(f"{runs} runs x {generations} generations, threads {threads or 'default'}")
print(f"zelcalc-sim      {best_sim:.3f} s")
print(f"zelcalc (Python) {best_python:.3f} s  ({100 * (best_python / best_sim - 1):+.1f} %)")
print("same results" if same else "RESULTS DIFFER")
