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


def main():
    report = json.loads(run("--runs", "3", "--format", "json"))
    assert report["runs"] == 3 and report["generations"] == 120 and not report["partial"]
    for r in report["run_results"]:
        assert list(r["statistics"]) == NAMES, r["statistics"]
    low = report["ratios"]["vNRpercentage"]["ci95_low"]
    assert low <= report["ratios"]["vNRpercentage"]["mean"]

    per = json.loads(run("--runs", "2", "--format", "json", "--per-generation"))
    assert len(per["per_generation"]) == 80
    assert all(list(row)[2:] == NAMES for row in per["per_generation"])
    assert per["per_generation"][-1]["vNumEventsTotal"] == \
        per["run_results"][1]["statistics"]["vNumEventsTotal"]

    rows = list(csv.DictReader(io.StringIO(run("--runs", "3", "--format", "csv"))))
    assert len(rows) == 3 and all(name in rows[0] for name in NAMES)
    assert [int(r["seed"]) for r in rows] == [9, 10, 11]
    for r, j in zip(rows, report["run_results"]):
        assert int(r["vNumEventsTotal"]) == j["statistics"]["vNumEventsTotal"]
        assert float(r["vNRpercentage"]) == j["statistics"]["vNRpercentage"]

    rows = list(csv.DictReader(io.StringIO(run("--format", "csv", "--per-generation"))))
    assert len(rows) == 40 and list(rows[0])[2:] == NAMES
    print("json and csv parse and hold the twelve statistics")


main()
