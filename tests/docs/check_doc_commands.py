#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs every command that the README and the manual pages' EXAMPLES show.

Each command runs in a scratch folder with the build's programs first on PATH.
A study too long for a test is run at small sizes; one that runs as written and
shows its output beside it must print exactly that output. A command that
writes a file must not name a file of the checkout. The calculator's commands
start the window on the offscreen platform: one still running after a few
seconds has started well.

usage: check_doc_commands.py SOURCE-DIR ZELCALC-SIM ZELCALC
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

LONGEST_STUDY = 5_000_000  # generations in all, points x runs x generations
SMALL_RUNS = 2
SMALL_GENERATIONS = 2000
OUTPUT_OPTIONS = ("--plot", "--chart", "--trace", "--checkpoint")


class Example:
    """A command as a document shows it, with the output shown after it."""

    def __init__(self, where, line, output=None, files=None):
        self.where = where
        self.line = line
        self.output = output or []
        self.files = files or {}


def is_synopsis(line):
    # "zelcalc [--seed SEED]" or "zelcalc --help | --version" stand for forms, not commands.
    return "[" in line or " | " in line or re.search(r"\s[A-Z]{1,}(\s|$)", line)


def program_line(line):
    return re.match(r"zelcalc(-sim)?(\s|$)", line) and not is_synopsis(line)


def joined(lines):
    """Lines with a trailing backslash continued on the next one."""
    out = []
    for line in lines:
        if out and out[-1].endswith("\\"):
            out[-1] = out[-1][:-1].rstrip() + " " + line.strip()
        else:
            out.append(line)
    return out


def examples_of_block(where, lines):
    lines = joined([re.sub(r"\s+#\s.*$", "", line) for line in lines])
    if not any(line.startswith("$ ") for line in lines):
        return [Example(where, line) for line in lines if program_line(line)]
    examples, files, current = [], {}, None
    for line in lines:
        if line.startswith("$ "):
            command = line[2:]
            cat = re.fullmatch(r"cat (\S+)", command)
            current = files.setdefault(cat.group(1), []) if cat else None
            if program_line(command):
                current = Example(where, command, files={k: list(v) for k, v in files.items()})
                examples.append(current)
                current = current.output
        elif current is not None:
            current.append(line)
    return examples


def readme_examples(path):
    examples, block = [], None
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        # Blocks inside list items are indented; their commands are not.
        line = line.strip()
        if line.startswith("```"):
            if block is None:
                block, start = [], number
            else:
                examples += examples_of_block(f"README.md:{start}", block)
                block = None
        elif block is not None:
            block.append(line)
    return examples


def man_text(line):
    return line.replace("\\-", "-").replace("\\e", "\\").replace("\\(aq", "'")


def manual_examples(path):
    text = open(path, encoding="utf-8").read()
    section = re.search(r"^\.SH EXAMPLES\n(.*?)^\.SH ", text, re.S | re.M)
    if not section:
        return []
    examples = []
    for block in re.findall(r"^\.EX\n(.*?)^\.EE", section.group(1), re.S | re.M):
        lines = [man_text(line) for line in block.splitlines()]
        examples += examples_of_block(os.path.basename(path), lines)
    return examples


def option_value(words, option):
    return int(words[words.index(option) + 1]) if option in words else None


def sweep_points(words):
    points = 1
    for option in ("--timelines", "--range", "--ticks"):
        if option in words:
            value = words[words.index(option) + 1]
            if ":" in value:
                low, high, step = (int(v) for v in value.split(":"))
                points *= (high - low) // step + 1
            else:
                points *= value.count(",") + 1
    return points


def shrunk(words):
    """The command at small sizes when it is too long for a test, else None."""
    runs = option_value(words, "--runs") or 1
    generations = option_value(words, "--generations") or 1
    if sweep_points(words) * runs * generations <= LONGEST_STUDY:
        return None
    small = list(words)
    for option, value in (("--runs", SMALL_RUNS), ("--generations", SMALL_GENERATIONS)):
        if option in small:
            small[small.index(option) + 1] = str(value)
    return small


def written_files(words):
    named = [words[i + 1] for i, w in enumerate(words[:-1]) if w in OUTPUT_OPTIONS]
    return named + [words[i + 1] for i, w in enumerate(words[:-1]) if w == ">"]


def shrunk_file(lines):
    out = []
    for line in lines:
        key = line.split("=")[0].strip()
        if key == "runs":
            line = f"runs = {SMALL_RUNS}"
        if key == "generations":
            line = f"generations = {SMALL_GENERATIONS}"
        out.append(line)
    return out


def run_calculator(words, env):
    env = dict(env, QT_QPA_PLATFORM="offscreen")
    process = subprocess.Popen(words, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        out, _ = process.communicate(timeout=4)
    except subprocess.TimeoutExpired:
        process.terminate()
        process.communicate()
        return None
    return None if process.returncode == 0 else f"exit {process.returncode}: {out.decode()}"


def run_example(example, source, scratch, env):
    words = shlex.split(example.line.replace(" > ", " '>' "))
    for name in written_files(words):
        if os.path.exists(os.path.join(source, name)):
            return f"writes over {name}, a file of the checkout"
    if words[0] == "zelcalc":
        return run_calculator(words, env)
    small = shrunk(words)
    for name, lines in example.files.items():
        with open(os.path.join(scratch, name), "w", encoding="utf-8") as file:
            file.write("\n".join(shrunk_file(lines)) + "\n")
    command = small or words
    stdout = None
    if ">" in command:
        stdout = open(os.path.join(scratch, command[command.index(">") + 1]), "wb")
        command = command[: command.index(">")]
    result = subprocess.run(command, cwd=scratch, env=env, timeout=120, stdout=stdout or subprocess.PIPE,
                            stderr=subprocess.PIPE, text=stdout is None)
    if result.returncode != 0:
        return f"exit {result.returncode}: {result.stderr.strip()}"
    if small is None and example.output and stdout is None:
        shown = [line.rstrip() for line in example.output if line.strip()]
        printed = [line.rstrip() for line in result.stdout.splitlines() if line.strip()]
        if printed != shown:
            return "prints other than it shows:\n" + "\n".join(
                f"  shown:   {a}\n  printed: {b}" for a, b in zip(shown + [""] * 99, printed) if a != b)
    return None


def main():
    source, sim, calculator = sys.argv[1:4]
    examples = readme_examples(os.path.join(source, "README.md"))
    for page in ("zelcalc-sim.1", "zelcalc.1"):
        examples += manual_examples(os.path.join(source, "dist", "unix", page))
    bin_dirs = [os.path.dirname(os.path.abspath(sim)), os.path.dirname(os.path.abspath(calculator))]
    env = dict(os.environ, PATH=os.pathsep.join(bin_dirs + [os.environ.get("PATH", "")]))
    failures = 0
    for example in examples:
        with tempfile.TemporaryDirectory() as scratch:
            failure = run_example(example, source, scratch, env)
        print(f"{'FAIL' if failure else 'ok  '} {example.where}: {example.line}")
        if failure:
            failures += 1
            print(f"     {failure}")
    if not examples:
        print("no commands found")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
