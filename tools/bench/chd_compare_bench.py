#!/usr/bin/env python3
"""CHD comparison bench: our CHD reader against the reference tool's extract.

Builds synthetic game discs (disc_build.py --boot --fill, plus --audio for a
disc with a CD-DA track), turns them into CHDs with `chdman createcd` (default
codecs, -c cdzl, -c cdlz, and the audio disc with -c cdfl), and keeps them
under --out keyed by every parameter, so a rerun builds nothing. Then, in
turns, times `chd_extract` (every sector through our reader, written as a BIN
of raw 2352-byte sectors) against `chdman extractcd` (the same BIN layout),
checks that both BINs are byte-identical, and prints the median time ratio.
A second figure is the start-up of the game program to its first headless
frame from the CHD against the same disc as CUE/BIN: the median of the
differences of CHD and CUE/BIN starts run in pairs (its spread is that of the
CHD start times), in wall time and, less at the mercy of a busy machine, in
the CPU time the program used.

Prints `FIGURE <name> <value> <unit> median of N, spread X% target <op> V: ok|MISSED`
lines. Exit 0 when every output matched (timings are reported, never
asserted), 1 on a mismatch or failure, 77 when chdman is missing (skipped).

usage: chd_compare_bench.py --extract PATH [--game PATH] [--sectors N] [--reps N]
                            [--startup-runs N] [--out DIR] [--scratch DIR] [--jobs N]
"""
import argparse
import filecmp
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIP = 77
RAW = 2352
# What a cached image depends on besides the arguments.
BUILDERS = ['disc_build.py', 'fixtures/disc_fill.py', 'fixtures/boot_disc.py']
CASES = [
    # name, disc, chdman -c value (None: its defaults)
    ('default', 'data', None),
    ('cdzl', 'data', 'cdzl'),
    ('cdlz', 'data', 'cdlz'),
    ('cdfl-audio', 'audio', 'cdfl'),
]
RATIO_TARGET = 0.8
STARTUP_TARGET_MS = 2.0


class BenchError(Exception):
    pass


def log(text):
    print(text, flush=True)


def run(cmd, **kw):
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)
    if done.returncode != 0:
        raise BenchError('%s failed (%d): %s' % (os.path.basename(cmd[0]), done.returncode,
                                                 (done.stderr or done.stdout).strip()[-400:]))
    return done.stdout


def builder_digest(chdman):
    h = hashlib.sha1()
    for name in BUILDERS:
        with open(os.path.join(TOOLS, name), 'rb') as f:
            h.update(f.read())
    # The first line of chdman's help names its version.
    version = subprocess.run([chdman, 'help'], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    h.update(version.stdout.split(b'\n')[0])
    return h.hexdigest()[:12]


def disc_args(kind, sectors):
    if kind == 'audio':
        data = max(sectors // 2, 1)
        return ['--fill', str(data), '--audio', str(sectors - data)]
    return ['--fill', str(sectors)]


def build_disc(out, kind, sectors, digest, jobs):
    """The CUE/BIN of a bench disc, built once per parameters."""
    folder = os.path.join(out, 'discs', '%s-%d-%s' % (kind, sectors, digest))
    cue = os.path.join(folder, 'disc.cue')
    if os.path.exists(cue):
        return cue
    log('building the %s disc of %d sectors (once)...' % (kind, sectors))
    work = folder + '.partial'
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    run([sys.executable, os.path.join(TOOLS, 'disc_build.py'), os.path.join(work, 'disc'), '--boot',
         '--format', 'cue', '--jobs', str(jobs)] + disc_args(kind, sectors))
    shutil.rmtree(folder, ignore_errors=True)
    os.rename(work, folder)
    return cue


def build_chd(chdman, cue, codec, jobs):
    chd = os.path.join(os.path.dirname(cue), '%s.chd' % (codec or 'default'))
    if os.path.exists(chd):
        return chd
    log('making %s with chdman (once)...' % os.path.basename(chd))
    partial = chd + '.partial'
    cmd = [chdman, 'createcd', '-f', '-i', cue, '-o', partial, '-np', str(jobs)]
    if codec:
        cmd += ['-c', codec]
    run(cmd)
    os.rename(partial, chd)
    return chd


def warm(path):
    with open(path, 'rb') as f:
        while f.read(1 << 22):
            pass


def timed(cmd, env=None):
    start = time.perf_counter()
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        raise BenchError('%s failed (%d): %s' % (os.path.basename(cmd[0]), done.returncode,
                                                 (done.stderr or done.stdout).strip()[-400:]))
    return elapsed, done.stdout


def spread(values):
    mid = statistics.median(values)
    return 100.0 * (max(values) - min(values)) / mid if mid else 0.0


def figure(name, value, unit, values, op, target):
    ok = value <= target if op == '<=' else value >= target
    log('FIGURE %s %.3g %s median of %d, spread %.1f%% target %s %g: %s' %
        (name, value, unit, len(values), spread(values), op, target, 'ok' if ok else 'MISSED'))


def compare_case(name, chd, extract, chdman, scratch, reps, frames):
    warm(chd)
    ours_bin = os.path.join(scratch, 'ours.bin')
    ref_cue = os.path.join(scratch, 'ref.cue')
    ref_bin = os.path.join(scratch, 'ref.bin')
    ours, theirs = [], []
    for rep in range(reps):
        runs = [('ours', [extract, chd, ours_bin]),
                ('chdman', [chdman, 'extractcd', '-f', '-i', chd, '-o', ref_cue, '-ob', ref_bin])]
        if rep % 2:
            runs.reverse()
        for who, cmd in runs:
            elapsed, _ = timed(cmd)
            (ours if who == 'ours' else theirs).append(elapsed)
        if os.path.getsize(ours_bin) != frames * RAW:
            raise BenchError('%s: our BIN holds %d bytes, expected %d sectors of %d' %
                             (name, os.path.getsize(ours_bin), frames, RAW))
        if not filecmp.cmp(ours_bin, ref_bin, shallow=False):
            raise BenchError('%s: our BIN differs from chdman extractcd\'s BIN (%s)' % (name, chd))
        for path in (ours_bin, ref_bin, ref_cue):
            os.remove(path)
    ratios = [o / t for o, t in zip(ours, theirs)]
    mo, mt = statistics.median(ours), statistics.median(theirs)
    log('chd.%s: ours %.3f s (%.0f sectors/s), chdman %.3f s (%.0f sectors/s), output identical' %
        (name, mo, frames / mo, mt, frames / mt))
    figure('chd.%s.ratio' % name, statistics.median(ratios), 'x-chdman', ratios, '<=', RATIO_TARGET)


def first_frame(out):
    return any(line.startswith('{') for line in out.splitlines())


def timed_game(cmd, env):
    """Wall and CPU (user + system) milliseconds of one run, and its output."""
    start = time.perf_counter()
    child = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    out = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    wall = (time.perf_counter() - start) * 1000.0
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise BenchError('%s failed (%d)' % (os.path.basename(cmd[0]), child.returncode))
    return wall, (usage.ru_utime + usage.ru_stime) * 1000.0, out.decode(errors='replace')


def startup(game, cue, chd, runs, scratch):
    """Start-up to the first headless frame, CHD against CUE/BIN, in turns."""
    env = dict(os.environ, SDL_AUDIODRIVER='dummy', LUMO_AUDIO_CLOCK='video',
               VQ_CONFIG_HOME=os.path.join(scratch, 'home'))
    env.pop('LUMO_HEADLESS', None)
    wall = {'cue': [], 'chd': []}
    cpu = {'cue': [], 'chd': []}
    for rep in range(runs + 1):
        order = [('cue', cue), ('chd', chd)]
        if rep % 2:
            order.reverse()
        for kind, disc in order:
            ms, cpu_ms, out = timed_game([game, '--headless', '--disc', disc, '--frame-limit', '1'], env)
            if not first_frame(out):
                raise BenchError('the game printed no frame from the %s disc' % kind)
            if rep:  # the first turn only warms the caches
                wall[kind].append(ms)
                cpu[kind].append(cpu_ms)
    # Each CHD start is paired with the CUE start next to it, which cancels
    # most of what the machine's load does between pairs.
    delta = statistics.median([c - b for c, b in zip(wall['chd'], wall['cue'])])
    cpu_delta = statistics.median([c - b for c, b in zip(cpu['chd'], cpu['cue'])])
    log('chd.startup: CHD %.1f ms (fastest %.1f), CUE/BIN %.1f ms (fastest %.1f) to the first '
        'headless frame; CPU time CHD %.1f ms, CUE/BIN %.1f ms (medians)' %
        (statistics.median(wall['chd']), min(wall['chd']), statistics.median(wall['cue']),
         min(wall['cue']), statistics.median(cpu['chd']), statistics.median(cpu['cue'])))
    log('FIGURE chd.startup.delta %.2f ms median of %d, spread %.1f%% target <= %g: %s' %
        (delta, runs, spread(wall['chd']), STARTUP_TARGET_MS,
         'ok' if delta <= STARTUP_TARGET_MS else 'MISSED'))
    log('FIGURE chd.startup.cpu_delta %.2f ms median of %d, spread %.1f%% target <= %g: %s' %
        (cpu_delta, runs, spread(cpu['chd']), STARTUP_TARGET_MS,
         'ok' if cpu_delta <= STARTUP_TARGET_MS else 'MISSED'))


def main():
    p = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    p.add_argument('--extract', required=True, help='the chd_extract program')
    p.add_argument('--game', help='the game program, for the start-up figure')
    p.add_argument('--chdman', default=shutil.which('chdman'))
    # The test run (VQ_BENCH_SMOKE set) only checks that the outputs agree.
    smoke = bool(os.environ.get('VQ_BENCH_SMOKE'))
    p.add_argument('--sectors', type=int, default=3000 if smoke else 150000)
    p.add_argument('--reps', type=int, default=1 if smoke else 3)
    p.add_argument('--startup-runs', type=int, default=3 if smoke else 21)
    p.add_argument('--out', default=os.path.join(os.getcwd(), 'chd_bench'),
                   help='folder of the cached discs and CHDs')
    p.add_argument('--scratch', help='folder of the extracted BINs (default: a new one in /dev/shm)')
    p.add_argument('--jobs', type=int, default=3, help='processes for building discs and CHDs')
    p.add_argument('--cases', default=','.join([c[0] for c in CASES] + ['startup']),
                   help='comma-separated: %s' % ', '.join([c[0] for c in CASES] + ['startup']))
    args = p.parse_args()
    if not args.chdman or not os.path.exists(args.chdman):
        log('SKIP: chdman (Debian package mame-tools) is not installed; nothing to compare')
        return SKIP
    if args.sectors < 1000:
        p.error('--sectors must be at least 1000 (the boot files take about 330)')
    wanted = args.cases.split(',')
    unknown = [c for c in wanted if c not in [n for n, _, _ in CASES] + ['startup']]
    if unknown:
        p.error('unknown case: %s' % ', '.join(unknown))

    scratch_root = args.scratch or ('/dev/shm' if os.access('/dev/shm', os.W_OK) else None)
    scratch = tempfile.mkdtemp(prefix='chd_bench_', dir=scratch_root)
    try:
        digest = builder_digest(args.chdman)
        for name, kind, codec in CASES:
            if name not in wanted:
                continue
            cue = build_disc(args.out, kind, args.sectors, digest, args.jobs)
            chd = build_chd(args.chdman, cue, codec, args.jobs)
            compare_case(name, chd, args.extract, args.chdman, scratch, args.reps, args.sectors)
        if 'startup' in wanted and not args.game:
            log('no --game: the start-up figure is left out')
        elif 'startup' in wanted:
            cue = build_disc(args.out, 'data', args.sectors, digest, args.jobs)
            startup(args.game, cue, build_chd(args.chdman, cue, None, args.jobs),
                    args.startup_runs, scratch)
    except BenchError as e:
        log('FAILED: %s' % e)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
