#!/usr/bin/env python3
"""Prints benchmark results as one table of ratios, each against a baseline measured in the same
run, or compares two runs.

    report.py DIR                 the table of every *.json in DIR
    report.py --check DIR1 DIR2   both tables' ratios side by side; fails when a median ratio of
                                  the second run differs from the first's by more than 10%

Each *.json is what a benchmark executable writes with --out=FILE (bench/harness.cpp):
{"repetitions": N, "ratios": [{"case", "label", "ours", "baseline", "meaning", "goal",
"ours_ns", "baseline_ns", "median", "min", "max", "samples", "ours_samples",
"baseline_samples"}, ...]}, "samples" being the per-repetition ratios and the other two the
per-repetition times they were made of. Files of several processes of one section are pooled:
each ratio is then the median of all their repetitions, and each time the median of the same
repetitions' times. A further section of scripts/bench only has to write such a file (without
the sample lists, the processes' medians are pooled)."""
import glob
import json
import os
import sys

TOLERANCE = 0.10


def median(values):
    values = sorted(values)
    middle = len(values) // 2
    return values[middle] if len(values) % 2 else (values[middle - 1] + values[middle]) / 2


def load(directory):
    pooled = {}
    for path in sorted(glob.glob(os.path.join(directory, "*.json"))):
        with open(path) as results:
            for ratio in json.load(results)["ratios"]:
                pooled.setdefault(key(ratio), []).append(ratio)
    ratios = []
    for parts in pooled.values():
        first = dict(parts[0])
        samples = [value for part in parts for value in part.get("samples", [part["median"]])]
        ours = [value for part in parts for value in part.get("ours_samples", [part["ours_ns"]])]
        baseline = [value for part in parts
                    for value in part.get("baseline_samples", [part["baseline_ns"]])]
        first.update(median=median(samples), min=min(samples), max=max(samples), samples=samples,
                     ours_ns=median(ours), baseline_ns=median(baseline), processes=len(parts))
        ratios.append(first)
    return ratios


def key(ratio):
    return f'{ratio["case"]}: {ratio["ours"]} / {ratio["baseline"]}'


def shown(nanoseconds):
    if nanoseconds >= 1e6:
        return f"{nanoseconds / 1e6:.2f} ms"
    if nanoseconds >= 1e3:
        return f"{nanoseconds / 1e3:.1f} us"
    return f"{nanoseconds:.2f} ns"


def goal(ratio):
    if not ratio["goal"]:
        return ""
    verdict = "met" if ratio["median"] <= ratio["goal"] else "MISSED"
    return f'<= {ratio["goal"]:g}: {verdict}'


def table(ratios):
    print("| case | ours | baseline | ratio (min..max) | goal |")
    print("|---|---|---|---|---|")
    for r in ratios:
        case = r["case"] + (f' ({r["label"]})' if r["label"] else "")
        print(f'| {case} | {r["ours"]} {shown(r["ours_ns"])} | {r["baseline"]} {shown(r["baseline_ns"])} '
              f'| {r["median"]:.2f} ({r["min"]:.2f}..{r["max"]:.2f}) | {goal(r)} |')


def check(first, second):
    seconds = {key(r): r for r in second}
    disagreeing = []
    print("| ratio | run 1 | run 2 | change |")
    print("|---|---:|---:|---:|")
    for r in first:
        other = seconds.get(key(r))
        if other is None:
            disagreeing.append(f"{key(r)}: missing from run 2")
            continue
        change = other["median"] / r["median"] - 1
        mark = "" if abs(change) <= TOLERANCE else " NOT REPEATED"
        print(f'| {key(r)} | {r["median"]:.3f} | {other["median"]:.3f} | {change:+.1%}{mark} |')
        if mark:
            disagreeing.append(f'{key(r)}: {r["median"]:.3f} then {other["median"]:.3f} ({change:+.1%})')
    print()
    if disagreeing:
        print(f"{len(disagreeing)} of {len(first)} ratios differ by more than {TOLERANCE:.0%} between the runs:")
        for line in disagreeing:
            print(f"  {line}")
        return 1
    print(f"all {len(first)} ratios agree within {TOLERANCE:.0%} between the runs")
    return 0


def main(argv):
    if len(argv) == 2:
        table(load(argv[1]))
        return 0
    if len(argv) == 4 and argv[1] == "--check":
        return check(load(argv[2]), load(argv[3]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
