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
    """The rows of a CSV report, read past its comment lines as an analysis would."""
    lines = text.splitlines()
    assert lines[0].startswith("# zelcalc-sim "), lines[0]
    assert lines[1].startswith("# command: zelcalc-sim "), lines[1]
    return list(csv.DictReader(io.StringIO("\n".join(l for l in lines if not l.startswith("#")))))


def main():
    report = json.loads(run("--runs", "3", "--format", "json"))
    assert report["runs"] == 3 and report["generations"] == 120 and not report["partial"]
    assert report["tool"] == "zelcalc-sim" and report["version"]
    assert report["command"].startswith("zelcalc-sim --seed 9 --generations 40 --runs 3")
    for r in report["run_results"]:
        assert list(r["statistics"]) == NAMES, r["statistics"]
        assert r["seed_text"] == str(r["seed"])
    low = report["ratios"]["vNRpercentage"]["ci95_low"]
    assert low <= report["ratios"]["vNRpercentage"]["mean"]

    per = json.loads(run("--runs", "2", "--format", "json", "--per-generation"))
    assert len(per["per_generation"]) == 80
    assert all(list(row)[2:] == NAMES for row in per["per_generation"])
    # Generation by generation, and run by run within a generation.
    assert [(row["generation"], row["run"]) for row in per["per_generation"]] == \
        [(g, r) for g in range(1, 41) for r in range(2)]
    assert per["per_generation"][-1]["vNumEventsTotal"] == \
        per["run_results"][1]["statistics"]["vNumEventsTotal"]

    rows = csv_rows(run("--runs", "3", "--format", "csv"))
    assert len(rows) == 3 and all(name in rows[0] for name in NAMES)
    assert [int(r["seed"]) for r in rows] == [9, 10, 11]
    assert all(r["saturated"] == "false" for r in rows)
    for r, j in zip(rows, report["run_results"]):
        assert int(r["vNumEventsTotal"]) == j["statistics"]["vNumEventsTotal"]
        assert float(r["vNRpercentage"]) == j["statistics"]["vNRpercentage"]

    rows = csv_rows(run("--format", "csv", "--per-generation"))
    assert len(rows) == 40 and list(rows[0])[4:] == NAMES
    assert list(rows[0])[:4] == ["run", "seed", "generation", "saturated"]
    print("json and csv parse and hold the twelve statistics")


main()
