#!/usr/bin/env python3
"""Windowed pacing benchmark: the presentation rate of a game window on Xvfb.

Starts the game windowed under `xvfb-run` (a 60 Hz screen, so the game paces
by the driver's vsync) twice:
- on a boot disc (tools/disc_build.py), passing the title into a new game
  and running to a frame limit;
- on the show disc (tools/disc_build.py --fixture show) at internal
  resolution 4, through the dialogue into the fight, pressing confirm every
  PRESS_EVERY frames as tools/game_bench.py does; only the seconds of the
  fight count.
The game reports the frames it presented each second on stderr
("[Presentation FPS] actual=N"); the first second holds the start-up and is
left out.

Prints FIGURE lines (tools/bench/run_benches.py gathers them):
  window_presented_fps     the median of the per-second reports; on pace it
                           is about 60 (55 to 65)
  window_fight_4x_presented_fps
                           the same over the fight at internal resolution 4

    window_pace_bench.py --game PATH/VantorQel --out DIR [--frames N]
VQ_BENCH_SMOKE=1 runs a short while.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TITLE_SHIFT = 645  # vblanks the title takes before a new game's frame 0
FIGHT_FROM = 200   # frame of the new game when the show disc's dialogue has closed
PRESS_EVERY = 16
PASS_TITLE = ('--pad-at 520:0x8 --pad-at 530:0 --pad-at 540:0x8 --pad-at 550:0 '
              '--pad-at 560:0x8 --pad-at 570:0 --pad-at 650:0x4000 --pad-at 660:0').split()
RATE = re.compile(r'\[Presentation FPS\] actual=([0-9.]+)')


def build_disc(out, name, extra):
    text = subprocess.run([sys.executable, os.path.join(TOOLS, 'disc_build.py'),
                           os.path.join(out, name), '--boot', '--format', 'iso'] + extra,
                          check=True, capture_output=True, text=True).stdout
    return text.strip().splitlines()[-1]


def presented_rates(game, out, name, disc, args, frame_limit):
    """The per-second presentation reports of one windowed run."""
    home = os.path.join(out, name)
    os.makedirs(home, exist_ok=True)
    # An empty settings file: no first-start setup.
    open(os.path.join(home, 'vantor-qel.toml'), 'w').close()
    env = dict(os.environ, VQ_CONFIG_HOME=home, SDL_AUDIODRIVER='dummy', SDL_VIDEODRIVER='x11',
               LUMO_AUDIO_CLOCK='video')
    env.pop('LUMO_HEADLESS', None)
    cmd = ['xvfb-run', '-a', '-s', '-screen 0 1280x960x24', game, '--disc', disc,
           '--frame-limit', str(frame_limit)] + PASS_TITLE + args
    run = subprocess.run(cmd, cwd=home, env=env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    rates = [float(m.group(1)) for m in RATE.finditer(run.stderr)]
    if run.returncode != 0 or len(rates) < 2:
        sys.stderr.write(run.stderr)
        sys.exit('the windowed run %s failed (status %d, %d rate reports)' %
                 (name, run.returncode, len(rates)))
    return rates


def fight_pads(frames):
    # The dialogue's pages, then confirm every PRESS_EVERY frames of the fight
    # (two vblanks a game frame).
    pads = []
    for k in range(4):
        t = TITLE_SHIFT + 100 + 20 * k
        pads += ['--pad-at', '%d:0x4000' % t, '--pad-at', '%d:0' % (t + 4)]
    start = TITLE_SHIFT + FIGHT_FROM
    for t in range(start, start + frames, 2 * PRESS_EVERY):
        pads += ['--pad-at', '%d:0x4000' % t, '--pad-at', '%d:0' % (t + 4)]
    return pads


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--game', required=True, type=os.path.abspath)
    ap.add_argument('--out', required=True, type=os.path.abspath)
    ap.add_argument('--frames', type=int, default=1200)
    args = ap.parse_args()
    frames = 300 if os.environ.get('VQ_BENCH_SMOKE') else args.frames
    os.makedirs(args.out, exist_ok=True)

    boot = build_disc(args.out, 'boot', [])
    rates = presented_rates(args.game, args.out, 'home', boot, [], TITLE_SHIFT + frames)
    print('FIGURE window_presented_fps %.1f frames/s' % statistics.median(rates[1:]))

    show = build_disc(args.out, 'show', ['--fixture', 'show'])
    start = TITLE_SHIFT + FIGHT_FROM
    rates = presented_rates(args.game, args.out, 'fight4x', show,
                            ['--internal-resolution', '4'] + fight_pads(frames),
                            start + frames)
    # Each vblank presents one frame, so the reports add up to the vblanks
    # run: those before the fight, and the first of it, are left out.
    presented, fight = 0.0, []
    for rate in rates:
        if presented >= start:
            fight.append(rate)
        presented += rate
    fight = fight[1:] or rates[-1:]
    print('FIGURE window_fight_4x_presented_fps %.1f frames/s' % statistics.median(fight))
    return 0


if __name__ == '__main__':
    sys.exit(main())
