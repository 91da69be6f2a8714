#!/usr/bin/env python3
"""Runs one fuzz target over a fresh corpus.

The corpus is made in a scratch folder: the seed command's files (the command
gets the folder as its last argument) and the kept reproducers. Replay mode
runs every input once; replay-libfuzzer mode does so with a libFuzzer program
(each file named, so that none is mutated); fuzz mode runs libFuzzer for the
given time.

usage: run_fuzz.py EXE MODE SECONDS SCRATCH REGRESSIONS [SEED_COMMAND ...]
"""
import os
import shutil
import subprocess
import sys


def main():
    exe, mode, seconds, scratch, regressions = sys.argv[1:6]
    seed_command = sys.argv[6:]
    shutil.rmtree(scratch, ignore_errors=True)
    seeds = os.path.join(scratch, 'seeds')
    corpus = os.path.join(scratch, 'corpus')
    os.makedirs(seeds)
    os.makedirs(corpus)
    if seed_command:
        subprocess.run(seed_command + [seeds], check=True, stdout=subprocess.DEVNULL)
    inputs = [seeds]
    if os.path.isdir(regressions):
        inputs.append(regressions)
    if mode == 'replay':
        return subprocess.run([exe] + inputs).returncode
    if mode == 'replay-libfuzzer':
        files = sorted(os.path.join(root, name) for folder in inputs
                       for root, _, names in os.walk(folder) for name in names)
        if not files:
            return 0
        return subprocess.run([exe, '-rss_limit_mb=2048'] + files).returncode
    artifacts = os.path.join(scratch, 'artifacts') + os.sep
    os.makedirs(artifacts)
    args = [exe, f'-max_total_time={seconds}', '-timeout=10', '-rss_limit_mb=2048',
            '-print_final_stats=1', f'-artifact_prefix={artifacts}', corpus] + inputs
    result = subprocess.run(args)
    if result.returncode != 0:
        print(f'reproducers kept in {artifacts}', file=sys.stderr)
    return result.returncode


if __name__ == '__main__':
    sys.exit(main())
