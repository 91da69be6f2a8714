#!/usr/bin/env python3
"""Builds small synthetic game discs for the tests.

The disc holds what the game checks before it trusts an image: the disc
marker files, SYSTEM.CNF naming a console executable, the executable with the
five tables at their console addresses, and the archive \\VQ.IMG whose size
covers every table entry. The ISO9660 file system comes from genisoimage; this
script turns it into 2352-byte Mode 2 sectors (sync, header, subheader,
EDC/ECC) for BIN/CUE and hands the CUE to chdman for CHD images.

Usage: disc_build.py OUT_BASE --disc 1|2|both --format iso|cue|bin|chd [knobs]
Writes OUT_BASE.iso / OUT_BASE.cue + OUT_BASE.bin / OUT_BASE.chd and
OUT_BASE.tables (the five tables as written, in the order room, archive
sectors, scene directory, simple menu layouts, grid menu layouts).
With --boot the archive holds what booting reads (tools/boot_disc.py),
followed by the rooms (tools/room_build.py): every room shares one minimal
valid room. --fixture NAME (implies --boot) gives the rooms the fixture names
their own data (room n uses room table entry n - 1) and writes
OUT_BASE.fixture.json, the facts the fixture promises.
"""
import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import boot_disc
import room_build

ROOM_ADDR = 0x80093378
SECTOR_ADDR = 0x800930D8
SCENE_ADDR = 0x8009317C
SIMPLE_ADDR = 0x80092478
GRID_ADDR = 0x80092888
TABLE_END = 0x80094188
ARCHIVE_SECTORS = 64


def tables(room_past_end, boot_table=None, room_entries=None):
    rooms = bytearray()
    for i in range(450):
        first = i % 32
        c0, c1, c2 = 1, 2, 3
        if room_past_end and i == 449:
            # Reaches exactly one sector past the archive's end.
            first = ARCHIVE_SECTORS - (c0 + c1 + c2) + 1
        if room_entries:
            rooms += struct.pack('<II', *room_entries[i])
            continue
        rooms += struct.pack('<II', first, c0 | (c1 << 8) | (c2 << 20))
    if boot_table:
        sectors = b''.join(struct.pack('<H', v) for v in boot_table)
    else:
        sectors = b''.join(struct.pack('<H', i * ARCHIVE_SECTORS // 81) for i in range(81))
    scene = struct.pack('<I', 1) + b''.join(struct.pack('<H', k // 8) for k in range(251))
    simple = bytes((i * 13 + 7) & 0xFF for i in range(1040))
    grid = bytes((i * 29 + 3) & 0xFF for i in range(2080))
    return [(ROOM_ADDR, bytes(rooms)), (SECTOR_ADDR, sectors), (SCENE_ADDR, scene),
            (SIMPLE_ADDR, simple), (GRID_ADDR, grid)]


def executable(load, tabs):
    text_size = max(TABLE_END - load, 3600)
    text = bytearray((i * 3) & 0xFF for i in range(text_size))
    for addr, data in tabs:
        off = addr - load
        if 0 <= off and off + len(data) <= text_size:
            text[off:off + len(data)] = data
    header = bytearray(2048)
    header[0:8] = b'PS-X EXE'
    struct.pack_into('<III', header, 16, load, 0, 0)
    struct.pack_into('<II', header, 24, load, text_size)
    return bytes(header) + bytes(text)


def archive():
    out = bytearray()
    for s in range(ARCHIVE_SECTORS):
        sector = bytearray((s + i) & 0xFF for i in range(2048))
        struct.pack_into('<I', sector, 0, s)
        out += sector
    return bytes(out)


def make_tree(root, args):
    boot_table, boot_data, room_entries = (None, None, None)
    if args.boot:
        boot_table, boot_data = boot_disc.entries(args.boot_short)
        named = {}
        if args.fixture:
            named, facts = room_build.FIXTURES[args.fixture]()
            with open(args.out + '.fixture.json', 'w') as f:
                json.dump(dict(facts, fixture=args.fixture), f, indent=1, sort_keys=True)
        rooms, room_entries = room_build.archive_rooms(boot_table[-1], named)
        boot_data += rooms
    tabs = tables(args.room_past_end, boot_table, room_entries)
    boot = args.boot_name if args.boot_len == 0 else 'X' * args.boot_len
    marker = {'1': [1], '2': [2], 'both': [1, 2]}[args.disc]
    for n in marker:
        os.makedirs(os.path.join(root, 'FMV%d' % n), exist_ok=True)
        with open(os.path.join(root, 'FMV%d' % n, 'VQDISC0%d.IDF' % n), 'wb') as f:
            f.write(b'VQ DISC %d\n' % n)
    cnf_word = 'cdrom:' if args.lower_cdrom else 'CDROM:'
    with open(os.path.join(root, 'SYSTEM.CNF'), 'wb') as f:
        f.write(('BOOT = %s\\%s;1\r\nTCB = 4\r\nEVENT = 16\r\nSTACK = 801FFFF0\r\n'
                 % (cnf_word, boot)).encode())
    with open(os.path.join(root, args.boot_name), 'wb') as f:
        f.write(executable(args.load_address, tabs))
    with open(os.path.join(root, 'VQ.IMG'), 'wb') as f:
        f.write(boot_data if args.boot else archive())
    return tabs


def build_iso(root, path):
    subprocess.run(['genisoimage', '-quiet', '-V', 'VANTOR_QEL', '-o', path, root],
                   check=True, stdout=subprocess.DEVNULL)


# --- Mode 2 raw sectors ---

def edc_table():
    t = []
    for i in range(256):
        v = i
        for _ in range(8):
            v = (v >> 1) ^ (0xD8018001 if v & 1 else 0)
        t.append(v)
    return t


EDC = edc_table()
ECC_F = [((i << 1) ^ (0x11D if i & 0x80 else 0)) & 0xFF for i in range(256)]
ECC_B = [0] * 256
for _i in range(256):
    ECC_B[_i ^ ECC_F[_i]] = _i


def edc(data):
    v = 0
    for b in data:
        v = (v >> 8) ^ EDC[(v ^ b) & 0xFF]
    return v


def ecc_part(sector, major_count, minor_count, major_mult, minor_inc, dest):
    size = major_count * minor_count
    for major in range(major_count):
        index = (major >> 1) * major_mult + (major & 1)
        a = b = 0
        for _ in range(minor_count):
            t = sector[12 + index]
            index += minor_inc
            if index >= size:
                index -= size
            a ^= t
            b ^= t
            a = ECC_F[a]
        a = ECC_B[ECC_F[a] ^ b]
        sector[dest + major] = a
        sector[dest + major + major_count] = a ^ b


def bcd(v):
    return ((v // 10) << 4) | (v % 10)


def raw_sector(lba, data):
    s = bytearray(2352)
    s[0:12] = b'\x00' + b'\xff' * 10 + b'\x00'
    sub = bytes([0, 0, 0x08, 0]) * 2
    s[16:24] = sub
    s[24:2072] = data
    struct.pack_into('<I', s, 2072, edc(s[16:2072]))
    # Mode 2 ECC is computed with the address bytes taken as zero.
    ecc_part(s, 86, 24, 2, 86, 2076)
    ecc_part(s, 52, 43, 86, 88, 2248)
    pos = lba + 150
    s[12:16] = bytes([bcd(pos // 4500), bcd(pos // 75 % 60), bcd(pos % 75), 2])
    return bytes(s)


def build_bin(iso_path, bin_path, pregap_sectors):
    with open(iso_path, 'rb') as f:
        iso = f.read()
    with open(bin_path, 'wb') as out:
        out.write(bytes(2352 * pregap_sectors))
        for n in range(len(iso) // 2048):
            out.write(raw_sector(n, iso[n * 2048:(n + 1) * 2048]))


def cue_text(bin_name, args):
    lines = ['FILE "%s" BINARY' % bin_name,
             '  TRACK 01 %s' % ('MODE1/2352' if args.mode1 else 'MODE2/2352')]
    if args.pregap:
        lines += ['    INDEX 00 00:00:00', '    INDEX 01 00:02:00']
    else:
        lines += ['    INDEX 01 00:00:00']
    if args.two_track:
        lines += ['  TRACK 02 MODE2/2352', '    INDEX 01 00:04:00']
    return '\n'.join(lines) + '\n'


def main():
    p = argparse.ArgumentParser()
    p.add_argument('out')
    p.add_argument('--disc', choices=['1', '2', 'both'], default='1')
    p.add_argument('--format', choices=['iso', 'cue', 'bin', 'chd'], default='iso')
    p.add_argument('--codec', default='', help='chdman -c value')
    p.add_argument('--load-address', type=lambda v: int(v, 0), default=0x80092000)
    p.add_argument('--boot-name', default='VQGAME.EXE')
    p.add_argument('--boot-len', type=int, default=0, help='write a boot path of this length')
    p.add_argument('--lower-cdrom', action='store_true')
    p.add_argument('--room-past-end', action='store_true')
    p.add_argument('--pregap', action='store_true', help='INDEX 00 then INDEX 01 at 00:02:00')
    p.add_argument('--two-track', action='store_true')
    p.add_argument('--mode1', action='store_true', help='declare the track MODE1/2352')
    p.add_argument('--boot', action='store_true', help='an archive the game boots from')
    p.add_argument('--boot-short', type=int, default=None, help='with --boot: shorten this archive entry')
    p.add_argument('--fixture', choices=sorted(room_build.FIXTURES),
                   help='rooms of a named fixture (implies --boot); writes OUT.fixture.json')
    p.add_argument('--truncate', type=int, default=0, help='cut the image file to this size')
    args = p.parse_args()
    if args.fixture:
        args.boot = True

    work = tempfile.mkdtemp(prefix='vq_disc_')
    try:
        root = os.path.join(work, 'root')
        os.makedirs(root)
        tabs = make_tree(root, args)
        with open(args.out + '.tables', 'wb') as f:
            f.write(b''.join(d for _, d in tabs))
        iso = os.path.join(work, 'disc.iso')
        build_iso(root, iso)
        if args.format == 'iso':
            image = args.out + '.iso'
            shutil.copyfile(iso, image)
        else:
            bin_path = args.out + '.bin'
            build_bin(iso, bin_path, 150 if args.pregap else 0)
            image = bin_path
            if args.format in ('cue', 'chd'):
                cue = args.out + '.cue'
                with open(cue, 'w') as f:
                    f.write(cue_text(os.path.basename(bin_path), args))
                image = cue
            if args.format == 'chd':
                image = args.out + '.chd'
                cmd = ['chdman', 'createcd', '-f', '-i', cue, '-o', image]
                if args.codec:
                    cmd += ['-c', args.codec]
                subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        if args.truncate:
            target = args.out + '.bin' if image.endswith('.cue') else image
            with open(target, 'r+b') as f:
                f.truncate(args.truncate)
        print(image)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
