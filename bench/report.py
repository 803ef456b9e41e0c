#!/usr/bin/env python3
"""Prints the benchmark results (Google Benchmark JSON files) as one table of ratios, each
against its baseline from the same run. Usage: report.py RESULT.json..."""
import json
import sys

# (benchmark, baseline, what the ratio means, target or None)
RATIOS = [
    *[(f"lookup/{case}/tool", f"lookup/{case}/scan", "slot 7 / plain scan", 1.5)
      for case in ("defaults-first", "defaults-last", "defaults-miss",
                   "full49-first", "full49-last", "full49-miss")],
    *[(f"lookup/{case}/tool", f"lookup/{case}/scan-call", "slot 7 / scan behind a call", None)
      for case in ("defaults-first", "defaults-last", "defaults-miss",
                   "full49-first", "full49-last", "full49-miss")],
    *[(f"lookup/{case}/tool", f"lookup/{case}/direct", "slot 7 / direct index", None)
      for case in ("defaults-first", "defaults-last", "defaults-miss",
                   "full49-first", "full49-last", "full49-miss")],
    ("dialog/construct/dialog", "dialog/construct/lists", "dialog / same 48 lists directly", 1.2),
    ("dialog/construct/dialog", "dialog/construct/widgets", "dialog / whole widget tree directly", None),
    ("plugin/load-to-answer/tool", "plugin/load-to-answer/trivial", "tool plugin / trivial plugin", None),
    ("plugin/load-to-answer/tool", "plugin/load-to-answer/trivial-same-deps",
     "tool plugin / trivial plugin needing the same libraries", None),
    ("settings/save/host-file", "settings/save/bytes", "host file save / same bytes", None),
    ("settings/load/host-file", "settings/load/bytes", "host file load / same bytes", None),
    ("settings/save/tool-in-memory", "settings/save/host-file", "tool's save / host file save", None),
    ("settings/load/tool-in-memory", "settings/load/host-file", "tool's load / host file load", None),
]


def median_times(paths):
    times = {}
    for path in paths:
        with open(path) as results:
            for entry in json.load(results)["benchmarks"]:
                if entry.get("aggregate_name", "median") != "median" or entry.get("error_occurred"):
                    continue
                name = entry.get("run_name", entry["name"])
                scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[entry["time_unit"]]
                times[name] = entry["real_time"] * scale
    return times


def shown(nanoseconds):
    if nanoseconds >= 1e6:
        return f"{nanoseconds / 1e6:.2f} ms"
    if nanoseconds >= 1e3:
        return f"{nanoseconds / 1e3:.1f} us"
    return f"{nanoseconds:.2f} ns"


def main():
    times = median_times(sys.argv[1:])
    missed = False
    print("| benchmark | time | baseline | baseline time | ratio | meaning | target |")
    print("|---|---:|---|---:|---:|---|---|")
    for name, baseline, meaning, target in RATIOS:
        if name not in times or baseline not in times:
            print(f"| {name} | - | {baseline} | - | - | {meaning} | not measured |")
            missed = True
            continue
        ratio = times[name] / times[baseline]
        verdict = ""
        if target is not None:
            verdict = f"<= {target}: " + ("met" if ratio <= target else "MISSED")
        print(f"| {name} | {shown(times[name])} | {baseline} | {shown(times[baseline])} "
              f"| {ratio:.2f} | {meaning} | {verdict} |")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
