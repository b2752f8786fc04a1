#!/usr/bin/env python3
"""Every output the README and docs/statistics.md quote, checked against the
command quoted beside it: a plain ``` block is the output of the command in
the ```sh block just before it, or else of the last `runs ...`, `compare
...`, `sweep ...` or `trace ...` in backticks in the text before it. Each of
its lines must appear, in order, among the lines the command prints (the
table on standard output, notes on standard error).

usage: docs/check_outputs.py [BUILD_DIR]   (default: build)
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
lab = os.path.join(root, sys.argv[1] if len(sys.argv) > 1 else "build", "lab", "ga_ik_lab")
COMMAND = re.compile(r"`((?:build/lab/ga_ik_lab )?(?:runs|compare|sweep|trace) [^`]*)`")


def quoted_outputs(path):
    """(line, command, output lines) of each quoted output of a file."""
    lines = open(path).read().split("\n")
    found, command, prose, i = [], None, [], 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            kind = line[3:].strip()
            end = lines.index("```", i + 1)
            body = lines[i + 1:end]
            if kind == "sh":
                command = " ".join(part.rstrip("\\").strip() for part in body)
                prose = []
            elif kind == "":
                text = " ".join(prose)
                named = COMMAND.findall(text)
                if named:
                    command = named[-1]
                if command:
                    found.append((i + 1, command, body))
                prose = []
            i = end + 1
            continue
        prose.append(line)
        if line.startswith("#"):
            command, prose = None, []
        i += 1
    return found


def runs_of(command, work):
    words = shlex.split(command)
    if words[0] == "build/lab/ga_ik_lab":
        words = words[1:]
    # Outputs go to a folder of the check's own; the table is what is read.
    words = [os.path.join(work, os.path.basename(w)) if w.endswith((".svg", ".csv", ".html"))
             else w for w in words]
    done = subprocess.run([lab, *words], capture_output=True, text=True, cwd=work)
    return done.returncode, done.stdout.split("\n") + done.stderr.split("\n")


failures = 0
with tempfile.TemporaryDirectory(prefix="check_outputs.") as work:
    for name in ("README.md", "docs/statistics.md"):
        for at, command, quoted in quoted_outputs(os.path.join(root, name)):
            if not quoted or "ga_ik_lab" not in command and not COMMAND.fullmatch(f"`{command}`"):
                continue
            status, printed = runs_of(command, work)
            printed = [line.rstrip() for line in printed]
            k = 0
            missing = None
            for line in quoted:
                if line.strip() in ("", "..."):
                    continue
                while k < len(printed) and printed[k] != line.rstrip():
                    k += 1
                if k == len(printed):
                    missing = line
                    break
                k += 1
            if status != 0 or missing is not None:
                failures += 1
                print(f"{name}:{at}: {command}: " +
                      (f"exit {status}" if status else f"prints no line {missing!r} where quoted"))
            else:
                print(f"{name}:{at}: {command}: as quoted")
print(f"{failures} quoted outputs differ")
sys.exit(1 if failures else 0)
