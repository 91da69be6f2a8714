#!/usr/bin/env python3
"""Runs every benchmark of a build and prints one line per figure.

The benchmarks are the CTest tests labelled `bench`; CTest runs them only as a
short smoke run. Here each one runs long enough to be steady, several times:

- Google Benchmark programs rerun with repetitions; every user counter (or the
  time per iteration when a benchmark has none) becomes one figure.
- A test run sets VQ_BENCH_SMOKE for benches that have short settings; here
  they run in full.
- Other programs print their own lines, `FIGURE <name> <value> <unit> [...]`.
  A line that already carries `median of N` passes through as it stands; the
  others are gathered over repeated runs of the program.

Each figure is the median over the runs, with the spread: the range of the
runs as a percentage of the median.

    run_benches.py BUILD_DIR [--reps 7] [--min-time 0.5] [--filter REGEX]
"""

import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

# Fields of a Google Benchmark run that are not user counters.
_GB_FIELDS = {
    'name', 'family_index', 'per_family_instance_index', 'run_name', 'run_type',
    'repetitions', 'repetition_index', 'threads', 'iterations', 'real_time',
    'cpu_time', 'time_unit', 'aggregate_name', 'aggregate_unit', 'error_occurred',
    'error_message', 'label',
}

_FIGURE = re.compile(r'^FIGURE\s+(\S+)\s+(-?[0-9.eE+-]+)\s+(\S+)\s*(.*)$')


def list_benches(build_dir):
    out = subprocess.run(['ctest', '-L', 'bench', '--show-only=json-v1'], cwd=build_dir,
                         check=True, capture_output=True, text=True).stdout
    benches = []
    for test in json.loads(out).get('tests', []):
        props = {p['name']: p['value'] for p in test.get('properties', [])}
        env = dict(os.environ)
        for item in props.get('ENVIRONMENT', []):
            key, _, value = item.partition('=')
            env[key] = value
        # A bench's short settings for the test run; here it runs in full.
        env.pop('VQ_BENCH_SMOKE', None)
        benches.append({
            'name': test['name'],
            'command': test['command'],
            'cwd': props.get('WORKING_DIRECTORY', build_dir),
            'env': env,
        })
    return benches


def spread_pct(values, median):
    if len(values) < 2 or median == 0:
        return 0.0
    return (max(values) - min(values)) / abs(median) * 100.0


def number(value):
    # Four significant digits, never in exponent form.
    if value == 0 or abs(value) >= 1000:
        return f'{value:.0f}'
    digits = max(0, 3 - int(f'{abs(value):e}'.split('e')[1]))
    return f'{value:.{digits}f}'


def figure_line(name, value, unit, runs, spread, extra=''):
    text = f'{name:<52} {number(value):>12} {unit:<12} median of {runs}, spread {spread:.1f}%'
    return text + (f'  {extra}' if extra else '')


def run_google_benchmark(bench, args):
    program = bench['command'][0]
    passed = [a for a in bench['command'][1:] if not a.startswith('--benchmark_')]
    with tempfile.NamedTemporaryFile(suffix='.json', delete=False) as f:
        out_path = f.name
    try:
        cmd = [program] + passed + [
            f'--benchmark_repetitions={args.reps}',
            f'--benchmark_min_time={args.min_time}',
            f'--benchmark_out={out_path}',
            '--benchmark_out_format=json',
            '--benchmark_format=console',
        ]
        result = subprocess.run(cmd, cwd=bench['cwd'], env=bench['env'],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if result.returncode != 0:
            return [f'{bench["name"]}: FAILED (exit {result.returncode})\n{result.stderr}'], False
        with open(out_path, encoding='utf-8') as f:
            report = json.load(f)
    finally:
        os.unlink(out_path)

    runs = {}
    order = []
    for entry in report.get('benchmarks', []):
        if entry.get('run_type') != 'iteration':
            continue
        if entry.get('error_occurred'):
            return [f'{bench["name"]}/{entry["run_name"]}: {entry.get("error_message")}'], False
        key = entry['run_name']
        if key not in runs:
            runs[key] = []
            order.append(key)
        runs[key].append(entry)

    lines = []
    prefix = os.path.basename(program)
    for key in order:
        entries = runs[key]
        counters = [k for k in entries[0] if k not in _GB_FIELDS]
        if not counters:
            values = [e['real_time'] for e in entries]
            med = statistics.median(values)
            unit = entries[0].get('time_unit', 'ns') + '/iter'
            lines.append(figure_line(f'{prefix}/{key}', med, unit, len(values),
                                     spread_pct(values, med)))
            continue
        for counter in counters:
            values = [float(e[counter]) for e in entries]
            med = statistics.median(values)
            value, unit = scale(med, counter)
            lines.append(figure_line(f'{prefix}/{key}', value, unit, len(values),
                                     spread_pct(values, med)))
    return lines, True


def scale(value, unit):
    # Rate counters come back per second in plain units; show them in the
    # magnitude their name asks for.
    if unit.startswith('M') and unit.endswith('/s'):
        return value / 1e6, unit
    if unit.startswith('k') and unit.endswith('/s'):
        return value / 1e3, unit
    return value, unit


def run_figure_program(bench, args):
    gathered = {}
    order = []
    lines = []
    reps = 1
    for rep in range(args.reps):
        result = subprocess.run(bench['command'], cwd=bench['cwd'], env=bench['env'],
                                capture_output=True, text=True)
        if result.returncode != 0:
            tail = '\n'.join((result.stdout + result.stderr).splitlines()[-20:])
            return [f'{bench["name"]}: FAILED (exit {result.returncode})\n{tail}'], False
        repeated = False
        for raw in (result.stdout + '\n' + result.stderr).splitlines():
            match = _FIGURE.match(raw.strip())
            if not match:
                continue
            name, value, unit, rest = match.groups()
            if 'median of' in rest:
                if rep == 0:
                    lines.append(f'{name:<52} {number(float(value)):>12} {unit:<12} {rest}')
                continue
            repeated = True
            if name not in gathered:
                gathered[name] = (unit, [])
                order.append(name)
            gathered[name][1].append(float(value))
        reps = rep + 1
        if not repeated:
            break
    for name in order:
        unit, values = gathered[name]
        med = statistics.median(values)
        lines.append(figure_line(name, med, unit, len(values), spread_pct(values, med)))
    if not lines:
        lines.append(f'{bench["name"]}: ran {reps} time(s), printed no figure')
    return lines, True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('build_dir')
    parser.add_argument('--reps', type=int, default=7)
    parser.add_argument('--min-time', default='0.5')
    parser.add_argument('--filter', default='', help='only benches whose name matches')
    args = parser.parse_args()
    if args.reps < 1:
        parser.error('--reps must be at least 1')

    failed = False
    for bench in list_benches(args.build_dir):
        if args.filter and not re.search(args.filter, bench['name']):
            continue
        is_google = any(a.startswith('--benchmark_') for a in bench['command'][1:])
        runner = run_google_benchmark if is_google else run_figure_program
        lines, ok = runner(bench, args)
        failed |= not ok
        for line in lines:
            print(line, flush=True)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
