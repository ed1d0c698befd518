#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the cases of cases.txt and compares their outputs with the stored ones.

    check_golden.py ZELCALC-SIM [CASE...]               check (every case by default)
    check_golden.py --regenerate ZELCALC-SIM [CASE...]  store the outputs anew
"""
import argparse
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from dataclasses import dataclass, field
from pathlib import Path

HERE = Path(__file__).resolve().parent
TABLE = HERE / "cases.txt"
STOPPED_BY_SIGTERM = 128 + signal.SIGTERM
STOP_WAIT_SECONDS = 120


@dataclass
class Step:
    args: list
    output: str = "stdout"
    stop_once: str = None  # SIGTERM as soon as this file exists


@dataclass
class Case:
    name: str
    same_as: str = None
    steps: list = field(default_factory=list)

    @property
    def expected(self):
        return HERE / (self.same_as or self.name)


def parse_step(line, where):
    words = line.split()
    step = Step(args=[])
    if words[0] == "stop-once":
        if len(words) < 3:
            sys.exit(f"{where}: stop-once needs a file and a command")
        step.stop_once, words = words[1], words[2:]
    if len(words) >= 2 and words[-2] == ">":
        step.output, words = words[-1], words[:-2]
    if words[0] != "zelcalc-sim":
        sys.exit(f"{where}: a step runs zelcalc-sim, not {words[0]}")
    step.args = words[1:]
    return step


def read_cases():
    cases = []
    for number, line in enumerate(TABLE.read_text().splitlines(), 1):
        where = f"{TABLE.name}:{number}"
        if not line.strip() or line.startswith("#"):
            continue
        if line.startswith("case "):
            words = line.split()
            if len(words) not in (2, 4) or (len(words) == 4 and words[2] != "same-as"):
                sys.exit(f"{where}: expected 'case NAME' or 'case NAME same-as OTHER'")
            cases.append(Case(words[1], words[3] if len(words) == 4 else None))
        elif line[0].isspace() and cases:
            cases[-1].steps.append(parse_step(line, where))
        else:
            sys.exit(f"{where}: neither a case nor an indented step")
    for case in cases:
        outputs = [s.output for s in case.steps if not s.stop_once]
        if len(set(outputs)) != len(outputs):
            sys.exit(f"{TABLE.name}: two steps of {case.name} write the same output")
    return cases


def run_stopped(program, step, folder):
    """Runs the step until the file it waits for exists, then stops it with SIGTERM."""
    process = subprocess.Popen([program, *step.args], cwd=folder, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + STOP_WAIT_SECONDS
    while not (folder / step.stop_once).exists() and process.poll() is None:
        if time.monotonic() > deadline:
            process.kill()
            break
        time.sleep(0.002)
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
    return process.wait()


def run_case(program, case, folder):
    """Runs the case's steps in folder, leaving their outputs there; returns the problems."""
    problems = []
    statuses = []
    for step in case.steps:
        if step.stop_once:
            status = run_stopped(program, step, folder)
            if status != STOPPED_BY_SIGTERM:
                problems.append(f"the step waiting for {step.stop_once} ended with status "
                                f"{status}, not {STOPPED_BY_SIGTERM} (stopped by SIGTERM)")
            continue
        with open(folder / step.output, "wb") as output:
            status = subprocess.run([program, *step.args], cwd=folder, stdout=output,
                                    stderr=subprocess.DEVNULL).returncode
        statuses.append(f"{status}\n")
    (folder / "status").write_text("".join(statuses))
    return problems


def files_in(folder):
    return sorted(str(p.relative_to(folder)) for p in folder.rglob("*") if p.is_file())


def png_rows(data):
    """The rows of pixels of an 8-bit RGB or RGBA PNG without interlace, or None for another."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    chunks, offset = {}, 8
    while offset + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        chunks[kind] = chunks.get(kind, b"") + data[offset + 8:offset + 8 + length]
        offset += 12 + length
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    if depth != 8 or colour not in (2, 6) or interlace:
        return None
    size = 3 if colour == 2 else 4
    raw, stride, rows = zlib.decompress(chunks[b"IDAT"]), width * size + 1, []
    previous = bytearray(stride - 1)
    for y in range(height):
        line = unfiltered(raw[y * stride], bytearray(raw[y * stride + 1:(y + 1) * stride]),
                          previous, size)
        rows.append([tuple(line[x:x + size]) for x in range(0, len(line), size)])
        previous = line
    return rows


def unfiltered(kind, line, previous, size):
    """A PNG row with its filter undone, from the row above it (previous)."""
    for i, byte in enumerate(line):
        left, up = line[i - size] if i >= size else 0, previous[i]
        corner = previous[i - size] if i >= size else 0
        predicted = (0, left, up, (left + up) // 2, paeth(left, up, corner))[kind]
        line[i] = (byte + predicted) & 255
    return line


def paeth(left, up, corner):
    guess = left + up - corner
    return min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
               (abs(guess - corner), 2, corner))[2]


def first_pixel_difference(expected, actual):
    """Where two PNGs' pixels first differ, for the message; None when they are not both PNGs."""
    expected_rows, actual_rows = png_rows(expected), png_rows(actual)
    if expected_rows is None or actual_rows is None:
        return None
    if (len(expected_rows), len(expected_rows[0])) != (len(actual_rows), len(actual_rows[0])):
        return (f"the image is {len(actual_rows[0])} x {len(actual_rows)} pixels, "
                f"not {len(expected_rows[0])} x {len(expected_rows)}")
    for y, (expected_row, actual_row) in enumerate(zip(expected_rows, actual_rows)):
        for x, (e, a) in enumerate(zip(expected_row, actual_row)):
            if e != a:
                return f"first differing pixel at x {x}, y {y}: expected {e}, actual {a}"
    return "the same pixels, encoded differently"


def first_difference(expected, actual):
    """Where two different byte strings first part: the byte, and the line when they are text."""
    offset = next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b),
                  min(len(expected), len(actual)))
    text = f"first difference at byte {offset} (sizes {len(expected)} and {len(actual)})"
    try:
        expected_lines = expected.decode().splitlines()
        actual_lines = actual.decode().splitlines()
    except UnicodeDecodeError:
        pixels = first_pixel_difference(expected, actual)
        return f"{text}; {pixels}" if pixels else text
    line = expected[:offset].count(b"\n")

    def shown(lines):
        return repr(lines[line]) if line < len(lines) else "(no such line)"
    return (f"{text}, line {line + 1}:\n      expected {shown(expected_lines)}\n"
            f"      actual   {shown(actual_lines)}")


def compare(case, folder):
    problems = []
    expected_files, actual_files = files_in(case.expected), files_in(folder)
    for name in sorted(set(expected_files) - set(actual_files)):
        problems.append(f"{name}: not written")
    for name in sorted(set(actual_files) - set(expected_files)):
        problems.append(f"{name}: written, but not among the stored outputs")
    for name in sorted(set(expected_files) & set(actual_files)):
        expected = (case.expected / name).read_bytes()
        actual = (folder / name).read_bytes()
        if expected != actual:
            problems.append(f"{name}: {first_difference(expected, actual)}")
    return problems


def check(program, case):
    with tempfile.TemporaryDirectory(prefix=f"zelcalc-golden-{case.name}-") as temporary:
        folder = Path(temporary)
        problems = run_case(program, case, folder)
        if not case.expected.is_dir():
            problems.append(f"no stored outputs in {case.expected.name}/ (run --regenerate)")
        else:
            problems += compare(case, folder)
    for problem in problems:
        print(f"FAIL {case.name}: {problem}")
    if not problems:
        print(f"ok   {case.name}")
    return not problems


def regenerate(program, case):
    if case.same_as:
        return check(program, case)  # it has no outputs of its own, but must agree
    with tempfile.TemporaryDirectory(prefix=f"zelcalc-golden-{case.name}-") as temporary:
        folder = Path(temporary)
        problems = run_case(program, case, folder)
        for problem in problems:
            print(f"FAIL {case.name}: {problem}")
        if problems:
            return False
        shutil.rmtree(case.expected, ignore_errors=True)
        shutil.copytree(folder, case.expected)
    sizes = sum((case.expected / name).stat().st_size for name in files_in(case.expected))
    print(f"stored {case.name}: {len(files_in(case.expected))} files, {sizes} bytes")
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--regenerate", action="store_true",
                        help="store the outputs of the program given as the expected ones")
    parser.add_argument("program", help="the zelcalc-sim to run")
    parser.add_argument("cases", nargs="*", help="the cases to run (default: all)")
    arguments = parser.parse_args()
    cases = read_cases()
    by_name = {case.name: case for case in cases}
    unknown = [name for name in arguments.cases if name not in by_name]
    if unknown:
        parser.error(f"no such case: {', '.join(unknown)}")
    chosen = [by_name[name] for name in arguments.cases] or cases
    if arguments.regenerate:  # the cases compared with another's outputs come last
        chosen.sort(key=lambda case: case.same_as is not None)
    program = os.path.abspath(arguments.program)
    os.environ["QT_QPA_PLATFORM"] = "offscreen"
    action = regenerate if arguments.regenerate else check
    results = [action(program, case) for case in chosen]
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
