#!/usr/bin/env python3
"""Whole-game benchmark: the show disc's fight played headless.

Builds the show disc (tools/disc_build.py --fixture show), starts a new game
and plays it: confirm closes the dialogue, the fight starts, and confirm is
pressed every PRESS_EVERY frames (it opens the command menu and fires). The
program runs under control, FRAMES_PER_STEP vblanks a step, and the time of
every step is taken, in the software renderer and in the GPU renderer
(--headless-gpu) at internal resolutions 1, 2 and 4.

Prints FIGURE lines (tools/bench/run_benches.py gathers them):
  game_<renderer>_fps          game frames a second over the fight
  game_<renderer>_worst_frame  the slowest step's time over its frames
                               (ms a frame; the step's control answer included)
  game_<renderer>_peak_rss     the process's peak resident memory (MB)

    game_bench.py --game PATH/VantorQel --out DIR [--frames N]
VQ_BENCH_SMOKE=1 plays a short fight.
"""
import argparse
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TITLE_SHIFT = 645          # vblanks the title takes before a new game's frame 0
FIGHT_FROM = 200           # frame of the new game when the dialogue has closed
PRESS_EVERY = 16
FRAMES_PER_STEP = 2
PASS_TITLE = ('--pad-at 520:0x8 --pad-at 530:0 --pad-at 540:0x8 --pad-at 550:0 '
              '--pad-at 560:0x8 --pad-at 570:0 --pad-at 650:0x4000 --pad-at 660:0').split()


def play(game, disc, folder, renderer_args, frames):
    start = TITLE_SHIFT + FIGHT_FROM
    env = dict(os.environ, VQ_CONFIG_HOME=folder, LUMO_AUDIO_CLOCK='video',
               SDL_AUDIODRIVER='dummy')
    env.pop('LUMO_HEADLESS', None)
    # The dialogue's pages: confirm a few times before the fight.
    pads = []
    for k in range(4):
        t = TITLE_SHIFT + 100 + 20 * k
        pads += ['--pad-at', '%d:0x4000' % t, '--pad-at', '%d:0' % (t + 4)]
    cmd = [game] + renderer_args + ['--disc', disc] + PASS_TITLE + pads + [
        '--control-at', str(start), '--frame-limit', str(start + frames + 10)]
    p = subprocess.Popen(cmd, cwd=folder, env=env, stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    steps, done, worst = 0, 0, 0.0
    began = None
    while done < frames:
        line = p.stdout.readline()
        if not line:
            break
        if '"event":"control"' not in line:
            continue
        now = time.perf_counter()
        if began is None:
            began = now
        elif steps:
            worst = max(worst, (now - last) / FRAMES_PER_STEP)
            done += FRAMES_PER_STEP
        press = (done // PRESS_EVERY) % 2 == 0 and done % PRESS_EVERY < FRAMES_PER_STEP
        p.stdin.write('advance %d %s\n' % (FRAMES_PER_STEP, '0x4000' if press else '0'))
        p.stdin.flush()
        last = time.perf_counter()
        steps += 1
    elapsed = time.perf_counter() - began if began else 0.0
    p.stdin.close()
    p.stdout.read()
    _, status, usage = os.wait4(p.pid, 0)
    if done < frames:
        sys.exit('the run ended after %d of %d frames (status %d)' % (done, frames, status))
    return done / elapsed, worst * 1000.0, usage.ru_maxrss / 1024.0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--game', required=True, type=os.path.abspath)
    ap.add_argument('--out', required=True)
    ap.add_argument('--frames', type=int, default=1200)
    args = ap.parse_args()
    frames = 120 if os.environ.get('VQ_BENCH_SMOKE') else args.frames
    os.makedirs(args.out, exist_ok=True)
    base = os.path.join(args.out, 'show')
    out = subprocess.run([sys.executable, os.path.join(HERE, 'disc_build.py'), base, '--boot',
                          '--format', 'iso', '--fixture', 'show'],
                         check=True, capture_output=True, text=True).stdout
    disc = out.strip().splitlines()[-1]
    renderers = [('software', ['--headless'])] + [
        ('gpu%dx' % scale, ['--headless-gpu', '--internal-resolution', str(scale)])
        for scale in (1, 2, 4)]
    for name, renderer in renderers:
        folder = os.path.join(args.out, name)
        os.makedirs(folder, exist_ok=True)
        fps, worst, rss = play(args.game, disc, folder, renderer, frames)
        print('FIGURE game_%s_fps %.1f frames/s' % (name, fps))
        print('FIGURE game_%s_worst_frame %.2f ms' % (name, worst))
        print('FIGURE game_%s_peak_rss %.1f MB' % (name, rss))
    return 0


if __name__ == '__main__':
    sys.exit(main())
