#!/usr/bin/env python3
"""Runs every libFuzzer target of a fuzz build for a number of seconds each.

    tools/fuzz_run.py build/fuzz 60 [-j 2] [-R regex]

The targets come from the build's fuzz_targets.tsv (name, program, source folder). Each
runs on a fresh copy of its seed folders, found in its source folder by name: for a target
`x_fuzzer` or `fuzz_x`, the folders `x_corpus`, `corpus-x` and `corpus/x` (a prefix or a
suffix of x is enough, as for `aimap_corpus` of `aimap_cache_fuzzer`), then the same
in tests/fuzz/corpus; failing those, the folder `corpus` beside the target's source. Whatever a target
finds (crash, leak, time-out, out of memory) is kept in <build>/fuzz-run/<target>/ with its
output; the last line says how many targets ran clean, and the exit code is 1 if any did not.

    tools/fuzz_run.py --replay build/test [-R regex]

runs each target of the sanitizer test build (built with tests/fuzz/ReplayMain.cpp instead
of libFuzzer) once over every file of its seed folders, in place; the CTest entries
fuzz_replay.<target> do this for one target each.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile


def short_name(target):
    name = target
    for prefix in ("fuzz_",):
        if name.startswith(prefix):
            name = name[len(prefix):]
    for suffix in ("_fuzzer",):
        if name.endswith(suffix):
            name = name[:-len(suffix)]
    return name.lower()


def corpus_stem(folder):
    name = folder.lower()
    for affix in ("_corpus", "corpus-", "corpus_"):
        name = name.replace(affix, "")
    return name


def seed_folders(target, source_dir):
    short = short_name(target)
    candidates = []
    # The target's own folder, then the shared tests/fuzz/corpus.
    folders = [source_dir]
    if os.path.basename(os.path.dirname(source_dir)) == "fuzz":
        folders.append(os.path.dirname(source_dir))
    entries = [(folder, entry) for folder in folders for entry in sorted(os.listdir(folder))]
    for folder, entry in entries:
        path = os.path.join(folder, entry)
        if not os.path.isdir(path) or "corpus" not in entry.lower():
            continue
        if entry.lower() == "corpus":
            candidates += [(os.path.join(path, sub), sub.lower()) for sub in sorted(os.listdir(path))
                           if os.path.isdir(os.path.join(path, sub))]
        else:
            candidates.append((path, corpus_stem(entry)))
    # Names written in either style: camelCase sources, snake_case folders.
    flat = short.replace("_", "")
    exact = [path for path, stem in candidates if stem.replace("_", "") == flat]
    if exact:
        return exact
    named = [path for path, stem in candidates
             if stem and (flat.startswith(stem.replace("_", "")) or flat.endswith(stem.replace("_", "")))]
    if named:
        return named
    # No folder by its name: the seeds of its own folder's plain `corpus` (inputs of its
    # neighbours too, which a target takes as any other bytes).
    own = os.path.join(source_dir, "corpus")
    if os.path.basename(source_dir) != "fuzz" and os.path.isdir(own):
        return [own]
    return []


def run_target(target, program, source_dir, seconds, results):
    out_dir = os.path.join(results, target)
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    seeds = seed_folders(target, source_dir)
    with tempfile.TemporaryDirectory(prefix="quarnel-fuzz-corpus-") as corpus:
        for folder in seeds:
            for name in os.listdir(folder):
                source = os.path.join(folder, name)
                if os.path.isfile(source):
                    shutil.copy(source, os.path.join(corpus, os.path.basename(folder) + "-" + name))
        log_path = os.path.join(out_dir, "output.txt")
        with open(log_path, "w") as log:
            command = [program, f"-max_total_time={seconds}", "-timeout=30", "-rss_limit_mb=2560",
                       "-print_final_stats=1", f"-artifact_prefix={out_dir}/", corpus]
            try:
                code = subprocess.run(command, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                      timeout=seconds + 300).returncode
            except subprocess.TimeoutExpired:
                code = -1
    runs = ""
    with open(log_path, errors="replace") as log:
        for line in log:
            if line.startswith("stat::number_of_executed_units:"):
                runs = line.split(":")[-1].strip()
    found = [name for name in os.listdir(out_dir) if name != "output.txt"]
    return target, code == 0 and not found, code, runs, len(seeds), found


def replay_target(target, program, source_dir):
    seeds = seed_folders(target, source_dir)
    result = subprocess.run([program] + seeds, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            stdin=subprocess.DEVNULL, errors="replace")
    return target, result.returncode == 0, result.returncode, result.stdout, seeds


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--replay", action="store_true", help="run each target once over its seeds")
    parser.add_argument("build")
    parser.add_argument("seconds", type=int, nargs="?", default=60)
    parser.add_argument("-j", "--jobs", type=int, default=1)
    parser.add_argument("-R", "--regex", default="")
    args = parser.parse_args()

    manifest = os.path.join(args.build, "fuzz_targets.tsv")
    if not os.path.exists(manifest):
        sys.exit(f"fuzz_run: {manifest} is missing: configure and build the fuzz build first (make fuzz)")
    targets = []
    with open(manifest) as lines:
        for line in lines:
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 3 and re.search(args.regex, fields[0]):
                targets.append(fields)
    if not targets:
        sys.exit(f"fuzz_run: no target in {manifest} matches '{args.regex}'")
    if args.replay:
        failed = 0
        for name, program, source in targets:
            target, clean, code, output, seeds = replay_target(name, program, source)
            failed += not clean
            lines = output.strip().splitlines()
            summary = lines[-1] if clean and lines else f"FAILED (exit {code})"
            print(f"{target:40} {summary}, {len(seeds)} seed folders: {' '.join(seeds) or '-'}", flush=True)
            if not clean:
                print(output, flush=True)
        return 1 if failed else 0
    results = os.path.join(os.path.abspath(args.build), "fuzz-run")
    os.makedirs(results, exist_ok=True)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        jobs = [pool.submit(run_target, name, program, source, args.seconds, results)
                for name, program, source in targets]
        for job in concurrent.futures.as_completed(jobs):
            target, clean, code, runs, seeds, found = job.result()
            failed += not clean
            state = "clean" if clean else f"FAILED (exit {code}: {', '.join(found) or 'see output.txt'})"
            print(f"{target:40} {state}  {runs or '?'} inputs, {seeds} seed folders", flush=True)
    print(f"fuzz: {len(targets) - failed} passed, {failed} failed")
    print(f"(outputs and findings in {results})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
