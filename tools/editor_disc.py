#!/usr/bin/env python3
"""Builds small synthetic game disc images for the editor's disc reader:
an ISO (through genisoimage) holding the game archive with a resident data
pack, and the same volume as raw 2352-byte Mode 1 and Mode 2 images with CUE
sheets. Independent of the editor's code.

  editor_disc.py DIR [--archive-sectors N] [--name VQ.IMG] [--subdir]
                     [--bad-id ID] [--pack-only]

Pack contents (for hand-computed expectations):
  item record of id n (n = 1..255): byte 0 = 0x50 + n % 16, byte 1 = 5
    (12 for id 68), bytes 2..3 = n, byte 4 = n, byte 6 = 9 for 149..199 else 1,
    bytes 7..9 = n, n + 1, n + 2 (mod 256)
  all 7 growth tables: entry i = 10 * i
  level row i: max HP 100 + 5 * i, bag slots 10 + i // 3
"""
import argparse
import os
import struct
import subprocess
import tempfile

PACK_SIZE = 15 * 2048
ITEMS, GROWTH, LEVELS = 0x100, 0x2100, 0x3000


def resident_pack(bad_id):
    pack = bytearray(PACK_SIZE)
    struct.pack_into("<III", pack, 12, ITEMS, GROWTH, LEVELS)
    for n in range(1, 256):
        rec = bytearray(32)
        rec[0] = 0x50 + n % 16
        rec[1] = 12 if n == 68 else 5
        struct.pack_into("<H", rec, 2, n)
        rec[4] = (n + 1) % 256 if n == bad_id else n
        rec[6] = 9 if 149 <= n <= 199 else 1
        rec[7:10] = bytes([n % 256, (n + 1) % 256, (n + 2) % 256])
        pack[ITEMS + 32 * (n - 1):ITEMS + 32 * n] = rec
    for t in range(7):
        for i in range(128):
            struct.pack_into("<i", pack, GROWTH + 4 * (128 * t + i), 10 * i)
    for i in range(99):
        struct.pack_into("<H", pack, LEVELS + 24 * i, 100 + 5 * i)
        pack[LEVELS + 24 * i + 7] = 10 + i // 3
    return bytes(pack)


def archive(sectors, pack):
    data = bytearray(b"\xA5" * (sectors * 2048))
    data[72 * 2048:72 * 2048 + PACK_SIZE] = pack[:max(0, min(PACK_SIZE, len(data) - 72 * 2048))]
    return bytes(data)


def msf(lba):
    lba += 150
    return bytes([int("%d" % (lba // 4500), 16), int("%d" % (lba // 75 % 60), 16), int("%d" % (lba % 75), 16)])


def raw_image(iso, mode):
    out = bytearray()
    sync = b"\x00" + b"\xff" * 10 + b"\x00"
    for lba in range(len(iso) // 2048):
        user = iso[lba * 2048:(lba + 1) * 2048]
        if mode == 1:
            out += sync + msf(lba) + b"\x01" + user + bytes(288)
        else:
            out += sync + msf(lba) + b"\x02" + bytes(8) + user + bytes(280)
    return bytes(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir")
    ap.add_argument("--archive-sectors", type=int, default=100)
    ap.add_argument("--name", default="VQ.IMG")
    ap.add_argument("--subdir", action="store_true")
    ap.add_argument("--bad-id", type=int, default=-1)
    ap.add_argument("--pack-only", action="store_true")
    a = ap.parse_args()
    os.makedirs(a.dir, exist_ok=True)
    pack = resident_pack(a.bad_id)
    if a.pack_only:
        with open(os.path.join(a.dir, "pack.bin"), "wb") as f:
            f.write(pack)
        return
    with tempfile.TemporaryDirectory() as root:
        folder = os.path.join(root, "DATA") if a.subdir else root
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, a.name), "wb") as f:
            f.write(archive(a.archive_sectors, pack))
        with open(os.path.join(root, "SYSTEM.CNF"), "wb") as f:
            f.write(b"BOOT = cdrom:\\SLUS_000.00;1\r\n")
        iso_path = os.path.join(a.dir, "game.iso")
        subprocess.run(["genisoimage", "-quiet", "-allow-lowercase", "-allow-multidot", "-iso-level", "2",
                        "-o", iso_path, root], check=True, stderr=subprocess.DEVNULL)
    with open(iso_path, "rb") as f:
        iso = f.read()
    for mode in (1, 2):
        bin_name = "game-mode%d.bin" % mode
        with open(os.path.join(a.dir, bin_name), "wb") as f:
            f.write(raw_image(iso, mode))
        kind = "MODE1/2352" if mode == 1 else "MODE2/2352"
        with open(os.path.join(a.dir, "game-mode%d.cue" % mode), "w") as f:
            f.write('REM synthetic disc\nFILE "%s" BINARY\n  TRACK 01 %s\n    INDEX 01 00:00:00\n' % (bin_name, kind))


if __name__ == "__main__":
    main()
