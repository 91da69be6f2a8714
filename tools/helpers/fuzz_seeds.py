#!/usr/bin/env python3
"""Writes the seed inputs of one fuzz target into a folder, made with the
fixture builders of tools/ (small valid inputs the fuzzer mutates).

usage: fuzz_seeds.py TARGET [TOOL...] OUT_DIR
(TOOL: built programs a target's seeds need, in the order its function takes them)
"""
import io
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(TOOLS, 'fixtures')
# The builders it imports: the commands at the top of tools/ and fixtures/.
sys.path[:0] = [TOOLS, FIXTURES]


def run(*args):
    return subprocess.run([sys.executable] + list(args), check=True, capture_output=True, text=True).stdout.strip()


def disc_image(out):
    with tempfile.TemporaryDirectory() as tmp:
        for name, args in [('plain.iso', ['--format', 'iso']),
                           ('boot.iso', ['--boot', '--format', 'iso']),
                           ('raw.bin', ['--format', 'bin'])]:
            image = run(os.path.join(TOOLS, 'disc_build.py'), os.path.join(tmp, name), *args)
            shutil.copy(image, os.path.join(out, name))


def cue_sheet(out):
    # The target puts every sheet beside its own "d.bin".
    with tempfile.TemporaryDirectory() as tmp:
        for name, args in [('plain.cue', []), ('pregap.cue', ['--pregap']),
                           ('two-track.cue', ['--two-track'])]:
            sheet = run(os.path.join(TOOLS, 'disc_build.py'), os.path.join(tmp, 'd'), '--format', 'cue',
                        *args)
            shutil.copy(sheet, os.path.join(out, name))


def chd(out):
    with tempfile.TemporaryDirectory() as tmp:
        for name, args in [('default.chd', []), ('cdzl.chd', ['--codec', 'cdzl']),
                           ('cdfl.chd', ['--codec', 'cdfl']), ('lzma.chd', ['--codec', 'lzma']),
                           ('huff.chd', ['--codec', 'huff']), ('mode1.chd', ['--mode1'])]:
            image = run(os.path.join(TOOLS, 'disc_build.py'), os.path.join(tmp, name), '--format', 'chd',
                        *args)
            shutil.copy(image, os.path.join(out, name))


def chd_lzma(out):
    # Raw streams as the lzma and cdlz codecs store them, each after the
    # two-byte size of the hunk it fills.
    import lzma
    import random
    rng = random.Random(3)
    text = b' '.join(rng.choice([b'crystal', b'tower', b'of', b'the']) for _ in range(800))
    filters = [{'id': lzma.FILTER_LZMA1, 'lc': 3, 'lp': 0, 'pb': 2, 'dict_size': 1 << 16}]
    for name, data in [('text', text[:2352]), ('random', rng.randbytes(2352)), ('zeros', bytes(4704)),
                       ('mixed', text[:900] + rng.randbytes(600) + text[:900] + bytes(300))]:
        stream = lzma.compress(data, format=lzma.FORMAT_RAW, filters=filters)
        write(out, name + '.bin', len(data).to_bytes(2, 'little') + stream)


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


def hd_pack(out):
    # The valid pack and a few of the broken ones the job must refuse.
    for variant in ['valid', 'duplicate-entry', 'symlink', 'inflate-past', 'two-hashes']:
        run(os.path.join(TOOLS, 'hd_pack_build.py'), os.path.join(out, variant + '.zip'),
            '--version', '1.2', '--variant', variant, '--file-bytes', '200')


def write(out, name, data):
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)


def boot_disc():
    import boot_disc as module
    return module


def resident(out):
    write(out, 'resident.bin', boot_disc().resident_pack())


def asset(out):
    b = boot_disc()
    write(out, 'texture_pack.bin', b.texture_pack(640, 64, 9, image_list=True))
    write(out, 'keyed_pack.bin', b.pack({2: [b.keyed(0xC4B5BA04, 0, 16), b.keyed(0x5EAF6804, 1, 16)]},
                                        [bytes(16), bytes(range(16))]))
    write(out, 'tim.bin', b.tim(704, 0, 16, 16, 10))
    write(out, 'tim_clut.bin', b.tim(704, 64, 8, 16, 11, clut=(704, 128)))


def room_pack(out):
    import room_build
    write(out, 'empty.bin', room_build.empty_room()[2])
    rooms, _ = room_build.fixture_scripts()
    write(out, 'scripts.bin', rooms[431][2])
    rooms, _ = room_build.fixture_room_cases()
    for n in (10, 13, 14):
        write(out, 'case%d.bin' % n, rooms[n][2])


def sound_pack(out):
    b = boot_disc()
    effects = [(1000, b.effect_entry()), (1001, b.effect_entry(b'\x01\x02'))]
    write(out, 'effects.bin', b.sound_pack(effects))
    write(out, 'music.bin', b.sound_pack(effects, music=[(5, 7, bytes(48)), (6, 0xFFFF, bytes(8))]))
    write(out, 'banks.bin', b.sound_pack(banks=[(0x10, 9, 2), (0, 7, 1), (0x10, 1, 0)],
                                         music=[(5, 7, bytes(16))]))


def floor_mesh(out):
    import room_floors
    import struct
    walk = struct.pack('<hhhh', 0, -600, 6, 40)
    write(out, 'box.bin', walk + room_floors.box_floor(-256, 256, -1024, 1024))
    write(out, 'sloped.bin', struct.pack('<hhhh', 10, -50, 30, 3) + room_floors.collision_block(
        [-256, 256, 256, -256], [-256, -256, 256, 256],
        [(0, 1, 2, 0, 0, 0, 100 << 16), (0, 2, 3, 1, 0x80, 0, 100 << 16)], [0, -40],
        ys=[0, 0, 0, 0], planes=[(1 << 15, 1 << 16, 0)]))


def hd_backdrop(out):
    import room_build
    box = {'left': -64, 'right': 384, 'top': 0, 'bottom': 224, 'atlas': 7}
    under = dict(box, camera=0, tiles=[(-20, 16), (-36, 16), (320, 32)])
    front = dict(box, camera=0, front=1, tiles=[(0, 0), (16, 0)], depths=[5, 4095])
    write(out, 'vqw1.bin', room_build.vqw([under], magic=b'VQW1'))
    write(out, 'vqw2_front.bin', room_build.vqw([dict(under, camera=1), front]))
    write(out, 'empty.bin', room_build.vqw([]))


def orvo_fixture(*args):
    """Runs the sound fixture builder (its path in VQ_ORVO_FIXTURE) and returns the bytes it wrote."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, 'out.bin')
        subprocess.run([os.environ['VQ_ORVO_FIXTURE'], args[0], path] + [str(a) for a in args[1:]],
                       check=True)
        with open(path, 'rb') as f:
            return f.read()


def sample_bank(out):
    write(out, 'two_records.bin', orvo_fixture('bank', 0, 2, 0x20000, 0x1000))
    write(out, 'music_half.bin', orvo_fixture('bank', 32, 40, 0, 0x1000))
    write(out, 'all_records.bin', orvo_fixture('bank', 0, 0, 0x1010, 0x800))
    write(out, 'resident_block.bin', boot_disc().sample_block())


def stream(*items):
    """Hex of a track stream: ints and byte strings as they stand, ('at', name)
    marks a place, ('to', name) a signed 16-bit offset from just after itself."""
    out, marks, jumps = bytearray(), {}, []
    for item in items:
        if isinstance(item, int):
            out.append(item)
        elif isinstance(item, (bytes, bytearray)):
            out += item
        elif item[0] == 'at':
            marks[item[1]] = len(out)
        else:
            jumps.append((len(out), item[1]))
            out += b'\0\0'
    for at, name in jumps:
        out[at:at + 2] = ((marks[name] - (at + 2)) & 0xFFFF).to_bytes(2, 'little')
    return out.hex()


def sequence(out):
    """Music blocks that between them use every opcode, loops, jumps, drums, key
    splits, LFOs and slides, and effects started from the music."""
    tour = stream(0xA1, 0, 0xA5, 5, 0xA8, 0x70, 0xAA, 0x10, 0xA3, 0x60, 0xAD, 0x20, 0xAE, 5, 0xAF, 8,
                  0xB0, 4, 6, 0xB1, 0x30, 0xB2, 0x10, 0xB3, 0xB7, 4, 0xBB, 2, 0xBF, 4, 0xC0, 2, 0xC1, 0xFE,
                  0xD8, 0x10, 0xD9, 0xF0, 0xC2, 0xC4, 0xAC, 0x30, 0xAC, 0x50, 0xCE, 4, 0xCF, 3, 0xC5, 0xC6,
                  0xD2, 2, 0xD3, 2, 0xC7, 0xC3, 0xD4, 0xD5, 0xD6, 0xD7, 0xCC, 0x03, 0x0E, 0xDA, 4, 0x03,
                  0x0E, 0xDB, 0xDC, 5, 0x03, 0xDC, 0, 0xCB, 0x03, 0xA4, 4, 2, 0x84, 0xA9, 8, 0x40, 0xAB, 8,
                  0x20, 0xFC, 0x00, 0x00, 0x80, 0xFC, 0x01, 0x10, 0x00, 0x40, 0xFC, 0x02, 0x00, 0x40,
                  0xFC, 0x03, 8, 0x00, 0x20, 0xFC, 0x15, 4, 4, 0xFC, 0x16, 0x00, 0x01, 0xFC, 0x0E, 0x60,
                  0xFC, 0x0F, 4, 0x20, 0xFC, 0x10, 8, 0xFC, 0x11, 0xFC, 0x12, 4, 0x40, 0xFC, 0x17, 0x40,
                  0xFC, 0x18, 4, 0x20, 0xFC, 0x0C, 0, 0, 0xFC, 0x0D, 0xFC, 0x0A, 1, 0x19, 0xCD, 0xD0,
                  0xD1, 0xE0, 0x8F, 0xA0)
    lfo = stream(0xA5, 6, 0xB4, 2, 3, 7, 0xB5, 0x90, 0xB8, 1, 2, 9, 0xB9, 0x40, 0xBC, 2, 11, 0xBD, 0x20,
                 0x03, 0xDD, 8, 0x60, 0xDE, 8, 0x20, 0xDF, 8, 0x10, 0x03, 0xB6, 0xBA, 0xBE, 0x03, 0xA0)
    loops = stream(0xC8, 0x03, 0xC8, 0x05, 0xC9, 2, 0x14, 0xC9, 3, ('at', 'again'), 0xC8, 0x0A,
                   0xFC, 0x08, 2, ('to', 'out'), 0xC9, 4, ('at', 'out'), 0xFC, 0x07, 1, ('to', 'end'),
                   0xFC, 0x09, 3, ('to', 'end'), 0xFC, 0x06, ('to', 'end'), 0x03, ('at', 'end'), 0xE5,
                   0x03, 0xC8, 0x0E, 0xCA)
    drums = stream(0xA8, 0x40, 0xFC, 0x04, ('to', 'kit'), 0x03, 0x0E, 0x19, 0xA8, 0x20, 0x8F, 0xFC, 0x05,
                   0xFC, 0x14, ('to', 'split'), 0xA5, 3, 0x03, 0xA5, 6, 0x03, 0xA5, 2, 0x03, 0xA0,
                   ('at', 'kit'), bytes([1, 60, 0, 1, 64, 1, 2, 72, 0, 2, 32, 0, 3, 48, 0x80, 0, 96, 1]),
                   ('at', 'split'), bytes([1, 0, 40, 21, 31, 0, 5, 0, 2, 41, 59, 22, 32, 0, 6, 0,
                                           0x83, 60, 127, 23, 33, 0, 7, 0]))
    effects = stream(0xAA, 0x20, 0xFC, 0x0B, ('to', 'a'), ('to', 'b'), 0x03, 0xFC, 0x0B, ('to', 'a'),
                     0, 0, 0x8F, 0xA0, ('at', 'a'), 0xE0, 0xC8, 0x05, 0xCA, ('at', 'b'), 0xC6, 0x0E,
                     0xA0)
    blocks = {
        'tour.bin': ['5', '4', '0', '0', '0=' + tour],
        'lfo.bin': ['6', '2', '1', '2', '1=' + lfo, '3=' + lfo],
        'loops.bin': ['7', '4', '0', '0', '0=' + loops],
        'drums.bin': ['8', '4', '0', '0', '0=' + drums],
        'effects.bin': ['9', '4', '0', '0', '0=' + effects],
        'two_tracks.bin': ['42', '4', '0', '0', '0=A120A506C80392CA', '1=A120A50692C85092CA'],
    }
    for name, args in blocks.items():
        write(out, name, orvo_fixture('music', *args))


# The movie decoder's default quantisation table (zig-zag order) and the zig-zag scan.
MDEC_QUANT = [2, 16, 16, 19, 16, 19, 22, 22, 22, 22, 22, 22, 26, 24, 26, 27, 27, 27, 26, 26, 26, 26,
              27, 27, 27, 29, 29, 29, 34, 34, 34, 29, 29, 29, 27, 27, 29, 29, 32, 32, 34, 34, 37, 38,
              37, 35, 35, 34, 35, 38, 38, 40, 40, 40, 48, 48, 46, 46, 56, 56, 58, 69, 69, 83]


def zigzag():
    order = []
    for s in range(15):
        rows = range(max(0, s - 7), min(s, 7) + 1)
        for row in (rows if s % 2 else reversed(rows)):
            order.append(row * 8 + (s - row))
    return order


def mdec_block(pixels, q=1):
    """Run-length halves of one 8x8 block: forward DCT, quantised as the decoder expects."""
    import math
    coef = []
    for v in range(8):
        for u in range(8):
            total = sum(pixels[y * 8 + x] * math.cos((2 * y + 1) * v * math.pi / 16) *
                        math.cos((2 * x + 1) * u * math.pi / 16) for y in range(8) for x in range(8))
            cu, cv = (1 if u else 1 / math.sqrt(2)), (1 if v else 1 / math.sqrt(2))
            coef.append(0.25 * cu * cv * total)
    scan = zigzag()
    halves = [(q << 10) | (round(coef[0] / MDEC_QUANT[0]) & 0x3FF)]
    run = 0
    for k in range(1, 64):
        c = round(coef[scan[k]] * 8 / (q * MDEC_QUANT[k]))
        if c == 0:
            run += 1
            continue
        halves.append((run << 10) | (c & 0x3FF))
        run = 0
    return halves + [0xFE00]


def mdec_input(control, command, halves):
    if len(halves) % 2:
        halves = halves + [0xFE00]
    words = [command | (len(halves) // 2)] + [halves[i] | halves[i + 1] << 16 for i in range(0, len(halves), 2)]
    return bytes([control]) + b''.join(w.to_bytes(4, 'little') for w in words)


def mdec(out):
    ramp = [x * 8 - 60 for x in range(8)] * 8
    stripes = [(60 if (x // 2) % 2 else -60) for y in range(8) for x in range(8)]
    macroblock = []
    for b in (ramp, stripes, ramp, stripes, ramp, stripes):  # Cr, Cb, Y1-Y4
        macroblock += mdec_block(b)
    write(out, 'colour_24bit.bin', mdec_input(0x01 | 0x40, 0x38000000, macroblock))
    write(out, 'colour_15bit_mask.bin', mdec_input(0x02 | 0x20, 0x38000000, macroblock * 2))
    write(out, 'mono_8bit.bin', mdec_input(0x80 | 0x04, 0x28000000, mdec_block(ramp) + mdec_block(stripes)))
    write(out, 'mono_4bit_q0.bin', mdec_input(0x08, 0x20000000, [0x0005, 0x0403, 0xFE00]))
    quant = bytes(MDEC_QUANT) * 2
    write(out, 'quant_tables.bin', bytes([0x80]) + (0x40000001 | 32).to_bytes(4, 'little') + quant)
    idct = b''.join(int(v).to_bytes(2, 'little', signed=True) for v in range(-32, 32))
    write(out, 'idct_table.bin', bytes([0x80]) + (0x60000000 | 32).to_bytes(4, 'little') + idct)
# [editor] The save editor's readers. Each function takes the folder, then the
# built fixture writer modsave_fixtures and the editor itself.

def copy_into(out, name, data, prefix=b""):
    with open(os.path.join(out, name), "wb") as f:
        f.write(prefix + data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def saves(tmp):
    """A few card saves: random, golden, clear data, a damaged CRC word."""
    fixture = os.path.join(TOOLS, "save_fixture.py")
    made = {}
    for name, args in (("random", ["save", "--seed", "3"]), ("golden", ["golden", "--slot", "2"]),
                       ("clear", ["save", "--slot", "4", "--clear", "--seed", "5"]),
                       ("crc", ["save", "--damage", "crc", "--seed", "7"])):
        path = os.path.join(tmp, name)
        run(fixture, args[0], path, *args[1:])
        made[name] = path
    return made


STACKS = "01010000060410050000" + "00" * 194  # bag: 6 x4; storage: 16 x5


def mod_saves(tmp):
    """Saves with mods' data: a record container, legacy blocks, a companion."""
    layouts = {
        "records": {"container": True, "records": [
            {"name": "vq_economy.loot", "size": 36, "fill": 1},
            {"name": "vq_stacks.counts", "hex": STACKS},
            {"name": "vq_qol.sort", "hex": "01000000f823098058240980010000000200000000000000"}]},
        "legacy": {"container": False, "blocks": [
            {"kind": "VQLT", "offset": 0, "balance": 1234},
            {"kind": "PKEY", "offset": 512, "hex": "02000000" + "3800c800" + "00" * 60},
            {"kind": "SORT", "offset": 608, "hex": "00" * 24}]},
        "window": {"container": True, "records": [{"name": "vq_qol.keys", "size": 68}],
                   "after": [{"kind": "PKEY", "offset": 512, "hex": "01000000" + "3900" + "00" * 62}]},
        # A stack section without stacks: the save's lists are empty.
        "companion": {"container": True, "records": [{"name": "vq_stacks.counts", "hex": "00" * 204}],
                      "companion": {"folder": os.path.join(tmp, ".vq-ext"), "base": "VEDEZO-049130000000A",
                                    "generation": 3, "previous": 2, "sections": [
                                        {"name": "vq_stacks/counts", "size": 204},
                                        {"name": "vq_host/content", "size": 2048},
                                        {"name": "vq_economy/policy", "size": 64, "fill": 9}]}},
    }
    made = {}
    for name, layout in layouts.items():
        layout = dict(layout, save=os.path.join(tmp, "VEDEZO-049130000000A" if name == "companion" else name))
        layout_path = os.path.join(tmp, name + ".json")
        with open(layout_path, "w") as f:
            json.dump(layout, f)
        run(os.path.join(FIXTURES, "save_modtail.py"), layout_path)
        made[name] = layout["save"]
    return made


def mod_fixtures(tmp, fixtures):
    folder = os.path.join(tmp, "modsave")
    os.makedirs(folder, exist_ok=True)
    subprocess.run([fixtures, folder], check=True, capture_output=True)
    return folder


def editor_save(out, fixtures, editor):
    with tempfile.TemporaryDirectory() as tmp:
        for name, path in list(saves(tmp).items()) + list(mod_saves(tmp).items()):
            shutil.copy(path, os.path.join(out, name + ".sav"))
        shutil.copy(os.path.join(mod_fixtures(tmp, fixtures), "BASLUS-TEST"), os.path.join(out, "linked.sav"))


def editor_card_image(out, fixtures, editor):
    # First byte: 0 a raw card image, 1 a .gme, 2 an .mcs.
    with tempfile.TemporaryDirectory() as tmp:
        fixture = os.path.join(TOOLS, "save_fixture.py")
        for name, form, args in (("card", 0, ["--slots", "A,D,C@5", "--foreign", "7", "--chain", "9"]),
                                 ("gme", 1, ["--format", "gme", "--slots", "B,O"]),
                                 ("mcs", 2, ["--format", "mcs", "--slots", "C"])):
            path = os.path.join(tmp, name)
            run(fixture, "card", path, *args)
            copy_into(out, name + ".in", read(path), bytes([form]))


def editor_slot_json(out, fixtures, editor):
    with tempfile.TemporaryDirectory() as tmp:
        made = saves(tmp)
        made["companion"] = mod_saves(tmp)["companion"]
        for name, path in made.items():
            subprocess.run([editor, "export-json", path, os.path.join(out, name + ".json")], check=True,
                           capture_output=True)


def editor_definitions(out, fixtures, editor):
    template = [18, 3, 150, 0, 150, 0, 9, 40, 10, 5] + [0] * 10 + [1, 11] + [0] * 10
    pack = {"format_version": 1,
            "items": [{"id": 150, "name": "Custom Suit", "description": "Made here", "category": "Armor",
                       "equipment_template": template},
                      {"id": 6, "name": "Tonic", "description": "Heals", "category": "Consumable"}],
            "effects": [{"id": 30, "name": "Glow", "description": "Shines", "armor": True, "group": 2}]}
    copy_into(out, "pack.json", json.dumps(pack, indent=1).encode())
    copy_into(out, "empty.json", b'{"format_version": 1}')


def editor_mod_tail(out, fixtures, editor):
    with tempfile.TemporaryDirectory() as tmp:
        folder = mod_fixtures(tmp, fixtures)
        for name in sorted(os.listdir(folder)):
            if name.startswith("tail_"):
                shutil.copy(os.path.join(folder, name), os.path.join(out, name))
        for name, path in mod_saves(tmp).items():
            copy_into(out, "tail_of_" + name + ".bin", read(path)[7312:])


def editor_companion(out, fixtures, editor):
    with tempfile.TemporaryDirectory() as tmp:
        folder = mod_fixtures(tmp, fixtures)
        shutil.copy(os.path.join(folder, "BASLUS-TEST.00000001.vqx"), os.path.join(out, "two_sections.vqx"))
        mod_saves(tmp)
        shutil.copy(os.path.join(tmp, ".vq-ext", "VEDEZO-049130000000A.00000003.vqx"),
                    os.path.join(out, "three_sections.vqx"))


def editor_disc(out, fixtures, editor):
    # First byte: 0 the resident data pack, 1 a disc image.
    with tempfile.TemporaryDirectory() as tmp:
        disc = os.path.join(FIXTURES, "editor_disc.py")
        run(disc, tmp, "--pack-only")
        copy_into(out, "pack.in", read(os.path.join(tmp, "pack.bin")), b"\0")
        run(disc, tmp, "--archive-sectors", "87")
        copy_into(out, "iso.in", read(os.path.join(tmp, "game.iso")), b"\1")


def card_save(out, fixtures, target):
    """Saves as the game writes them (the target writes those itself), then
    the fixture saves: each after a selector that repairs every checksum,
    with the companion file it links."""
    with tempfile.TemporaryDirectory() as tmp:
        dummy = os.path.join(tmp, 'dummy')
        with open(dummy, 'wb') as f:
            f.write(b'\0')
        subprocess.run([target, dummy], check=True, capture_output=True,
                       env=dict(os.environ, VQ_CARD_SAVE_SEEDS=out))
        made = dict(saves(tmp))
        made.update(mod_saves(tmp))
        for name, path in made.items():
            companion = b''
            if name == 'companion':
                companion = read(os.path.join(tmp, '.vq-ext', 'VEDEZO-049130000000A.00000003.vqx'))
            copy_into(out, name + '.in', read(path) + companion, b'\x1f')
        folder = mod_fixtures(tmp, fixtures)
        copy_into(out, 'linked.in', read(os.path.join(folder, 'BASLUS-TEST')) +
                  read(os.path.join(folder, 'BASLUS-TEST.00000001.vqx')), b'\x1f')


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


def profile_tx(out):
    """Profile purchase sections: 12 slots of product, key and staged bits."""
    def slot(product, key, bits):
        return product.ljust(48, b'\0') + key.ljust(64, b'\0') + bytes([bits, 0, 0, 0])
    free = bytes(116)
    sections = {
        'empty.bin': bytes(1408),
        'one_slot.bin': slot(b'fz/p', b'wolf', 2) + free * 11 + bytes(16),
        'full.bin': b''.join(slot(b'fz/p', b'k%d' % i, 1) for i in range(12)) + bytes(16),
        'other_product.bin': free + slot(b'gone/p', b'bat', 4) + free * 10 + bytes(16),
    }
    for name, data in sections.items():
        # bits 4 and price 7 after the section
        write(out, name, data + bytes([4, 7, 0]))


def content_ledger(out):
    """Content ledgers (2048 bytes), then 128 equipment records, then one
    operation byte (low 7 bits: a record, bit 7: destroy the adopted one)."""
    def u32(v):
        return v.to_bytes(4, 'little')

    def ledger(dicts, items, effects, next_serial):
        head = b'VQC1' + u32(next_serial) + u32(0) + bytes([len(dicts), len(items), len(effects), 0])
        d = b''.join(k.ljust(48, b'\0') + ordinal.to_bytes(2, 'little') + bytes([kind, 0])
                     for k, ordinal, kind in dicts)
        i = b''.join(u32(serial) + bytes([dict_at, rec, state, adopted]) + bytes(8)
                     for serial, dict_at, rec, state, adopted in items)
        e = b''.join(u32(serial) + bytes([dict_at, pos, value, removable]) + bytes(24)
                     for serial, dict_at, pos, value, removable in effects)
        return (head + d.ljust(624, b'\0') + i.ljust(512, b'\0') + e.ljust(512, b'\0')
                + bytes(384))

    records = bytearray(4096)
    for n in (0, 3):
        records[32 * n:32 * n + 8] = bytes([5, 3, 10, 0, 10, 0, 1, 7])
        records[32 * n + 20] = 3
    dicts = [(b'test/blade', 1, 1), (b'vq_host/native-0a', 1, 1), (b'test/heat', 3, 2)]
    items = [(1, 0, 0, 1, 0), (2, 1, 3, 1, 1)]
    write(out, 'empty.bin', bytes(2048) + bytes(records) + bytes([3]))
    write(out, 'two_items.bin', ledger(dicts, items, [], 3) + bytes(records) + bytes([0x83]))
    write(out, 'effects.bin',
          ledger(dicts, items, [(1, 2, 0, 9, 1), (2, 2, 1, 9, 0)], 3) + bytes(records) + bytes([5]))


def skin_files(out):
    """Skin files: part count, which files, then one file's bytes."""
    def pack(bones):
        # Header at 8, fifth directory word at 24 naming the list at 28.
        clips = 28 + 12 * len(bones)
        data = bytearray(clips + 4 * len(bones))
        struct.pack_into('<II', data, 4, 8, 0)
        struct.pack_into('<I', data, 24, len(bones) << 22 | 28)
        for i, b in enumerate(bones):
            struct.pack_into('<I', data, 28 + 12 * i + 4, clips + 4 * i)
            data[clips + 4 * i + 1] = b - 1
        return bytes(data)
    rooms = b'VQRR' + struct.pack('<I', 1) + struct.pack('<III', 0, 20, 0) + bytes([0, 28, 0, 0])
    files = {
        'pack_fits.bin': bytes([29, 1]) + pack([29, 29]),
        'pack_short_row.bin': bytes([29, 1]) + pack([29, 28]),
        'day5_missing.bin': bytes([29, 9]) + pack([29]),
        'rooms.bin': bytes([29, 2]) + rooms,
        'meta.bin': bytes([29, 4]) + b'VQMT\x1c',
        'name.bin': bytes([0, 0]) + b'pack/folder',
    }
    for name, data in files.items():
        write(out, name, data)


def mod_picture(out):
    """Pictures: half width, height + 10, mode, colour, RGBA pixels."""
    files = {
        'opaque_16.bin': bytes([18, 26, 0, 0x10, 0x20, 0x30]) + bytes([255, 0, 0, 255]) * 256,
        'runs.bin': bytes([11, 11, 1, 0, 0, 0]) + bytes([9, 9, 9, 255, 0, 0, 0, 0]),
        'too_wide.bin': bytes([171, 11, 0, 0, 0, 0]),
    }
    for name, data in files.items():
        write(out, name, data)


def hd_image(out, atlas_fixture):
    # First byte: 0 WebP, 1 PNG, 2 BMP.
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([atlas_fixture, tmp], check=True)
        copy_into(out, "pair.in", read(os.path.join(tmp, "pair.webp")), b"\0")
        copy_into(out, "sprite.in", read(os.path.join(tmp, "sprite.png")), b"\1")
        bmp = bytearray(b"BM") + (58).to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little")
        bmp += (40).to_bytes(4, "little") + (1).to_bytes(4, "little") + (1).to_bytes(4, "little")
        bmp += (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(24) + b"\x10\x20\x30\x00"
        copy_into(out, "pixel.in", bytes(bmp), b"\2")


def model_block(out):
    import room_build
    write(out, 'cube.bin', room_build.cube_model())
    write(out, 'textured.bin', room_build.textured_model())


def preview_model(out):
    """Bank byte, flags (1 heroine, 2 pack as images, 4 silhouette), angle,
    then the models fixture's room pack or the heroine's model data."""
    import room_models
    rooms, _ = room_models.fixture_models()
    entries, _ = room_models.player_entries()
    write(out, 'room_textured.bin', bytes([1, 2, 40]) + rooms[431][2])
    write(out, 'room_gouraud.bin', bytes([2, 4, 100]) + rooms[431][2])
    write(out, 'heroine.bin', bytes([0, 1, 0]) + entries[18])


def anim_clip(out):
    # The player's clips of the models fixture: 16-bit constant and
    # animated, 8-bit animated.
    import room_models
    for action, clip in room_models.player_clips().items():
        write(out, 'action%d.bin' % action, clip)


def scene_ops(out):
    # u16 block length, a native background (two entries, one group of
    # three frames, two cameras), then 17-byte calls: selector, four words.
    import struct
    import room_build as rb
    entries = [rb.BgEntry(0, [rb.BgSprite(0, 0, 10, 0, 0)], x=4, y=6, depth=3),
               rb.BgEntry(1, [rb.BgSprite(16, 0, 10, 16, 0)])]
    groups = [rb.BgGroup(0, [(0, 2), (1, 0x83), (0, 1)], flags=0x22)]
    block = rb.background_geometry(entries, [rb.bg_camera(), rb.bg_camera()], groups)

    def call(selector, *words):
        words = list(words) + [0] * (4 - len(words))
        return bytes([selector]) + b''.join(struct.pack('<I', w & 0xFFFFFFFF) for w in words)
    head = struct.pack('<H', len(block)) + block
    write(out, 'moves.bin', head + call(0, 1, 5, -3, 2) + call(0, 2, 1, 1, 1) + call(2, 7, 8, 9))
    write(out, 'groups.bin', head + call(3, 0, 2) + call(10, 0, 0x20) + call(11, 0, 2, 0) +
          call(8, 0, 1, 5) + call(5, 0, 0))
    write(out, 'entries.bin', head + call(1, 1, 0) + call(12, 0, 1, 256, 512) +
          call(13, 1, 1, 0x8000, 0x100) + call(14, 0, 30, 40) + call(15, 1))


def ui_text(out):
    # First byte: size in its low six bits, alignment in the top two.
    texts = {
        'label.in': b'\x08Manage mods',
        'centred.in': b'\x4cON',
        'accents.in': b'\x86Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80',
        'broken.in': b'\x10\xc3(\xe0\x80\x80\xed\xa0\x80\xf4\x90\x80\x80',
        'help.in': b'\x0a' + b'word ' * 80,
    }
    for name, data in texts.items():
        write(out, name, data)


def draw2d(out):
    # Arena fill (2 bytes), cursor x and y (2 each), dimmed (1), window
    # colour (3), two numbers (4 each), a descriptor index (2), then the text
    # and window shape.
    def head(used, x, y, a, b, n):
        return (used.to_bytes(2, 'big') + x.to_bytes(2, 'big') + y.to_bytes(2, 'big') +
                b'\x00' + b'\x40\x40\x40' + a.to_bytes(4, 'big', signed=True) +
                b.to_bytes(4, 'big', signed=True) + n.to_bytes(2, 'big'))
    write(out, 'menu_text.in', head(0, 20, 30, 42, 40, 72) + bytes([20, 21, 0xFB, 0x00, 3, 0xFF]))
    write(out, 'shape.in', head(0, 16, 16, 7, 5, 1) +
          bytes([0, 0, 40, 0, 20, 30, 0xFF, 0, 1, 0xFF, 1, 2, 0, 2, 0xFF]))
    write(out, 'full_arena.in', head(16330, 0, 0, -5, 3, 119) + bytes([0xFC, 0x10, 0xFF]))
    write(out, 'int_min.in', head(100, 300, 200, -2**31, 2**31 - 1, 0xFFFF) + b'\xff')


def text(out):
    # Flags byte (font in bits 0-1, right to left 4, narrow space 8, few cells
    # 16, glyph escape 64, line layout 128), UTF-8 length, the mod string, then
    # the game's byte text.
    def seed(flags, string, body):
        u = string.encode('utf-8', 'surrogatepass')
        return bytes([flags, len(u)]) + u + body
    marks = '\U0010FE7F'
    squeeze = '\U0010FE90'
    texts = {
        'dialogue.in': seed(0x08, '', b'\x21\x0f\x22\xf7\x30\xfb\x0a\xfb\xcc\xfc\x05\xf8\xfb\x07\x1e\xff'),
        'menu_pages.in': seed(0x01, '', b'\x10\xfb\x05\xfb\x00\xfa\xfc\x20\xfe\xf9\x03\xff'),
        'name.in': seed(0x02, '', b'\xfb\x10\xfe\xf9\x30\xff'),
        'arabic_rtl.in': seed(0x85, '\u0644\u0627 (\u0628\u064e\u062a) ab 12', b'\x30\xf1\xc6\x00\x01\x31\xff'),
        'line_break.in': seed(0x81, marks, b'\x10\xf1\xc6\x00\x01\x11\xff'),
        'squeeze.in': seed(0x01, squeeze + 'Hello world, wide text', b'\xf1\xc6\x00\x00\xff'),
        'glyph_escape.in': seed(0x40, '', b'\xf1\xc5\x01\x02\x30\xf1\xc5\x05\xff'),
        'credits.in': seed(0x00, '', b'\\Staff Roll\tA-Z (c) 99%'),
    }
    for name, data in texts.items():
        write(out, name, data)


def dialogue(out):
    # Flags (right to left 1, narrow space 2, movement 4, band 8, stay open
    # 16, 2D arena 32, slot 64), boxes (page, style), eight button bytes
    # (confirm 1, up 2, down 4), eighteen name bytes, then the message block.
    import room_messages as rm

    def seed(flags, boxes, buttons, name, block, length=None):
        head = bytes([flags, len(boxes)]) + b''.join(bytes(b) for b in boxes)
        length = len(name) if length is None else length
        return head + bytes(buttons) + name.ljust(17, b'\0')[:17] + bytes([length]) + block
    pages = rm.message_block({1: 'AB{page}CD', 2: 'Go on?{choice 3}', 3: 'N{number}{number}{name}',
                              4: 'A{pause 3}B{wait}C\nD{red}E{normal}{close}'})
    write(out, 'pages.in', seed(0x24, [(1, 0), (2, 1), (3, 2), (4, 3)], [0, 1, 0, 4, 1, 2, 1, 1],
                                b'\x10\x11', pages))
    write(out, 'rtl.in', seed(0x0D, [(1, 0), (3, 0)], [1, 0, 1, 0, 1, 0, 1, 0], b'\x10', pages))
    # No end byte: the walk and the scan run into the end of the pack.
    write(out, 'unended.in', seed(0x00, [(1, 0), (9, 1)], [0] * 8, b'',
                                  bytes([0xFF, 0xFE, 1, 16, 0xFB, 7])))
    # A name claiming more than its 17 bytes, and a lone escape byte at the end.
    write(out, 'long_name.in', seed(0x10, [(1, 0)], [1] * 8, b'\x10' * 17,
                                    bytes([0xFF, 0xFE, 1, 0xFA, 0xFB]), length=40))


def entity_draw(out):
    # The same model blocks, drawn and lit as actors.
    model_block(out)


def fx_script(out):
    import fx_scripts as fx
    write(out, 'loop.in', fx.script_input(
        [fx.set_reg(10, 0), fx.add_reg(10, 1), fx.jump_unless(10, -2, 3), fx.END]))
    write(out, 'slots.in', fx.script_input(
        [fx.start(0), fx.start(1), fx.wait(2), fx.start(3), fx.END]))
    write(out, 'program.in', fx.task_input(
        [(5, 0, 0), (1, 6, 2), (2, 0, 0), (4, 3, 0), (2, 1, 0), (4, 0, 1), (0, 0, 0)],
        [1, 2, 3, 0, 0, 0, 0, 0]))


def fx_prim(out):
    # Header: projection / 4 - 16, the camera rotation (9 s16) and its
    # translation (3 arguments), a no-camera byte, the draw slot, the packet
    # offset, depth offset / 8, half-cell flag, palette, cell width and
    # height, the alternate-palette flag; then elements.
    def s16(v):
        return (v & 0xFFFF).to_bytes(2, 'little')

    def arg(v):
        return b'\x00' + s16(v)

    def vec(x, y, z, pad=0):
        return s16(x) + s16(y) + s16(z) + bytes([pad])

    def colour(r, g, b, pick=0):
        return bytes([pick, r, g, b])

    def head(offset=0, depth=0):
        rotation = b''.join(s16(v) for v in (4096, 0, 0, 0, 4096, 0, 0, 0, 4096))
        return (bytes([234]) + rotation + arg(0) + arg(0) + arg(1000) + bytes([0, 0]) +
                s16(offset) + bytes([depth, 0, 0, 16, 16, 0]))

    def element(kind, count=4, blend=255, flag=0, long_count=0, values=(), at=(0, 0, 0),
                angles=(0, 0, 0, 0)):
        values = list(values) + [4096] * (9 - len(values))
        return (vec(*at) + vec(*angles) + vec(0, 40, 0) + bytes([1, kind, count, blend, flag]) +
                s16(long_count) + b''.join(arg(v) for v in values) +
                colour(200, 100, 50) + colour(10, 20, 30, 1) + colour(0, 0, 0, 3))

    write(out, 'fan_ring.in', head() + element(1, 6, 1, values=(100, 50)) +
          element(2, 8, 255, values=(120, 60)))
    write(out, 'shapes.in', head() + element(0, 5, 2, values=(4096, 4096, 0x12, 0x7C20, 128)) +
          element(4, values=(100, 20, 0, 0, 16, 16, 0, 128), angles=(100, 200, 300, 1)))
    write(out, 'trail_tint.in', head() + element(5, flag=1, long_count=3, values=(128,)) * 3 +
          element(6, blend=0, values=(128, 7)) + element(5, long_count=1003))
    write(out, 'near_end.in', head(offset=57344 - 100, depth=31) +
          element(1, 4, 0, values=(100, 50)) + element(7, values=(128,)) +
          element(10, values=(4096, 4096, 9, 0, 128, 300)))
    # One flat triangle facing the camera (header, face, vertices, colours).
    def model():
        m = bytearray(16 + 12 + 24 + 12)
        m[0:2] = s16(1)
        m[8:10] = s16(52)
        m[10:12] = s16(3)
        for k, (x, y) in enumerate(((-50, -50), (50, -50), (-50, 50))):
            m[16 + 2 * k:18 + 2 * k] = s16(28 + 8 * k)
            m[22 + 2 * k:24 + 2 * k] = bytes([k, k])
            m[28 + 8 * k:30 + 8 * k] = s16(x)
            m[30 + 8 * k:32 + 8 * k] = s16(y)
            m[34 + 8 * k:36 + 8 * k] = s16(52 + 4 * k)
            m[52 + 4 * k:55 + 4 * k] = bytes([200, 100, 50])
        return bytes(m)
    write(out, 'model.in', head() + element(13, values=(0x1D, 0x7582, 0, 1, 0, 0, 128, 0, 0))[:-12] +
          colour(1, 2, 3) * 3 + s16(len(model())) + s16(100) + model())
    write(out, 'lines.in', head() + element(13, 8, at=(10, 0, 0)) + element(13, 8, at=(60, 9, 0)) +
          element(13, 8, at=(99, 40, 0)) + element(11, blend=1, values=(128, 64)) +
          element(12, 2, 1, values=(16, 0, 0, 64, 15, 0x1D, 0x7582, 128)))


def menu(out):
    # Descriptor patches (a 2-byte count, then table, id, field, 4-byte
    # value), the menu texts (a count, then length and bytes), then
    # operations: an opcode byte and its arguments (tests/fuzz/menu_fuzz.cpp).
    import disc_build
    simple, grid = disc_build.menu_layouts()

    def patches(ids):
        recs = []
        for n in ids:
            for f in range(4):
                recs.append(bytes([0, n, f]) + simple[16 * n + 4 * f:16 * n + 4 * f + 4][::-1])
            for f in range(8):
                recs.append(bytes([1, n, f]) + grid[32 * n + 4 * f:32 * n + 4 * f + 4][::-1])
        return len(recs).to_bytes(2, 'big') + b''.join(recs)

    def texts(items):
        return bytes([len(items)]) + b''.join(bytes([len(t)]) + t for t in items)

    words = [b'\x21\x22', b'\x23' * 70, b'\x21' * 10 + b'\xf1\xc6\x00\x05' + b'\x22' * 5,
             b'\xfb\x10' * 40] + [b'\x21\x21\x21'] * 8
    ops = (bytes([0, 30, 30, 1, 0]) +       # window 1
           bytes([1, 0, 2]) +               # list 2 in it
           bytes([4, 1, 0, 40]) +           # 40 items
           bytes([3, 1]) +                  # focus the list
           bytes([6, 0, 0, 0, 0]) +         # a frame with nothing held
           bytes([6, 0, 0, 0, 0x20]) * 12 +  # held Down
           bytes([7, 0, 1, 9, 1]) +         # notification, help panel
           bytes([6, 0x20, 0, 0, 0, 6, 0, 0, 0, 0]) +
           bytes([8, 2, 3, 14] + [0x21] * 63) +
           bytes([12, 1, 1, 13, 1, 1, 0, 5, 1, 1, 0, 0, 2, 0]))
    write(out, 'layouts.in', patches(range(65)) + texts(words) + ops)
    write(out, 'few.in', patches([1, 2, 40, 61]) + texts(words[:2]) +
          bytes([7, 0, 0, 7, 1, 0, 15, 3, 11, 2, 5, 5, 2, 0, 10, 1]))


def fx_sprite(out):
    # Header: projection, the camera rotation (9 s16) and translation (3
    # arguments), a no-camera byte, the draw slot, the packet offset, the
    # player byte; then operations (first byte picks one of 12).
    def s16(v):
        return (v & 0xFFFF).to_bytes(2, 'little')

    def arg(v):
        return b'\x00' + s16(v)

    def vec(x, y, z):
        return s16(x) + s16(y) + s16(z)

    def matrix(tx=0, ty=0, tz=0):
        return (b''.join(s16(v) for v in (4096, 0, 0, 0, 4096, 0, 0, 0, 4096)) +
                arg(tx) + arg(ty) + arg(tz))

    def head(offset=0):
        return s16(1000) + matrix(0, 0, 1000) + bytes([0, 0]) + s16(offset) + bytes([1])

    state = bytes([0, 1]) + arg(16) + arg(16) + bytes([0, 2])
    sprite = (vec(10, -20, 0) + vec(0, 0, 1024) + arg(4096) * 3 + bytes([100, 50, 20, 0x12, 0x21]) +
              s16(0) + s16(128))
    glow = bytes([1, 200, 0, 0, 0x73, 0, 3]) + s16(0) + s16(128) + matrix() + bytes([0])
    ring = (bytes([4]) + s16(8) + s16(100) + s16(50) + s16(0) + s16(128) + bytes(range(6)) +
            matrix() + bytes([0]))
    chain = (bytes([5]) + s16(10) + s16(100) + s16(50) + bytes([0x20, 0]) + matrix() +
             (bytes([2]) + s16(128) + s16(0) + s16(0)) * 80)
    flipbook = bytes([8]) + vec(10, -20, 0) + bytes([0]) + s16(256) + bytes([0, 0, 0, 0])
    flash = bytes([8]) + vec(0, 0, 0) + bytes([1]) + s16(64) + bytes([64, 200, 100, 255])
    write(out, 'sprites.in', head() + state + bytes([2]) + sprite + bytes([3]) + sprite + glow)
    write(out, 'ring_strip.in', head() + state + ring + chain + bytes([7]) + arg(0) * 3 +
          bytes([6]))
    write(out, 'script_sprites.in', head() + flipbook + flash + bytes([9]) * 6)
    write(out, 'near_end.in', head(57344 - 60) + state + bytes([3]) + sprite + flipbook +
          bytes([9]) + ring)


def inventory_image():
    """A runtime-state image whose inventory fits the item pack of
    tests/gameplay/support/item_pack.h: a weapon and a bonus-slot armor
    equipped, items, a pool, named records in the special storage."""
    img = bytearray(4836)
    img[44] = 20

    def record(r, item, kind, flags=0, mods=b''):
        at = 204 + 32 * r
        img[at], img[at + 1], img[at + 4], img[at + 5], img[at + 6] = 1, len(mods), item, flags, kind
        img[at + 20] = len(mods)
        img[at + 21:at + 21 + len(mods)] = mods

    def entries(offset, ids):
        for i, v in enumerate(ids):
            struct.pack_into('<H', img, offset + 2 * i, v)

    record(0, 68, 1, mods=b'\x00\x00')
    record(1, 151, 9, mods=b'\x09\x00')
    record(2, 70, 6, flags=0x10)
    record(3, 150, 9, flags=0x10)
    entries(104, [256, 257, 63, 1, 512, 0, 6])
    entries(4312, [63, 64, 259])
    entries(4512, [258, 516, 515])
    img[64], img[66] = 0, 1
    return bytes(img)


def inventory_check(out):
    """Runtime-state images: the card saves' own, and one whose inventory
    fits the item pack of tests/gameplay/support/item_pack.h."""
    with tempfile.TemporaryDirectory() as tmp:
        for name, path in saves(tmp).items():
            write(out, name + '.bin', read(path)[0x100:0x100 + 4836])
    write(out, 'bag.bin', inventory_image())


def inventory_moves(out):
    """The inventory image, then operations of five bytes each (operation,
    four arguments) over it."""
    img = inventory_image()
    ops = {
        'storage_swaps': [(0, 2, 4, 0, 0), (1, 51, 2, 52, 3), (1, 52, 0, 51, 6), (1, 51, 0, 51, 6)],
        'found_items': [(3, 63, 19, 68, 16), (2, 13, 0, 14, 6), (2, 14, 2, 13, 1), (4, 0, 0, 0, 0),
                        (5, 0, 0, 0, 0)],
        'armor_and_cursor': [(6, 1, 0, 0, 0), (7, 0, 3, 0, 0), (8, 0xFE, 0, 0, 0),
                             (9, 68, 1, 0, 0), (10, 1, 4, 0, 0)],
    }
    for name, seq in ops.items():
        write(out, name + '.in', img + bytes(b for op in seq for b in op))


def name_entry(out):
    """Operation bytes (record id, kind, flags, five letters or deletes), a
    16-byte name, then the builder's resident pack."""
    pack = boot_disc().resident_pack()
    name = bytes([14, 29, 24, 0xFF]) + bytes(12)
    pairs = bytes([0xFB, 1] * 8)
    write(out, 'player_letters.in', bytes([0, 0, 2, 0x20, 0x21, 0, 0xFB, 0x22]) + name + pack)
    write(out, 'armor_default.in', bytes([5, 9, 3, 0x20, 0x20, 0x20, 0x20, 0x20]) + name + pack)
    write(out, 'item_pairs.in', bytes([7, 1, 1, 0xFC, 0x20, 0xFB, 0, 0]) + pairs + pack)
    write(out, 'no_pack.in', bytes([0, 0, 2, 1, 2, 3, 4, 5]) + pairs)


def combat_fields(out):
    """8-byte commands (op, actor, field type, entry, 32-bit value) that
    allocate two enemies, fill and play an attack, write fields and end the
    battle."""
    def cmd(op, actor=0, ftype=0, entry=0, value=0):
        return bytes([op, actor, ftype, entry]) + struct.pack('<i', value)

    attack = (cmd(0, 1) + cmd(0, 2) + cmd(6, 1, 0, 0, 0) + cmd(9, 1, 0, 0, 0x02) +
              cmd(8, 1, 0, 0) + cmd(9, 1, 0, 0xF0, 0x01000C10) + cmd(8, 1, 0, 0) +
              cmd(9, 1, 0, 0xF0, 0x01000710) + cmd(8, 1, 0, 0))
    fields = (cmd(0, 3) + cmd(4, 3, 44, 0, -1) + cmd(3, 3, 44) + cmd(4, 3, 100, 0, 6) +
              cmd(4, 3, 110, 0, 33) + cmd(4, 3, 80, 0, 2) + cmd(3, 3, 130) + cmd(10, 0, 4, 0, 9) +
              cmd(11, 0, 21))
    ends = cmd(0, 4) + cmd(0, 5) + cmd(2) + cmd(0, 6) + cmd(1, 4) + cmd(0, 4)
    write(out, 'attack.in', attack)
    write(out, 'fields.in', fields)
    write(out, 'battle_end.in', ends)


def equipment_mods(out):
    """Two 32-byte items, eight header bytes (flags, mod slot, tool, tool
    count / 5, bonus slots, bag size, first slot, unused), then the bag and
    the storage as item ids of tests/gameplay/support/item_pack.h (63 and 64
    the two tools), 2 bytes an entry."""
    def item(kind, mods, stat2=12, bonus2=0, ammo=0):
        rec = bytearray(32)
        rec[0], rec[1], rec[4], rec[6], rec[9] = 1, 11, 150 if kind == 9 else 68, kind, stat2
        struct.pack_into('<HHH', rec, 10, ammo, 0, 0)
        struct.pack_into('<H', rec, 18, bonus2)
        rec[20] = len(mods)
        rec[21:21 + len(mods)] = bytes(mods)
        return bytes(rec)

    def header(flags, pos, tool, count, bonus=0, bag=20, first=0):
        return bytes([flags, pos & 0xFF, tool, count, bonus, bag, first, 0])

    def lists(bag, storage=()):
        ids = list(bag) + [0] * (50 - len(bag)) + list(storage)
        return b''.join(bytes([v, 0]) for v in ids)

    tools = lists([0, 0, 0, 0, 0, 64, 63], [0, 0, 0, 64, 63])
    write(out, 'mod_move.in', item(1, [0x21, 0x05]) + item(1, [0x22, 0x00]) +
          header(0, 0, 1, 1) + tools)
    write(out, 'group_replace.in', item(1, [0x21]) + item(1, [0x22, 0x41]) +
          header(0, 0, 0, 1) + tools)
    write(out, 'bonuses.in', item(1, [], bonus2=10, ammo=20) + item(1, [], ammo=10) +
          header(0, 0xFF, 3, 200) + tools)
    write(out, 'armor_bag_mod.in', item(9, [0x09, 0x01]) + item(9, [0x00]) +
          header(4, 0, 0, 1, bonus=2) + lists([0, 0] + [1] * 17 + [63]))
    write(out, 'storage_weapon.in', item(1, [0x05]) + item(1, [0x00]) +
          header(0x0B, 0, 2, 1) + tools)


def travel_pack(out):
    """Byte 0 picks the pack (1 scene, 0 model; the rest is a depth bias),
    then the pack as read from the disc."""
    import travel_packs
    write(out, 'scene.bin', bytes([1]) + travel_packs.scene_pack())
    write(out, 'day_models.bin', bytes([0]) + travel_packs.model_pack())
    write(out, 'night_models_far.bin', bytes([0x40]) + travel_packs.model_pack(night=True))



def movie_bitstream(out):
    # First byte: the output limit per call; then a frame of each version.
    import movie_build
    blocks = [(400, [(0, 1), (1, -1), (0, 40), (31, 1)]), (-100, [(0, 200)]), (12, [(6, 3)]),
              (1020, []), (0, [(0, 16), (1, 18)]), (-512, [(27, 1)])]
    write(out, 'v2.bin', bytes([0]) + movie_build.encode_frame(blocks, 2))
    write(out, 'v3_limited.bin', bytes([2]) + movie_build.encode_frame(blocks * 2, 3))
    write(out, 'flat.bin', bytes([0]) + movie_build.encode_frame(movie_build.flat_blocks(32, 16, (90, 20, 200)), 3))

def economy_policy(out):
    """The playstyle section: none applied, Steady Income with progress."""
    write(out, 'inactive.bin', bytes(160))
    sec = bytearray(160)
    sec[0], sec[1] = 1, 0  # settings engine, Counter
    # flags, price, income, boss income, payment chance, the rest 0 but the
    # redemption values
    struct.pack_into('<13H', sec, 2, 1, 100, 3, 10, 10000, 0, 0, 0, 0, 10, 20, 0, 0)
    key = b'vq.steady'
    sec[28], sec[29] = len(key), 1
    sec[32:32 + len(key)] = key
    struct.pack_into('<3IHBBII', sec, 80, 7, 8, 9, 2, 0, 0, 0, 3)
    struct.pack_into('<BBHHHII', sec, 80 + 56, 5, 0, 0, 0, 0, 99999, 2)
    struct.pack_into('<II', sec, 152, 1, 0)
    write(out, 'steady.bin', bytes(sec))


def stack_counts(out):
    """Stack-count records: empty, one run each, a repeated code."""
    def rec(runs, pairs, reserved=0):
        r = bytearray(204)
        r[0:3] = bytes(runs)
        r[3] = reserved
        for i, (item, extra) in enumerate(pairs):
            r[4 + 2 * i], r[5 + 2 * i] = item, extra
        return bytes(r)
    write(out, 'empty.bin', rec([0, 0, 0], []))
    write(out, 'runs.bin', rec([1, 2, 1], [(40, 5), (3, 98), (9, 1), (6, 2)]))
    write(out, 'repeat.bin', rec([2, 0, 0], [(7, 5), (7, 6)]))
    write(out, 'sum_101.bin', rec([60, 41, 0], []))


# Translation packs of every version, with pictures, built by the pack tool.
LANG_PACKS = [
    {'code': 'fr', 'name': 'Fran\u00e7ais', 'texts': {'sys/000': '30ff', 'bank/0000abcd': '4142ff',
                                                     'dlg/AB/001': '31f9ff'}},
    {'version': 2, 'code': 'zh', 'name': 'Zh', 'glyphs': [{'cp': 20013}, {'cp': 20014}],
     'texts': {'mod/ui/1': 'f1c50001ff'}},
    {'version': 3, 'code': 'pl', 'name': 'Pl', 'texts': {'sys/000': '64ff'},
     'letters': [{'cp': 48, 'code': 0, 'advance': 5}, {'cp': 0x142, 'code': 121, 'base': 59,
                                                      'advance': 1, 'marks': [[1, 3, [[-2, 6]]]]}]},
    {'version': 4, 'code': 'ar', 'name': 'Ar', 'glyphs': [{'cp': 0x627}], 'widths': [6],
     'letters': [{'cp': 0x628, 'advance': 6}], 'stretches': [[0x628, 0x10FE80, 0x627]],
     'name_letters': [0x628, 0], 'texts': {'sys/030': 'fb01ff', 'sys/001': 'f1c60000ff'}},
]


def lang_specs(out, kind):
    with tempfile.TemporaryDirectory() as tmp:
        packs = [dict(s) for s in LANG_PACKS]
        if kind != 'text':
            for s in packs:
                s['pictures'] = [{'sector': 5, 'offset': 10, 'old': '0000', 'new': '4142'},
                                 {'sector': 6, 'offset': 2040, 'old': '00', 'new': '43'}]
        desc = os.path.join(tmp, 'packs.json')
        with open(desc, 'w') as f:
            json.dump(packs, f)
        run(os.path.join(TOOLS, 'vqlang_build.py'), desc, os.path.join(tmp, 'packs'))
        for i in range(len(packs)):
            with open(os.path.join(tmp, 'packs', '%d.vqlang' % i), 'rb') as f:
                data = f.read()
            if kind == 'pictures':
                with zipfile.ZipFile(io.BytesIO(data)) as z:
                    data = z.read('pictures.bin')
            write(out, 'pack%d.%s' % (i, 'vqlang' if kind == 'bundle' else 'bin'), data)


def lang_text(out):
    lang_specs(out, 'text')


def lang_pictures(out):
    lang_specs(out, 'pictures')


def lang_bundle(out):
    lang_specs(out, 'bundle')


def costume_pack(out):
    """Costume packs: byte 0 even, a .zip; odd, a folder pack's pack.json,
    character folder name and character.json split at 0 bytes."""
    import costume_pack_build
    with tempfile.TemporaryDirectory() as tmp:
        for name, args in [('good', ['--id', 'good', '--name', 'Good', '--version', '1.2',
                                     '--character', 'hero:main:Hero',
                                     '--character', 'jane.doe:extra:Jane:Cast']),
                           ('unsafe', ['--break', 'unsafe']), ('duplicate', ['--break', 'duplicate']),
                           ('link', ['--break', 'link']), ('lying', ['--break', 'lying']),
                           ('recipe', ['--id', 'rc', '--kind', 'recipe'])]:
            path = os.path.join(tmp, name + '.zip')
            costume_pack_build.build_one([path] + args)
            write(out, name + '.in', b'\0' + read(path))
    manifest = json.dumps({'format': 1, 'id': 'folder', 'name': 'Folder', 'kind': 'assets'}).encode()
    for name, folder, character in [
            ('folder', b'hero', {'name': 'Hero', 'tier': 'main', 'group': 'Cast'}),
            ('dotted', b'jane.doe', {'name': 'Jane', 'tier': 'outfit'}),
            ('hidden', b'.hidden', {'name': 'H', 'tier': 'special'}),
            ('legend', b'x', {'name': 'X', 'tier': 'legend'})]:
        write(out, name + '.in', b'\1' + manifest + b'\0' + folder + b'\0' +
              json.dumps(character).encode())


def skin_load(out):
    """Skin files through the pack reader: model.bin, texture.bin, day1-8.bin,
    rooms.bin, meta.bin, each a u32 length and its bytes."""
    import skin_build
    names = ['model.bin', 'texture.bin'] + ['day%d.bin' % d for d in range(1, 9)] + \
        ['rooms.bin', 'meta.bin']
    with tempfile.TemporaryDirectory() as tmp:
        for kind in [None, 'rooms-count', 'row200', 'gun64', 'day5', 'texture-vram']:
            folder = os.path.join(tmp, kind or 'whole')
            skin_build.build(folder, kind)
            data = b''
            for n in names:
                path = os.path.join(folder, n)
                body = read(path) if os.path.exists(path) else b''
                data += struct.pack('<I', len(body)) + body
            write(out, (kind or 'whole') + '.bin', data)


def profiles(out):
    """Profile files: byte 0 says where the rest goes (1 vq_collection.ini,
    2 vq_collection.dat, 4 vq_wardrobe.ini; 8 signs the .dat, 16 also gives
    it its magic and version)."""
    collection = (b'format 1\n# Vantor Qel Collection: Bestiary unlocks kept across every game.\n'
                  b'worn vq1/t_shirt\ncostume vq1/evening_dress\ncostume pack/jane.doe\n'
                  b'creature vq1/rat 3 7 1\ncreature vq1/qel 9 300\ncreature vq1/rat 7 2 5\n'
                  b'creature vq1/bear 1\n')
    wardrobe = (b'format 1\n# Vantor Qel Wardrobe: costumes kept across every game.\n'
                b'imported vq_collection.ini\nworn good/hero\ncostume good/hero\n'
                b'costume vq1/evening_dress\ncostume good/hero\n')
    legacy = bytearray(160)
    legacy[0:4] = b'VQCL'
    struct.pack_into('<IQB', legacy, 4, 1, 0b10110, 2)
    legacy[24 + 1] = 3 | 6 << 3
    legacy[24 + 3] = 7
    write(out, 'collection.in', b'\1' + collection)
    write(out, 'newer.in', b'\1format 2\ncreature vq1/rat 1 0\n')
    write(out, 'wardrobe.in', b'\4' + wardrobe)
    write(out, 'both.in', b'\5' + collection)
    write(out, 'legacy.in', bytes([2 | 8]) + bytes(legacy))
    write(out, 'legacy_made.in', bytes([2 | 16]) + bytes(8) + bytes(legacy[8:]))


def phone_calls(out):
    """Call files: the built-in calls (taken from their source), a stamped
    copy of them, and the parser tests' small files."""
    src = read(os.path.join(TOOLS, '..', 'mods', 'builtin', 'phone', 'phone_calls_vq1.cpp'))
    start = src.index(b'R"CALLS(') + len(b'R"CALLS(')
    builtin = src[start:src.index(b')CALLS"', start)]
    write(out, 'builtin.txt', builtin)
    write(out, 'stamped.txt', b'# vq1 copy 00000000: the game keeps this file\n' + builtin)
    files = {
        'good.txt': b'[mine/call2]\ncaller = Vell\nthem: Hello there.\n',
        'fields.txt': b'\xef\xbb\xbf# bom first\n[ mine/pizza2 ]\r\nCaller = Marlo\ntone = FUNNY\n'
                      b'day = 2-5\nstory = 010\nweight = 0x10 \npriority = 3\nonce = Yes\n'
                      b'after = mine/pizza\nneeds = a.b,c_d  e-f\nrooms = 20 42,99\n'
                      b'them:   Hi {name}.\nEzu : Bye.\n',
        'mistakes.txt': b'them: hi\n[nokey]\ncaller = Vell & co\ntone = loud\nday = 5-2\n'
                        b'weight = 1001\nboss: a = b\nno equals\nneeds = b@d\n'
                        b'rooms = 20, 1000\nmood = grim\n[mine/a\n[mine/b]\ncaller = V\n',
        'twice.txt': b'[mine/c]\ncaller = V\nthem: x\n[mine/c]\ncaller = V\nthem: y\n',
    }
    for name, data in files.items():
        write(out, name, data)



def builtin_call_keys():
    src = read(os.path.join(TOOLS, '..', 'mods', 'builtin', 'phone', 'phone_calls_vq1.cpp'))
    return [line[1:-1].strip().decode() for line in src.splitlines() if line.startswith(b'[') and line.endswith(b']')]


def phone_heard(out):
    """Heard-call records (version byte, then the 48 bytes): empty, full
    lists of built-in calls, counts past the lists, and a short record."""
    from save_modtail import fnv1a

    def call_id(key):
        h = fnv1a(key)
        return ((h ^ (h >> 16)) & 0xFFFF) or 1

    def record(recent, once, counts=None):
        r = bytearray(48)
        struct.pack_into('<5h', r, 0, *[(i if i < 0x8000 else i - 0x10000) for i in (recent + [0] * 5)[:5]])
        struct.pack_into('<16h', r, 10, *[(i if i < 0x8000 else i - 0x10000) for i in (once + [0] * 16)[:16]])
        r[42], r[43] = counts if counts else (len(recent), len(once))
        return bytes(r)
    ids = [call_id(k) for k in builtin_call_keys()]
    write(out, 'empty.in', b'\1' + record([], []))
    write(out, 'some.in', b'\1' + record(ids[:2], ids[5:8]))
    write(out, 'full.in', b'\1' + record(ids[:5], ids[10:26]))
    write(out, 'repeats.in', b'\1' + record([ids[3]] * 5, [ids[3]] * 16))
    write(out, 'past.in', b'\1' + record(ids[:5], ids[:16], (6, 17)))
    write(out, 'short.in', b'\1' + record(ids[:2], [])[:40])
    write(out, 'old.in', b'\0' + record(ids[:2], []))


def catalog_upgrade(out):
    """Catalog records of older saves (selector, version, bytes): legacy
    blocks as the older writer made them, and odd ones."""
    from save_modtail import block

    def state(unlocked, entries, count=None):
        b = bytearray(312)
        struct.pack_into('<IIB', b, 0, unlocked[0], unlocked[1], len(entries) if count is None else count)
        for i, (item, slots, bonus, payout) in enumerate(entries):
            struct.pack_into('<BB3hH', b, 12 + 10 * i, item, slots, *bonus, payout)
        return bytes(b)
    entries = [(69, 2, (5, 0, 0), 23), (151, 4, (0, -3, 2), 5), (104, 10, (32767, 32767, -32768), 65535)]
    blocks = {
        'empty.in': state((0, 0), []),
        'three.in': state((0x3FE, 1 << 17 | 1 << 20), entries),
        'full.in': state((0xFFFFFFFF, 0xFFFFFFFF), [(255, 255, (1, 2, 3), 9)] * 30),
        'past.in': state((0, 0), entries, 31),
        'odd_items.in': state((1, 1), [(0, 0, (0, 0, 0), 0), (236, 11, (-1, -1, -1), 1)]),
    }
    for name, payload in blocks.items():
        write(out, name, b'\0\0' + block({'kind': 'VQCT', 'hex': payload.hex()}))
    write(out, 'wrong_check.in', b'\0\0' + block({'kind': 'VQCT', 'hex': state((2, 2), []).hex(), 'check': 7}))
    write(out, 'repaired.in', b'\3\0' + bytes(16) + blocks['three.in'])
    write(out, 'version1.in', b'\3\1' + block({'kind': 'VQCT', 'hex': blocks['three.in'].hex()}))


def quick_save(out, fixtures):
    """Checkpoints (selector, then the file): the fixture checkpoints, and
    ones around the fixture saves, one with a companion image; a bare older
    quick save."""
    import zlib
    from save_modtail import build as build_save, companion_file
    base = 'VEDEZO-04913VQQUICKS'

    def checkpoint(card, companion=b''):
        head = bytearray(32)
        struct.pack_into('<4sIIIIIII', head, 0, b'VQCP', 1, 8192, len(companion), 0x56515531, 0, 0, 0)
        struct.pack_into('<I', head, 20, zlib.crc32(bytes(head) + card + companion))
        return bytes(head) + card + companion
    with tempfile.TemporaryDirectory() as tmp:
        for name, path in saves(tmp).items():
            write(out, name + '.in', b'\0' + checkpoint(read(path)))
        comp = {'folder': os.path.join(tmp, 'ext'), 'base': base, 'generation': 1,
                'sections': [{'name': 'vq_stacks/counts', 'size': 204},
                             {'name': 'vq_economy/policy', 'size': 64, 'fill': 9}]}
        path = os.path.join(tmp, 'linked')
        build_save({'save': path, 'container': True, 'companion': comp,
                    'records': [{'name': 'vq_stacks.counts', 'hex': '00' * 204}]})
        write(out, 'companion.in', b'\0' + checkpoint(read(path), companion_file(comp)[0]))
        write(out, 'bare.in', b'\0' + read(saves(tmp)['golden']))
        folder = mod_fixtures(tmp, fixtures)
        for name in ('checkpoint_plain.vqc', 'checkpoint_companion.vqc'):
            copy_into(out, name[:-4] + '.in', read(os.path.join(folder, name)), b'\0')

SEEDS = {
    'fx_prim': fx_prim,
    'fx_sprite': fx_sprite,
    'fx_script': fx_script,
    'model_block': model_block,
    'entity_draw': entity_draw,
    'draw2d': draw2d,
    'disc_image': disc_image,
    'resident': resident,
    'name_entry': name_entry,
    'asset': asset,
    'sample_bank': sample_bank,
    'sequence': sequence,
    'mdec': mdec,
    'editor_save': editor_save,
    'editor_card_image': editor_card_image,
    'editor_slot_json': editor_slot_json,
    'editor_definitions': editor_definitions,
    'editor_mod_tail': editor_mod_tail,
    'editor_companion': editor_companion,
    'editor_disc': editor_disc,
    'cue_sheet': cue_sheet,
    'chd': chd,
    'chd_lzma': chd_lzma,
    'preferences': preferences,
    'mods_ini': mods_ini,
    'card_save': card_save,
    'room_pack': room_pack,
    'sound_pack': sound_pack,
    'floor_mesh': floor_mesh,
    'hd_pack': hd_pack,
    'hd_image': hd_image,
    'hd_backdrop': hd_backdrop,
    'ui_text': ui_text,
    'anim_clip': anim_clip,
    'text': text,
    'dialogue': dialogue,
    'scene_ops': scene_ops,
    'profile_tx': profile_tx,
    'content_ledger': content_ledger,
    'menu': menu,
    'inventory_check': inventory_check,
    'inventory_moves': inventory_moves,
    'combat_fields': combat_fields,
    'skin_files': skin_files,
    'preview_model': preview_model,
    'mod_picture': mod_picture,
    'equipment_mods': equipment_mods,
    'travel_pack': travel_pack,
    'movie_bitstream': movie_bitstream,
    'economy_policy': economy_policy,
    'stack_counts': stack_counts,
    'lang_text': lang_text,
    'lang_pictures': lang_pictures,
    'lang_bundle': lang_bundle,
    'costume_pack': costume_pack,
    'skin_load': skin_load,
    'profiles': profiles,
    'phone_calls': phone_calls,
    'phone_heard': phone_heard,
    'catalog_upgrade': catalog_upgrade,
    'quick_save': quick_save,
}


def main():
    target, tools, out = sys.argv[1], sys.argv[2:-1], sys.argv[-1]
    os.makedirs(out, exist_ok=True)
    SEEDS[target](out, *tools)
    return 0


if __name__ == '__main__':
    sys.exit(main())
