# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs zelcalc-sim and checks the numbers of its reports against values
computed here: the mean and Student t interval of the runs' own results, a
single run's report without an interval, the text report's ratios and
theory captions, and the limits of the numeric options.

Usage: check_report_numbers.py CHECK ZELCALC-SIM
"""
import json
import math
import os
import re
import statistics
import struct
import subprocess
import sys
import tempfile

RATIOS = {"vMergedRatioAvg": ("3:1", 3), "vExNihiloPassageAvg": ("1:1", 1),
          "vNRpercentage": ("50%", 50)}

# 97.5 % quantiles of Student's t by degrees of freedom, from a printed table.
T975 = {1: 12.7062, 2: 4.3027, 29: 2.0452, 30: 2.0423, 31: 2.0395}
QUANTILE_TOLERANCE = 5e-4


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def run(*args):
    return subprocess.run([SIM, *args], capture_output=True, text=True)


def report(*args):
    done = run(*args)
    if done.returncode != 0:
        fail(f"{' '.join(args)}: status {done.returncode}: {done.stderr}")
    return done.stdout


def strict_json(text):
    """Parses JSON as the standard has it: NaN and Infinity are not numbers."""
    def refuse(name):
        fail(f"the report holds {name}, which is not JSON")
    return json.loads(text, parse_constant=refuse)


def check_one_run():
    """A single run has a mean, its own value, and no interval."""
    for generations in ("1", "25"):
        data = strict_json(report("--generations", generations, "--seed", "4", "--format",
                                  "json"))
        values = data["run_results"][0]["statistics"]
        for name, (_, theory) in RATIOS.items():
            ratio = data["points"][0]["ratios"][name]
            if ratio["ci95_low"] is not None or ratio["ci95_high"] is not None:
                fail(f"{name}: an interval from a single run: {ratio}")
            if ratio["mean"] != values[name]:
                fail(f"{name}: mean {ratio['mean']} of one run that gave {values[name]}")
            if ratio["theory"] != theory:
                fail(f"{name}: theory {ratio['theory']}, not {theory}")
        text = report("--generations", generations, "--seed", "4")
        if re.search(r"nan|inf", text, re.IGNORECASE):
            fail("the one-run text report shows a value that is not a number:\n" + text)


def check_intervals():
    """Mean -+ t * s / sqrt(n) from the runs' own values, t for n - 1 degrees
    of freedom; around 30 degrees of freedom too."""
    for runs in (2, 3, 30, 31, 32):
        data = strict_json(report("--runs", str(runs), "--generations", "20", "--seed", "11",
                                  "--threads", "4", "--format", "json"))
        results = data["run_results"]
        if len(results) != runs:
            fail(f"{runs} runs asked, {len(results)} reported")
        for name in RATIOS:
            values = [r["statistics"][name] for r in results]
            mean = statistics.fmean(values)
            error = statistics.stdev(values) / math.sqrt(runs)
            ratio = data["points"][0]["ratios"][name]
            if not math.isclose(ratio["mean"], mean, rel_tol=1e-8):
                fail(f"{runs} runs, {name}: mean {ratio['mean']}, not {mean}")
            for side, width in (("ci95_high", ratio["ci95_high"] - ratio["mean"]),
                                ("ci95_low", ratio["mean"] - ratio["ci95_low"])):
                t = width / error
                if abs(t - T975[runs - 1]) > QUANTILE_TOLERANCE:
                    fail(f"{runs} runs, {name}: {side} lies {t:.5f} standard errors from the "
                         f"mean, not {T975[runs - 1]}")


def numbers_in(line):
    return [float(n) for n in re.findall(r"-?\d+\.\d+", line)]


def ratio_lines(text):
    """The text report's line of each ratio, found by its statistic's name."""
    lines = {}
    for name in RATIOS:
        found = [line for line in text.splitlines() if name in line]
        if len(found) != 1:
            fail(f"{len(found)} lines of the text report name {name}:\n{text}")
        lines[name] = found[0]
    return lines


def expect_caption(name, line):
    caption = RATIOS[name][0]
    shown = [c for c, _ in RATIOS.values() if re.search(r"(^|\s)" + re.escape(c) + r"(\s|$)",
                                                        line)]
    if shown != [caption]:
        fail(f"the line of {name} shows the theory {shown}, not {caption}: {line!r}")


def expect_shown(name, line, value):
    if not any(math.isclose(n, value, rel_tol=1e-6, abs_tol=5e-7) for n in numbers_in(line)):
        fail(f"the line of {name} does not show {value}: {line!r}")


def check_text_report():
    """Each ratio's line shows its theory caption and its own figures."""
    common = ("--generations", "30", "--seed", "8")
    one = strict_json(report(*common, "--format", "json"))["run_results"][0]["statistics"]
    for name, line in ratio_lines(report(*common)).items():
        expect_caption(name, line)
        expect_shown(name, line, one[name])

    common = ("--generations", "30", "--seed", "8", "--runs", "3")
    data = strict_json(report(*common, "--format", "json"))
    for name, line in ratio_lines(report(*common)).items():
        expect_caption(name, line)
        for key in ("mean", "ci95_low", "ci95_high"):
            expect_shown(name, line, data["points"][0]["ratios"][name][key])


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        fail(f"{path} is not a PNG file")
    return struct.unpack(">II", head[16:24])


def check_option_limits():
    """The lowest and highest value each numeric option takes, and the first
    one past it."""
    with tempfile.TemporaryDirectory() as folder:
        chart = os.path.join(folder, "chart.png")
        accepted = [
            ["--generations", "1"],
            ["--runs", "1"],
            ["--threads", "1", "--runs", "2"],
            ["--threads", "4096", "--runs", "2"],
            ["--seed", "0"],
            ["--seed", "18446744073709551615"],
            ["--seed", "3", "--generations", "4", "--chart", chart, "--generation", "1"],
            ["--seed", "3", "--generations", "4", "--chart", chart, "--generation", "4"],
        ]
        for args in accepted:
            value = {args[k]: args[k + 1] for k in range(0, len(args), 2)}
            short = [] if "--generations" in value else ["--generations", "3"]
            done = run(*short, *args, "--format", "json")
            if done.returncode != 0:
                fail(f"{' '.join(args)} refused: {done.stderr}")
            data = strict_json(done.stdout)
            experiment = data["experiment"]
            given = {"generations": experiment["generations"][0], "runs": experiment["runs"],
                     "seed": experiment["seed"]}
            for key, shown in given.items():
                if "--" + key in value and shown != int(value["--" + key]):
                    fail(f"{' '.join(args)}: the report gives {key} {shown}")
            if "--chart" in value:
                if png_size(chart) != (616, 261):
                    fail(f"{' '.join(args)}: a chart of {png_size(chart)} pixels")
                os.remove(chart)
        refused = [
            (["--generations", "0"], "--generations", "must be at least 1"),
            (["--threads", "4097"], "--threads", "4096"),
            (["--seed", "18446744073709551616"], "--seed", ""),
            (["--seed", "3", "--generations", "4", "--chart", chart, "--generation", "0"],
             "--generation", "must be at least 1"),
            (["--seed", "3", "--generations", "4", "--chart", chart, "--generation", "5"],
             "--generation", "beyond --generations 4"),
        ]
        for args, option, words in refused:
            done = run(*args)
            message = done.stderr.strip()
            if done.returncode != 2 or done.stdout:
                fail(f"{' '.join(args)}: status {done.returncode}, output {done.stdout!r}")
            if not message.startswith("zelcalc-sim: " + option + ":") or words not in message \
                    or "\n" in message:
                fail(f"{' '.join(args)}: message {message!r}")
            if os.listdir(folder):
                fail(f"{' '.join(args)}: left {os.listdir(folder)} behind")


CHECKS = {"one_run": check_one_run, "intervals": check_intervals,
          "text_report": check_text_report, "option_limits": check_option_limits}

if __name__ == "__main__":
    CHECK, SIM = sys.argv[1], sys.argv[2]
    CHECKS[CHECK]()
    print(CHECKS[CHECK].__doc__.split("\n")[0])
