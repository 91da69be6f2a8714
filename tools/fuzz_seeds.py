#!/usr/bin/env python3
"""Writes the seed inputs of one fuzz target into a folder, made with the
fixture builders of this folder (small valid inputs the fuzzer mutates).

usage: fuzz_seeds.py TARGET OUT_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def run(*args):
    return subprocess.run([sys.executable] + list(args), check=True, capture_output=True, text=True).stdout.strip()


def disc_image(out):
    with tempfile.TemporaryDirectory() as tmp:
        for name, args in [('plain.iso', ['--format', 'iso']),
                           ('boot.iso', ['--boot', '--format', 'iso']),
                           ('raw.bin', ['--format', 'bin'])]:
            image = run(os.path.join(HERE, 'disc_build.py'), os.path.join(tmp, name), *args)
            shutil.copy(image, os.path.join(out, name))


def cue_sheet(out):
    # The target puts every sheet beside its own "d.bin".
    with tempfile.TemporaryDirectory() as tmp:
        for name, args in [('plain.cue', []), ('pregap.cue', ['--pregap']),
                           ('two-track.cue', ['--two-track'])]:
            sheet = run(os.path.join(HERE, 'disc_build.py'), os.path.join(tmp, 'd'), '--format', 'cue',
                        *args)
            shutil.copy(sheet, os.path.join(out, name))


def chd(out):
    with tempfile.TemporaryDirectory() as tmp:
        for name, args in [('default.chd', []), ('cdzl.chd', ['--codec', 'cdzl']),
                           ('cdfl.chd', ['--codec', 'cdfl']), ('lzma.chd', ['--codec', 'lzma']),
                           ('huff.chd', ['--codec', 'huff']), ('mode1.chd', ['--mode1'])]:
            image = run(os.path.join(HERE, 'disc_build.py'), os.path.join(tmp, name), '--format', 'chd',
                        *args)
            shutil.copy(image, os.path.join(out, name))


def preferences(out):
    # The layout the game writes, and the reader's odd corners.
    keys = '\n'.join('%s = %d' % (n, i) for i, n in enumerate(
        ['L2', 'R2', 'L1', 'R1', 'Triangle', 'Circle', 'Cross', 'Square', 'Select', 'L3', 'R3',
         'Start', 'Up', 'Right', 'Down', 'Left', 'Speed', 'Screenshot', 'Settings', 'Settings2',
         'Mods']))
    written = ('# Vantor Qel desktop preferences\n[graphics]\ninternal_resolution = 4\n'
               'fullscreen = true\nwidescreen = false\n\n[audio]\nvolume = 80\n\n[game]\n'
               'speed = 3\nspeed_toggle = false\n\n[controls]\nfield_run_threshold = 85\n\n'
               '[discs]\ndisc1 = "C:\\\\games\\\\\\"disc\\"\\t1.cue"\ndisc2 = \'x:\\y.chd\'\n\n'
               '[mods]\nhd_backgrounds = true\n\n[screenshots]\nauto_upload = true\n'
               'upload_url = "https://example.invalid/up"\n\n[keyboard]\n' + keys +
               '\n\n[controller]\n' + keys + '\nSpeed = -1\n')
    odd = ('[graphics\ninternal_resolution = 3 # comment\n[ controller ]\nL2 = -1\n'
           '[keyboard]\nStart = 41\n[audio]\nvolume = 2147483648\n[discs]\ndisc1 = "x:\\g"\n'
           'other = whatever\n')
    for name, text in [('written.toml', written), ('odd.toml', odd)]:
        with open(os.path.join(out, name), 'w') as f:
            f.write(text)


SEEDS = {
    'disc_image': disc_image,
    'cue_sheet': cue_sheet,
    'chd': chd,
    'preferences': preferences,
}


def main():
    target, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    SEEDS[target](out)
    return 0


if __name__ == '__main__':
    sys.exit(main())
