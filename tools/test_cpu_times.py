#!/usr/bin/env python3
"""Processor time of every CTest entry of a build, and of every GoogleTest case in them.

Wall times of `ctest -j` swing with whatever else the machine runs; the processor time an
entry spends (its own and its children's, read from wait4) does not. Runs the entries that
`ctest --show-only=json-v1` lists, JOBS at a time, each with its own environment and working
folder, and prints them by processor time, with the longest wall time (the `ctest -j` floor)
and the slowest cases from each program's XML report.

    tools/test_cpu_times.py build/test [-j 3] [-R regex] [-E regex] [--cases 20] [--json out.json]
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree


def list_entries(build, include, exclude, label_exclude):
    shown = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                           capture_output=True, text=True).stdout
    entries = []
    for test in json.loads(shown)["tests"]:
        name = test["name"]
        if include and not re.search(include, name):
            continue
        if exclude and re.search(exclude, name):
            continue
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        labels = properties.get("LABELS", [])
        if label_exclude and any(re.search(label_exclude, label) for label in labels):
            continue
        if "command" not in test:
            continue
        entries.append({"name": name, "command": test["command"],
                        "environment": properties.get("ENVIRONMENT", []),
                        "directory": properties.get("WORKING_DIRECTORY", build),
                        "skip_code": properties.get("SKIP_RETURN_CODE")})
    return entries


def start(entry, xml_folder):
    environment = dict(os.environ)
    for assignment in entry["environment"]:
        key, _, value = assignment.partition("=")
        environment[key] = value
    # One report per entry: shards of one program would otherwise share a name.
    report = os.path.join(xml_folder, entry["name"] + ".xml")
    environment["GTEST_OUTPUT"] = "xml:" + report
    process = subprocess.Popen(entry["command"], cwd=entry["directory"], env=environment,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return process, report, time.monotonic()


def cases_of(report):
    if not os.path.exists(report):
        return []
    cases = []
    for case in ElementTree.parse(report).getroot().iter("testcase"):
        if case.get("result", "completed") == "completed":
            cases.append((float(case.get("time", "0")), case.get("classname") + "." + case.get("name")))
    return cases


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("-j", "--jobs", type=int, default=3)
    parser.add_argument("-R", "--include")
    parser.add_argument("-E", "--exclude")
    parser.add_argument("--label-exclude", default="^release$")
    parser.add_argument("--cases", type=int, default=20, help="slowest cases to print")
    parser.add_argument("--json", help="write every entry's figures here")
    arguments = parser.parse_args()

    build = os.path.abspath(arguments.build)
    entries = list_entries(build, arguments.include, arguments.exclude, arguments.label_exclude)
    xml_folder = tempfile.mkdtemp(prefix="test-cpu-times-")
    waiting = list(entries)
    running = {}
    results = []
    began = time.monotonic()
    while waiting or running:
        while waiting and len(running) < arguments.jobs:
            entry = waiting.pop(0)
            process, report, started = start(entry, xml_folder)
            running[process.pid] = (entry, process, report, started)
        pid, status, usage = os.wait4(-1, 0)
        if pid not in running:
            continue
        entry, process, report, started = running.pop(pid)
        process.returncode = os.waitstatus_to_exitcode(status)
        code = process.returncode
        outcome = "ok" if code == 0 else ("skipped" if entry["skip_code"] is not None
                                          and code == int(entry["skip_code"]) else f"exit {code}")
        results.append({"name": entry["name"], "cpu": usage.ru_utime + usage.ru_stime,
                        "wall": time.monotonic() - started, "outcome": outcome,
                        "cases": cases_of(report)})
        print(f"{results[-1]['cpu']:8.1f} cpu {results[-1]['wall']:7.1f} wall  {entry['name']}  {outcome}",
              file=sys.stderr, flush=True)
    elapsed = time.monotonic() - began

    results.sort(key=lambda r: -r["cpu"])
    total = sum(r["cpu"] for r in results)
    longest = max(results, key=lambda r: r["wall"]) if results else None
    print(f"{len(results)} entries, {total:.0f} s of processor time, {elapsed:.0f} s wall at -j{arguments.jobs}")
    if longest:
        print(f"longest entry by wall: {longest['name']} {longest['wall']:.1f} s ({longest['cpu']:.1f} s cpu)")
    print("\nentries by processor time:")
    for r in results:
        print(f"{r['cpu']:8.1f} s cpu {r['wall']:7.1f} s wall  {r['name']}  {r['outcome']}")
    cases = sorted(((t, n, r["name"]) for r in results for t, n in r["cases"]), reverse=True)
    print(f"\nslowest {arguments.cases} cases (wall, from the reports):")
    for seconds, name, entry in cases[:arguments.cases]:
        print(f"{seconds:8.2f} s  {name}  ({entry})")
    failed = [r["name"] for r in results if r["outcome"].startswith("exit")]
    if failed:
        print("\nfailed: " + " ".join(failed))
    if arguments.json:
        with open(arguments.json, "w") as out:
            json.dump({"elapsed": elapsed, "entries": results}, out, indent=1)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
