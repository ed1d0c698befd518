# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs zelcalc-sim and parses its json and csv output."""
import csv
import io
import json
import subprocess
import sys

NAMES = ["vNumEventsTotal", "vNumPassagesTotal", "vNumPassedTotal", "vPassedAvg",
         "vUnitaryTotal", "vMergedTotal", "vMergedRatioAvg", "vOrigPopulationTotal",
         "vReducedTotal", "vNumExNihiloTotal", "vExNihiloPassageAvg", "vNRpercentage"]


def run(*args):
    return subprocess.run([sys.argv[1], "--seed", "9", "--generations", "40", *args],
                          check=True, capture_output=True, text=True).stdout


def csv_rows(text):
    """The rows of a CSV report, read as any CSV reader reads it: the header first."""
    assert not any(line.startswith("#") for line in text.splitlines()), text
    return list(csv.DictReader(io.StringIO(text)))


def main():
    report = json.loads(run("--runs", "3", "--format", "json"))
    experiment = report["experiment"]
    assert experiment["runs"] == 3 and experiment["generations"] == [40] and experiment["seed"] == 9
    assert report["generations"] == 120 and not report["partial"]
    assert report["tool"] == "zelcalc-sim" and report["version"] and report["model_version"] >= 1
    assert report["command"] == ("zelcalc-sim --timelines 50 --range 900 --ticks 600 "
                                 "--generations 40 --runs 3 --seed 9 --format json"), report["command"]
    seeds = [r["seed"] for r in report["run_results"]]
    assert len(set(seeds)) == 3 and 9 not in seeds, seeds  # derived from the seed, not seed + r
    for r in report["run_results"]:
        assert list(r["statistics"]) == NAMES, r["statistics"]
        assert r["seed_text"] == str(r["seed"])
    ratios = report["points"][0]["ratios"]
    assert ratios["vNRpercentage"]["ci95_low"] <= ratios["vNRpercentage"]["mean"]
    assert set(ratios["vNRpercentage"]) >= {"t", "p_value", "runs"}

    per = json.loads(run("--runs", "2", "--format", "json", "--per-generation"))
    assert len(per["per_generation"]) == 80
    assert all(list(row)[3:15] == NAMES for row in per["per_generation"])
    # Generation by generation, and run by run within a generation.
    assert [(row["generation"], row["run"]) for row in per["per_generation"]] == \
        [(g, r) for g in range(1, 41) for r in range(2)]
    assert per["per_generation"][-1]["vNumEventsTotal"] == \
        per["run_results"][1]["statistics"]["vNumEventsTotal"]

    rows = csv_rows(run("--runs", "3", "--format", "csv"))
    assert len(rows) == 3 and all(name in rows[0] for name in NAMES)
    assert [int(r["seed"]) for r in rows] == seeds
    assert all(r["saturated"] == "false" for r in rows)
    for r, j in zip(rows, report["run_results"]):
        assert int(r["vNumEventsTotal"]) == j["statistics"]["vNumEventsTotal"]
        assert float(r["vNRpercentage"]) == j["statistics"]["vNRpercentage"]

    rows = csv_rows(run("--format", "csv", "--per-generation"))
    assert len(rows) == 40 and list(rows[0])[7:19] == NAMES
    assert list(rows[0])[:7] == ["timelines", "range", "ticks", "run", "seed", "generation",
                                 "saturated"]
    # A generation's own counts add up to the cumulative ones.
    assert sum(int(r["events_in_generation"]) for r in rows) == int(rows[-1]["vNumEventsTotal"])
    print("json and csv parse and hold the twelve statistics")


main()
