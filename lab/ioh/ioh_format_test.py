#!/usr/bin/env python3
"""The lab's IOHprofiler folders against the format's rules, as IOHanalyzer
reads them (version 0.3.3 and later):

  R1  The folder holds only data sets: IOHprofiler_f<id>_<name>.json files,
      each beside its data_f<id>_<name>/IOHprofiler_f<id>_DIM2.dat, in the
      folder or in subfolders of it; no other file (a stray .json, .csv or
      .txt would make the upload page take the folder for another format).
  R2  A JSON file parses and holds: version (a string, at least 0.3.3),
      suite (string), function_id (integer, the one in its name),
      function_name (string, the one in its name), maximization (false: the
      fitness is a distance), algorithm {name, info} (strings), attributes
      ["evaluations", "raw_y"], and scenarios, each with dimension 2, a path
      to an existing file relative to the JSON, and runs, each with instance
      (integer), evals (integer) and best {evals (integer), y (number),
      x (two numbers)}.
  R3  A .dat file holds one block a run, as many as its JSON lists, each a
      header line "evaluations raw_y" and at least one line of two fields
      separated by one space: whole evaluations that rise, a finite raw_y.
      A block's last evaluations are its run's evals; its least raw_y is its
      best's y, first met at its best's evals.

Run over a runs, a compare and a sweep study (a budget that leaves runs
unsolved, a wheel so small that runs end stuck), over the slices of that
sweep and over report's join of them, which must equal the one command's
folder byte for byte; the fixed-target view recomputed from the .dat files
alone must equal the lab's own table; a folder that cannot be written is
refused before any work, a failed study leaves none, and what a killed one
left is removed by the next lab.

usage: ioh_format_test.py GA_IK_LAB
"""
import json
import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import time

LAB = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def lab(*args, expect=0):
    done = subprocess.run([LAB, *args], capture_output=True, text=True)
    check(done.returncode == expect,
          f"{' '.join(args)}: exit {done.returncode}, not {expect}: {done.stderr}")
    return done


def as_float32(text):
    return struct.unpack("f", struct.pack("f", float(text)))[0]


def read_blocks(path):
    blocks = []
    with open(path) as dat:
        for number, line in enumerate(dat, 1):
            line = line.rstrip("\n")
            if line == "evaluations raw_y":
                blocks.append([])
                continue
            fields = line.split(" ")
            where = f"{path} line {number}"
            if not check(blocks and len(fields) == 2 and re.fullmatch(r"\d+", fields[0]),
                         f"{where}: not 'EVALUATIONS RAW_Y' after a header: {line!r}"):
                continue
            y = float(fields[1])
            check(math.isfinite(y), f"{where}: raw_y {fields[1]} is not finite")
            blocks[-1].append((int(fields[0]), fields[1]))
    return blocks


def check_folder(folder):
    """Every rule over a folder; its data sets as {json path: (json, blocks)}."""
    sets = {}
    for root, dirs, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            relative = os.path.relpath(path, folder)
            if re.fullmatch(r"IOHprofiler_f\d+_.+\.json", name):
                sets[path] = None
            elif not (re.fullmatch(r"IOHprofiler_f\d+_DIM2\.dat", name) and
                      re.fullmatch(r"data_f\d+_.+", os.path.basename(root))):
                check(False, f"R1: {relative} is no file of the format")
    check(sets, f"R1: {folder} holds no data set")
    for path in sets:
        with open(path) as f:
            meta = json.load(f)
        name = os.path.basename(path)
        typed = {"version": str, "suite": str, "function_id": int, "function_name": str,
                 "maximization": bool, "algorithm": dict, "attributes": list, "scenarios": list}
        for key, kind in typed.items():
            check(isinstance(meta.get(key), kind), f"R2: {name}: {key} is not a {kind.__name__}")
        version = tuple(int(part) for part in meta["version"].split("."))
        check(version >= (0, 3, 3), f"R2: {name}: version {meta['version']} below 0.3.3")
        check(name == f"IOHprofiler_f{meta['function_id']}_{meta['function_name']}.json",
              f"R2: {name}: not named for function {meta['function_id']} {meta['function_name']}")
        check(meta["maximization"] is False, f"R2: {name}: maximization is not false")
        check(isinstance(meta["algorithm"].get("name"), str) and
              isinstance(meta["algorithm"].get("info"), str), f"R2: {name}: algorithm")
        check(meta["attributes"] == ["evaluations", "raw_y"], f"R2: {name}: attributes")
        check(len(meta["scenarios"]) == 1, f"R2: {name}: one scenario, dimension 2")
        scenario = meta["scenarios"][0]
        check(scenario.get("dimension") == 2, f"R2: {name}: dimension")
        dat = os.path.join(os.path.dirname(path), scenario["path"])
        if not check(os.path.isfile(dat), f"R2: {name}: no file {scenario['path']}"):
            continue
        runs = scenario["runs"]
        for run in runs:
            best = run.get("best", {})
            check(isinstance(run.get("instance"), int) and isinstance(run.get("evals"), int) and
                  isinstance(best.get("evals"), int) and
                  isinstance(best.get("y"), (int, float)) and
                  isinstance(best.get("x"), list) and len(best["x"]) == 2 and
                  all(isinstance(v, (int, float)) for v in best["x"]),
                  f"R2: {name}: a run's keys: {run}")
        blocks = read_blocks(dat)
        check(len(blocks) == len(runs), f"R3: {dat}: {len(blocks)} blocks for {len(runs)} runs")
        for run, block in zip(runs, blocks):
            seed = run.get("seed")
            if not check(block, f"R3: {dat}: seed {seed}'s block is empty"):
                continue
            evaluations = [e for e, _ in block]
            check(all(a < b for a, b in zip(evaluations, evaluations[1:])),
                  f"R3: {dat}: seed {seed}'s evaluations do not rise")
            check(evaluations[-1] == run["evals"],
                  f"R3: {dat}: seed {seed} ends at {evaluations[-1]}, its evals {run['evals']}")
            least = min(float(y) for _, y in block)
            first = next(e for e, y in block if float(y) == least)
            check(least == run["best"]["y"] and first == run["best"]["evals"],
                  f"R3: {dat}: seed {seed}'s least raw_y {least} at {first}, best {run['best']}")
        sets[path] = (meta, blocks)
    return sets


def fixed_target_rows(table):
    """The (target, reached, runs, ERT text) rows of a table's fixed-target view."""
    rows, inside = [], False
    for line in table.splitlines():
        if "fixed target" in line:
            inside = True
            continue
        if inside and line.startswith("target"):
            continue
        if inside and not line.strip():
            break
        match = inside and re.match(r"(\S+)(?: stop)?\s+(\d+) of (\d+)\s+\S+ to \S+\s+(\S+)",
                                    line)
        if match:
            rows.append((float(match[1]), int(match[2]), int(match[3]), match[4]))
    return rows


def check_fixed_target(table, blocks):
    """The fixed-target view from the .dat alone: a run reaches a target at
    its first line at or below it; the ERT is all evaluations, to the target
    or to the run's end, over the runs that reached it."""
    rows = fixed_target_rows(table)
    check(len(rows) >= 3, f"no fixed-target rows in the table:\n{table}")
    for target, reached, count, ert_text in rows:
        hits = [next((e for e, y in block if as_float32(y) <= target), None) for block in blocks]
        mine = sum(h is not None for h in hits)
        check(count == len(blocks) and reached == mine,
              f"target {target}: the table says {reached} of {count}, the .dat {mine}")
        if mine == 0:
            continue
        ert = sum(h if h is not None else block[-1][0] for h, block in zip(hits, blocks)) / mine
        digits = 4 - 1 - math.floor(math.log10(ert))
        check(abs(float(ert_text.replace(",", "")) - ert) <= 0.5 * 10 ** -digits + 1e-9,
              f"target {target}: the table's ERT {ert_text}, the .dat's {ert}")


def files_of(folder):
    found = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


with tempfile.TemporaryDirectory(prefix="ioh_format_test.") as work:
    at = lambda name: os.path.join(work, name)

    # runs: some unsolved at the budget; the fixed-target view from the .dat.
    made = lab("runs", "--count", "40", "--max-generations", "300", "--ioh", at("runs"))
    sets = check_folder(at("runs"))
    check(len(sets) == 1 and all(os.path.dirname(p) == at("runs") for p in sets),
          "runs: one data set, in the folder itself")
    for meta, blocks in sets.values():
        check(meta["algorithm"]["name"] == "GA mutation 2/100 tail 5 elitism",
              f"runs: algorithm {meta['algorithm']['name']}")
        check([run["seed"] for run in meta["scenarios"][0]["runs"]] == list(range(1, 41)),
              "runs: runs in seed order, each with its seed")
        check(any(block[-1][0] == 3010 for block in blocks), "runs: no run unsolved at 3010")
        check_fixed_target(made.stdout, blocks)

    # compare: two data sets of one function, in subfolders.
    lab("compare", "--count", "20", "--max-generations", "200", "--ioh", at("compare"))
    names = sorted((os.path.relpath(os.path.dirname(p), at("compare")), m["algorithm"]["name"],
                    m["function_id"]) for p, (m, _) in check_folder(at("compare")).items())
    check(names == [("ga", "GA mutation 2/100 tail 5 elitism", 1), ("random", "random search", 1)],
          f"compare: data sets {names}")

    # sweep: one value all stuck, one partly, one not; then in slices.
    sweep = ["sweep", "--vary", "slots=8,10,100", "--count", "40", "--max-generations", "300"]
    made = lab(*sweep, "--ioh", at("sweep"))
    sets = check_folder(at("sweep"))
    by_folder = {os.path.relpath(os.path.dirname(p), at("sweep")): v for p, v in sets.items()}
    check(sorted(by_folder) == ["1_slots_8", "2_slots_10", "3_slots_100"],
          f"sweep: folders {sorted(by_folder)}")
    check(by_folder["3_slots_100"][0]["algorithm"]["name"] ==
          "GA mutation 2/100 tail 5 elitism slots 100", "sweep: a value named at its default")
    stuck = by_folder["1_slots_8"][1]
    check(all(block[-1][0] < 3010 for block in stuck), "sweep: slots 8's runs end stuck")
    check("IOHanalyzer's ERT at the stop will read" in made.stderr and
          "2_slots_10" in made.stderr, f"sweep: no note of the ERTs' difference: {made.stderr}")

    for k in (1, 2, 3):
        lab(*sweep, "--shard", f"{k}/3", "--csv", at(f"slice_{k}.csv"),
            "--improvements", at(f"improvements_{k}.csv"), "--ioh", at(f"slice_{k}"))
        check_folder(at(f"slice_{k}"))
    lab("report", at("improvements_3.csv"), at("slice_2.csv"), at("improvements_1.csv"),
        at("slice_3.csv"), at("slice_1.csv"), at("improvements_2.csv"), "--ioh", at("joined"))
    check(files_of(at("joined")) == files_of(at("sweep")),
          "report --ioh over shuffled slices differs from the one command's folder")
    lab("report", at("slice_1.csv"), at("slice_2.csv"), at("slice_3.csv"), "--ioh",
        at("no_improvements"), expect=2)

    # Folders that cannot be written: refused in one line before any work,
    # what stood there left as it was.
    with open(at("a_file"), "w") as f:
        f.write("kept\n")
    os.mkdir(at("full"))
    with open(at("full/kept.txt"), "w") as f:
        f.write("kept\n")
    os.mkdir(at("empty"))
    for target, expect, says in [(at("a_file"), 1, "it is a file, not a folder"),
                                 (at("full"), 1, "the folder is not empty"),
                                 (at("no/such/parent"), 1, "no directory"),
                                 (at("empty"), 0, ""),
                                 (at("empty_then") + "/", 0, "")]:
        done = lab("runs", "--count", "3", "--ioh", target, expect=expect)
        check(says in done.stderr and done.stderr.count("\n") <= (1 if says else 0),
              f"--ioh {target}: {done.stderr!r}")
    for given, says in [(["--ioh", "-"], "is standard output: give a folder"),
                        (["--ioh", at("same") + "/", "--csv", at("same")], "name the same place")]:
        done = lab("runs", "--count", "3", *given, expect=2)
        check(says in done.stderr and not os.path.exists(at("same")), f"{given}: {done.stderr!r}")
    check(open(at("a_file")).read() == "kept\n" and os.listdir(at("full")) == ["kept.txt"],
          "a refused folder's target was changed")
    check_folder(at("empty"))
    check_folder(at("empty_then"))
    # A study whose CSV cannot be written leaves no folder, and nothing beside.
    before = set(os.listdir(work))
    lab("runs", "--count", "3", "--csv", "/dev/full", "--ioh", at("failed"), expect=1)
    check(set(os.listdir(work)) == before, f"a failed study left {set(os.listdir(work)) - before}")

    # A lab killed outright leaves its new folder, hidden; the next lab to
    # write beside it removes it.
    os.mkdir(at("killed"))
    killed = subprocess.Popen([LAB, "runs", "--count", "100000", "--jobs", "1", "--ioh",
                               at("killed/study")], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    for _ in range(100):
        left = os.listdir(at("killed"))
        if left:
            break
        time.sleep(0.05)
    killed.kill()
    killed.wait()
    check(len(left) == 1 and left[0].startswith(".ga_ik_lab."), f"a killed lab left {left}")
    lab("runs", "--count", "3", "--ioh", at("killed/again"))
    check(os.listdir(at("killed")) == ["again"],
          f"a killed lab's folder stayed: {os.listdir(at('killed'))}")

for failure in failures:
    print(failure)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
