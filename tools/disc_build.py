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
With --boot the archive holds what booting reads (tools/fixtures/boot_disc.py),
followed by the rooms (tools/fixtures/room_build.py): every room shares one minimal
valid room. --fixture NAME (implies --boot) gives the rooms the fixture names
their own data (room n uses room table entry n - 1) and writes
OUT_BASE.fixture.json, the facts the fixture promises.
For benchmarks, --fill N grows the data track to N sectors of game-like files
(Form 1 and Form 2, tools/fixtures/disc_fill.py) and --audio N adds a CD-DA track.
"""
import argparse
import json
import multiprocessing
import os
import shutil
import struct
import subprocess
import sys
import tempfile

# The builders of the discs' contents live in fixtures/.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fixtures'))
import boot_disc  # noqa: E402
import disc_fill
import movie_build
import room_build
import room_models  # noqa: F401  registers the model fixtures
import room_opcodes  # noqa: F401  registers the game-flow fixtures
import room_messages  # noqa: F401  registers the message-block fixture
import room_sound  # noqa: F401  registers the sound fixture
import room_effects  # noqa: F401  registers the effects fixture
import room_inventory  # noqa: F401  registers the inventory fixture
import room_received  # noqa: F401  registers the received-item fixture
import room_field  # noqa: F401  registers the plain field fixture
import room_keys  # noqa: F401  registers the key-item fixture
import room_name  # noqa: F401  registers the name-entry fixture
import room_travel  # noqa: F401  registers the travel-map fixtures
import room_save  # noqa: F401  registers the save-dialog fixture
import room_battle  # noqa: F401  registers the battle fixtures
import room_tour  # registers the registry tours
import room_fx_classes  # noqa: F401  registers the slot-script class fixtures
import room_fx_controllers  # noqa: F401  registers the controller fixture
import room_fx_stock  # noqa: F401  registers the stock effects fixture
import room_boss_grab  # noqa: F401  registers the room-429 grab fixture
import room_fx_hover  # noqa: F401  registers the hover-orb fixture
import room_fx_programs  # noqa: F401  registers the room task program fixture
import room_fx_beacons  # noqa: F401  registers the joint-beacon room fixtures
import room_fx_monster_rooms  # noqa: F401  registers the swing, snapshot and oscillation fixtures
import credits_build  # noqa: F401  registers the credits fixture
import room_show  # noqa: F401  registers the screen tour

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
    if boot_table:
        # The sound directory names the boot archive's own entries: sound
        # entry n is archive entry n (music bank 8, battle samples 1 and 5),
        # then the sound extras after the archive.
        scene = boot_disc.sound_directory(boot_table)
    else:
        scene = struct.pack('<I', 1) + b''.join(struct.pack('<H', k // 8) for k in range(251))
    simple, grid = menu_layouts()
    return [(ROOM_ADDR, bytes(rooms)), (SECTOR_ADDR, sectors), (SCENE_ADDR, scene),
            (SIMPLE_ADDR, simple), (GRID_ADDR, grid)]


# Menu windows that the menus place themselves: id -> (x, y, width, height).
MENU_WINDOWS = {
    # The help panel is the band along the top of the picture, as wide as
    # the help lines the mods write (up to 278 pixels from x 6), with its
    # clock at the right end; every menu window starts under it (the mods'
    # screens from y 32, as the Mod Catalog places its panels down to the
    # picture's foot). The card dialogs make it 36 high for their two lines.
    19: (2, 2, 316, 28),
    0: (8, 32, 40, 152),    # main menu: a column of nine icon rows
    18: (56, 32, 136, 120), # status panel beside it
    24: (56, 156, 136, 24), # bonus points under the status panel
    45: (188, 32, 128, 100),# stat levels
    40: (0, 0, 120, 48),    # notification, centred
    61: (0, 0, 120, 48),    # a second notification
    23: (8, 80, 40, 72),    # name entry: the commands
    17: (56, 80, 256, 72),  # name entry: the letter grid
    26: (56, 32, 200, 40),  # name entry: the name
    # The bag: the list window over the main menu's column but clear of its
    # icons, and its header (moved under the list by the game) at the right
    # end of the row below it, leaving the row's left part to the Junk
    # counter that sits beside the header.
    27: (166, 32, 148, 24),
    1: (30, 32, 284, 76),
    # The weapon change: the equipped item and its mod slots above the
    # candidates and the candidate's mod slots.
    5: (56, 32, 176, 92),
    6: (236, 32, 76, 92),
    7: (56, 128, 176, 90),
    53: (236, 128, 76, 90),
    # The save dialog: the slot list under the help panel at its card
    # dialogs' height, its card label (a node of the list, placed from it)
    # under its rows, the port list below them.
    37: (8, 40, 248, 112),
    63: (150, 132, 88, 12),
    36: (112, 160, 96, 44),
    # The yes/no question (the item and overwrite one): under the bag's list
    # and header and the main menu's sixth row, above the HP plate.
    41: (117, 128, 176, 104),
    # The settings menu's four rows, whose window and list the mods' screens
    # and panels open too: a window is its rows x 14 + 8 high, its list 4
    # pixels in, so a screen's windows end where the mods place them.
    32: (40, 32, 176, 64),
    # After a won battle (no help panel until the pickup): the review (its
    # outline 162 x 54) under the level-up banner; the level-up panel
    # (outline 254 x 108) above the spell-learned panel, whose second window
    # frames the spell's description; the pickup's commands, rewards and bag
    # side by side under the help panel.
    20: (79, 48, 162, 54),
    22: (100, 20, 120, 22),
    21: (33, 16, 254, 108),
    30: (33, 132, 254, 60),
    28: (37, 168, 246, 20),
    12: (4, 32, 32, 56),
    13: (38, 32, 138, 136),
    14: (178, 32, 138, 136),
}
# Menu lists likewise: id -> (x, y, columns, visible, total, column width,
# row height, flags).
MENU_LISTS = {
    0: (4, 4, 1, 9, 9, 32, 16, 0x10),  # the main menu's rows
    40: (72, 28, 1, 1, 1, 40, 14, 0),  # the notification's OK
    61: (72, 28, 1, 1, 1, 40, 14, 0),
    # The name entry: nine letters a row (Left passes to the commands at the
    # left edge); delete and default, then finish, each passing every edge.
    17: (6, 6, 9, 3, 3, 26, 20, 0x01),
    24: (4, 58, 1, 2, 2, 24, 16, 0x0F),
    25: (4, 94, 1, 1, 1, 24, 16, 0x0F),
    # As the rule gives them, in columns wide enough for a name beside its
    # icon (the rule's 48-pixel columns put each name against the next icon);
    # a bag row's shot count ends about 132 pixels in (icon 18, then 86 to the
    # pool sprite, three digits after it).
    1: (8, 6, 2, 4, 5, 136, 16, 0),
    7: (8, 6, 2, 6, 8, 80, 13, 0x10),
    # A slot cell holds three lines (the name row, the level, HP and time
    # row 15 lower, the day and place row 12 lower still), about 230 wide;
    # a free slot's text sits 18 down.
    37: (8, 6, 1, 2, 15, 232, 44, 0),
    # The weapon change's equipped item: its one name row at the window's
    # top, ending where the column headings (14 pixels over the first stat
    # row) start, so a long name runs clear of them.
    5: (8, 0, 1, 1, 1, 88, 14, 0),
    # The yes/no questions (the item and overwrite one, the card format
    # one): two options side by side, 108 pixels in all, in the one row the
    # box leaves under the question.
    41: (0, 0, 2, 1, 1, 54, 14, 0),
    42: (0, 0, 2, 1, 1, 54, 14, 0),
    32: (4, 4, 1, 4, 4, 88, 14, 0),
    # The weapon change's equipped item is one row; the empty list beside it
    # lies on that row (its cursor bar with list 5's), neither scrolls.
    27: (8, 0, 1, 1, 1, 88, 14, 0),
    # The level-up panel's stat rows (the game moves the list by (68, 2) and
    # makes its rows 2 smaller): each stat's icon left of its bar, which
    # starts 120 in, and its level right of the bar, 16 pixels a row.
    47: (22, 0, 1, 6, 6, 100, 18, 0),
    # The pickup: three command rows; rewards and bag in rows a full item
    # wide (icon, name, pool and shots end 121 in), 8 shown.
    12: (2, 2, 1, 3, 3, 28, 16, 0),
    13: (2, 4, 1, 8, 10, 124, 16, 0),
    14: (2, 4, 1, 8, 8, 124, 16, 0),
}


def menu_layouts():
    """The 65 window and 65 list descriptors, little-endian s32 fields.

    The game's own layouts are not in the repository, so every entry follows
    one rule that keeps it on the 320 x 240 screen: window n is 96 + 16 (n mod
    9) wide and 32 + 12 (n mod 7) high, centred for n divisible by 3 (x 0, y 0
    or, for odd n, high: y 8) and otherwise at x 8 + 37n mod (304 - width),
    y 8 + 23n mod (224 - height). List n has 1 column of 88 pixels (2 of 48
    when n mod 3 is 1), rows 14 + 2 (n mod 2) high, 3 + n mod 4 of them
    visible out of visible + n mod 5, at (8, 8 + 4 (n mod 3)); flags 0x10
    (wrap) when n mod 7 is 0. The ids in MENU_WINDOWS and MENU_LISTS are
    placed as those menus need."""
    simple = bytearray()
    for n in range(65):
        w, h = 96 + 16 * (n % 9), 32 + 12 * (n % 7)
        if n % 3 == 0:
            x, y = 0, (8 if n % 2 else 0)
        else:
            x, y = 8 + (37 * n) % (304 - w), 8 + (23 * n) % (224 - h)
        simple += struct.pack('<4i', *MENU_WINDOWS.get(n, (x, y, w, h)))
    grid = bytearray()
    for n in range(65):
        two = n % 3 == 1
        visible = 3 + n % 4
        entry = (8, 8 + 4 * (n % 3), 2 if two else 1, visible, visible + n % 5,
                 48 if two else 88, 14 + 2 * (n % 2), 0x10 if n % 7 == 0 else 0)
        grid += struct.pack('<8i', *MENU_LISTS.get(n, entry))
    return bytes(simple), bytes(grid)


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


def archive_piece(table, data, piece):
    """A fixture's piece of an archive entry ({'entry', 'at', 'length'} and
    any other keys) as the sector relative to the archive, the offset in that
    sector and the bytes there; the piece must not cross a sector."""
    at = table[piece['entry']] * boot_disc.SECTOR + piece['at']
    sector, offset = divmod(at, boot_disc.SECTOR)
    if offset + piece['length'] > boot_disc.SECTOR:
        raise ValueError('a fixture piece crosses a sector')
    rest = {k: v for k, v in piece.items() if k not in ('entry', 'at', 'length')}
    return dict(rest, sector=sector, offset=offset,
                bytes=data[at:at + piece['length']].hex())


def make_tree(root, args):
    boot_table, boot_data, room_entries = (None, None, None)
    if args.boot:
        named = {}
        room_build.ARCHIVE_ENTRIES.clear()
        movie_build.DISC_MOVIES.clear()
        room_build.BUILD_DISC = args.disc
        room_tour.TOUR_SLOTS = room_tour.parse_slots(args.tour_slots)
        facts = None
        if args.fixture:
            named, facts = room_build.FIXTURES[args.fixture]()
        boot_table, boot_data = boot_disc.entries(args.boot_short, room_build.ARCHIVE_ENTRIES)
        if facts is not None:
            if 'picture' in facts:
                facts = dict(facts, picture=archive_piece(boot_table, boot_data, facts['picture']))
            with open(args.out + '.fixture.json', 'w') as f:
                json.dump(dict(facts, fixture=args.fixture), f, indent=1, sort_keys=True)
        # The rooms follow the archive and its sound extras.
        rooms, room_entries = room_build.archive_rooms(len(boot_data) // boot_disc.SECTOR, named)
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
    movie_build.write_placeholders(root)
    return tabs


def build_iso(root, path):
    subprocess.run(['genisoimage', '-quiet', '-V', 'VANTOR_QEL', '-o', path, root],
                   check=True, stdout=subprocess.DEVNULL)


# --- Mode 2 raw sectors ---
#
# Sectors are built many at a time: each code byte is a function of one byte
# position in every sector, so a position across a batch (a strided slice of
# the batch) is one "lane" string, XORed as a big integer and mapped through a
# 256-byte table with bytes.translate. That keeps a disc of 150,000 sectors to
# seconds in plain Python.

RAW = 2352
SYNC = b'\x00' + b'\xff' * 10 + b'\x00'
FORM1_DATA = b'\x00\x00\x08\x00' * 2   # file, channel, submode (data), coding
FORM1_BYTES = 2048
FORM2_BYTES = 2324
BATCH = 2048


def edc_table():
    t = []
    for i in range(256):
        v = i
        for _ in range(8):
            v = (v >> 1) ^ (0xD8018001 if v & 1 else 0)
        t.append(v)
    return t


EDC = edc_table()
EDC_BYTES = [bytes((v >> (8 * k)) & 0xFF for v in EDC) for k in range(4)]
ECC_F = [((i << 1) ^ (0x11D if i & 0x80 else 0)) & 0xFF for i in range(256)]
ECC_B = [0] * 256
for _i in range(256):
    ECC_B[_i ^ ECC_F[_i]] = _i
ECC_F_BYTES = bytes(ECC_F)
ECC_B_BYTES = bytes(ECC_B)


def _lane(buf, at):
    return int.from_bytes(buf[at::RAW], 'little')


def _put_lane(buf, at, value, count):
    buf[at::RAW] = value.to_bytes(count, 'little')


def _edc_lanes(buf, count, first, last):
    """EDC of bytes first..last-1 of every sector, written at `last`."""
    v = [0, 0, 0, 0]   # the code's four bytes, low first, one lane each
    for at in range(first, last):
        idx = (v[0] ^ _lane(buf, at)).to_bytes(count, 'little')
        v = [v[1] ^ int.from_bytes(idx.translate(EDC_BYTES[0]), 'little'),
             v[2] ^ int.from_bytes(idx.translate(EDC_BYTES[1]), 'little'),
             v[3] ^ int.from_bytes(idx.translate(EDC_BYTES[2]), 'little'),
             int.from_bytes(idx.translate(EDC_BYTES[3]), 'little')]
    for k in range(4):
        _put_lane(buf, last + k, v[k], count)


def _ecc_lanes(buf, count, major_count, minor_count, major_mult, minor_inc, dest):
    size = major_count * minor_count
    for major in range(major_count):
        index = (major >> 1) * major_mult + (major & 1)
        a = b = 0
        for _ in range(minor_count):
            t = _lane(buf, 12 + index)
            index += minor_inc
            if index >= size:
                index -= size
            a = int.from_bytes((a ^ t).to_bytes(count, 'little').translate(ECC_F_BYTES), 'little')
            b ^= t
        fa = int.from_bytes(a.to_bytes(count, 'little').translate(ECC_F_BYTES), 'little')
        a = int.from_bytes((fa ^ b).to_bytes(count, 'little').translate(ECC_B_BYTES), 'little')
        _put_lane(buf, dest + major, a, count)
        _put_lane(buf, dest + major + major_count, a ^ b, count)


def bcd(v):
    return ((v // 10) << 4) | (v % 10)


def _batch(lbas, payloads, form2, subheaders):
    count = len(payloads)
    buf = bytearray(RAW * count)
    for i, data in enumerate(payloads):
        at = i * RAW
        buf[at:at + 12] = SYNC
        buf[at + 16:at + 24] = subheaders[i] if subheaders else FORM1_DATA
        buf[at + 24:at + 24 + len(data)] = data
    if form2:
        _edc_lanes(buf, count, 16, 24 + FORM2_BYTES)
    else:
        _edc_lanes(buf, count, 16, 24 + FORM1_BYTES)
        # Mode 2 ECC is computed with the address bytes taken as zero.
        _ecc_lanes(buf, count, 86, 24, 2, 86, 2076)
        _ecc_lanes(buf, count, 52, 43, 86, 88, 2248)
    for i, lba in enumerate(lbas):
        pos = lba + 150
        buf[i * RAW + 12:i * RAW + 16] = bytes([bcd(pos // 4500), bcd(pos // 75 % 60), bcd(pos % 75), 2])
    return bytes(buf)


def raw_sectors(lbas, payloads, form2=False, subheaders=None):
    """Raw Mode 2 sectors at addresses `lbas` (a list, or the first of
    consecutive ones): XA Form 1 (2048 data bytes, EDC, ECC) or, with `form2`,
    Form 2 (2324 bytes, EDC). `subheaders` gives each sector's 8 subheader
    bytes (default: Form 1 data)."""
    if isinstance(lbas, int):
        lbas = range(lbas, lbas + len(payloads))
    out = []
    for start in range(0, len(payloads), BATCH):
        out.append(_batch(lbas[start:start + BATCH], payloads[start:start + BATCH], form2,
                          subheaders[start:start + BATCH] if subheaders else None))
    return b''.join(out)


def raw_sector(lba, data):
    return raw_sectors(lba, [data])


# Filler sectors are made in chunks by worker processes (disc_fill.py).
FILL_CHUNK = 2048
_fill_job = {}


def _fill_chunk(first):
    seed, runs, end = _fill_job['seed'], _fill_job['runs'], _fill_job['end']
    count = min(FILL_CHUNK, end - first)
    parts = [None] * count
    forms = {False: [], True: []}
    r = 0
    for i in range(count):
        lba = first + i
        while runs[r][0] + runs[r][1] <= lba:
            r += 1
        payload, sub, form2 = disc_fill.sector(seed, runs[r], lba)
        forms[form2].append((i, lba, payload, sub))
    for form2, items in forms.items():
        if not items:
            continue
        subs = [sub or FORM1_DATA for _, _, _, sub in items]
        raw = raw_sectors([lba for _, lba, _, _ in items], [p for _, _, p, _ in items], form2, subs)
        for k, (i, _, _, _) in enumerate(items):
            parts[i] = raw[k * RAW:(k + 1) * RAW]
    return b''.join(parts)


def write_fill(out, first, end, seed, jobs):
    """Writes game-like sectors first..end-1 (disc_fill.py) to `out`."""
    _fill_job.update(seed=seed, runs=disc_fill.layout(seed, first, end - first), end=end)
    starts = range(first, end, FILL_CHUNK)
    if jobs <= 1 or len(starts) <= 1:
        for start in starts:
            out.write(_fill_chunk(start))
        return
    with multiprocessing.get_context('fork').Pool(jobs) as pool:
        for chunk in pool.imap(_fill_chunk, starts):
            out.write(chunk)


def write_audio(out, count, seed):
    for start in range(0, count, FILL_CHUNK):
        out.write(disc_fill.audio(seed, start, min(FILL_CHUNK, count - start)))


def build_bin(iso_path, bin_path, pregap_sectors, args=None):
    with open(iso_path, 'rb') as f:
        iso = f.read()
    sectors = len(iso) // 2048
    with open(bin_path, 'wb') as out:
        out.write(bytes(2352 * pregap_sectors))
        out.write(raw_sectors(0, [iso[n * 2048:(n + 1) * 2048] for n in range(sectors)]))
        if args and args.fill > sectors:
            write_fill(out, sectors, args.fill, args.seed, args.jobs)
        if args and args.audio:
            write_audio(out, args.audio, args.seed)
        # Movie sectors carry their own subheaders (video Form 1, audio Form 2).
        for n in range(sectors):
            movie = movie_build.swap_placeholder(iso[n * 2048:(n + 1) * 2048])
            if movie:
                payload, sub, form2 = movie
                out.seek(2352 * (pregap_sectors + n))
                out.write(raw_sectors([n], [payload], form2, [sub]))
    return max(sectors, args.fill if args else 0)


def msf(sector):
    return '%02d:%02d:%02d' % (sector // 4500, sector // 75 % 60, sector % 75)


def cue_text(bin_name, args, data_sectors=0):
    lines = ['FILE "%s" BINARY' % bin_name,
             '  TRACK 01 %s' % ('MODE1/2352' if args.mode1 else 'MODE2/2352')]
    if args.pregap:
        lines += ['    INDEX 00 00:00:00', '    INDEX 01 00:02:00']
    else:
        lines += ['    INDEX 01 00:00:00']
    if args.two_track:
        lines += ['  TRACK 02 MODE2/2352', '    INDEX 01 00:04:00']
    elif args.audio:
        lines += ['  TRACK 02 AUDIO', '    INDEX 01 ' + msf(data_sectors + (150 if args.pregap else 0))]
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
    p.add_argument('--tour-slots', default='',
                   help='with --fixture tour: the slots whose rooms it visits (69,70,72-75)')
    p.add_argument('--truncate', type=int, default=0, help='cut the image file to this size')
    p.add_argument('--fill', type=int, default=0,
                   help='raw formats: fill the data track up to this many sectors with game-like files')
    p.add_argument('--audio', type=int, default=0,
                   help='raw formats: add a CD-DA track 2 of this many sectors')
    p.add_argument('--seed', type=int, default=1, help='seed of --fill and --audio')
    p.add_argument('--jobs', type=int, default=1, help='worker processes for --fill')
    args = p.parse_args()
    if args.fixture:
        args.boot = True
    if (args.fill or args.audio) and (args.format == 'iso' or args.two_track):
        p.error('--fill and --audio need a raw single-track image')

    # OUT_BASE may name a folder not made yet (build/show before the first build).
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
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
            data_sectors = build_bin(iso, bin_path, 150 if args.pregap else 0, args)
            image = bin_path
            if args.format in ('cue', 'chd'):
                cue = args.out + '.cue'
                with open(cue, 'w') as f:
                    f.write(cue_text(os.path.basename(bin_path), args, data_sectors))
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
