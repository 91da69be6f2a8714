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
        iso = run(os.path.join(HERE, 'disc_build.py'), os.path.join(tmp, 'd'), '--format', 'iso')
        shutil.copy(iso, os.path.join(out, 'plain.iso'))


def mods_ini(out):
    header = '# Mods panel settings (page/label=value)\n'
    texts = {
        'written.ini': header + 'Manage mods/All mods=1\nManage mods/VI Zevovudadiri: economy=0\n',
        'values.ini': header + 'VI Zevovudadiri/T/Int=-40\nVI Zevovudadiri/T/a=b=7\nVI Zevovudadiri/T/Int=41\n',
        'hand_edited.ini': '# kept\r\nVI Zevovudadiri/Shops/Markup= 12 \r\nno equals sign\n=5\n',
    }
    for name, text in texts.items():
        with open(os.path.join(out, name), 'w', newline='') as f:
            f.write(text)


SEEDS = {
    'disc_image': disc_image,
    'mods_ini': mods_ini,
}


def main():
    target, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    SEEDS[target](out)
    return 0


if __name__ == '__main__':
    sys.exit(main())
