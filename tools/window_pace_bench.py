#!/usr/bin/env python3
"""Windowed pacing benchmark: the presentation rate of a game window on Xvfb.

Builds a boot disc (tools/disc_build.py), starts the game windowed under
`xvfb-run` (a 60 Hz screen, so the game paces by the driver's vsync), passes
the title into a new game and runs to a frame limit. The game reports the
frames it presented each second on stderr ("[Presentation FPS] actual=N");
the first second holds the start-up and is left out.

Prints a FIGURE line (tools/run_benches.py gathers it):
  window_presented_fps   the median of the per-second reports; on pace it is
                         about 60 (55 to 65)

    window_pace_bench.py --game PATH/VantorQel --out DIR [--frames N]
VQ_BENCH_SMOKE=1 runs a short while.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TITLE_SHIFT = 645  # vblanks the title takes before a new game's frame 0
PASS_TITLE = ('--pad-at 520:0x8 --pad-at 530:0 --pad-at 540:0x8 --pad-at 550:0 '
              '--pad-at 560:0x8 --pad-at 570:0 --pad-at 650:0x4000 --pad-at 660:0').split()
RATE = re.compile(r'\[Presentation FPS\] actual=([0-9.]+)')


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--game', required=True, type=os.path.abspath)
    ap.add_argument('--out', required=True, type=os.path.abspath)
    ap.add_argument('--frames', type=int, default=1200)
    args = ap.parse_args()
    frames = 300 if os.environ.get('VQ_BENCH_SMOKE') else args.frames
    home = os.path.join(args.out, 'home')
    os.makedirs(home, exist_ok=True)
    # An empty settings file: no first-start setup.
    open(os.path.join(home, 'vantor-qel.toml'), 'w').close()
    out = subprocess.run([sys.executable, os.path.join(HERE, 'disc_build.py'),
                          os.path.join(args.out, 'boot'), '--boot', '--format', 'iso'],
                         check=True, capture_output=True, text=True).stdout
    disc = out.strip().splitlines()[-1]
    env = dict(os.environ, VQ_CONFIG_HOME=home, SDL_AUDIODRIVER='dummy', SDL_VIDEODRIVER='x11',
               LUMO_AUDIO_CLOCK='video')
    env.pop('LUMO_HEADLESS', None)
    cmd = ['xvfb-run', '-a', '-s', '-screen 0 1280x960x24', args.game, '--disc', disc,
           '--frame-limit', str(TITLE_SHIFT + frames)] + PASS_TITLE
    run = subprocess.run(cmd, cwd=args.out, env=env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    rates = [float(m.group(1)) for m in RATE.finditer(run.stderr)][1:]
    if run.returncode != 0 or not rates:
        sys.stderr.write(run.stderr)
        sys.exit('the windowed run failed (status %d, %d rate reports)' %
                 (run.returncode, len(rates)))
    print('FIGURE window_presented_fps %.1f frames/s' % statistics.median(rates))
    return 0


if __name__ == '__main__':
    sys.exit(main())
