#!/usr/bin/env python3
"""Writes synthetic card saves for the editor's tests: valid saves with random
content, damaged ones, and card folders. Independent of the editor's code.

  save_fixture.py save FILE [--slot N] [--clear] [--seed S] [--damage crc|magic|short]
  save_fixture.py random DIR --count N [--seed S]   (DIR/manifest.txt: file, card name, slot)
  save_fixture.py folder DIR --slots ACE [--seed S]  (plus files that are not saves)
  save_fixture.py golden FILE [--slot N] [--combat]  (fixed content for golden texts; --combat
                  also fills the battle-state copies of level, HP and bag size)
  save_fixture.py card FILE --slots A,D,C@5 [--format srm|gme|mcs] [--foreign P] [--chain P]
                  (a formatted card image; C@5 puts the save of slot C at directory
                  position 5; --foreign adds another game's save, --chain a two-block one)
  save_fixture.py check FILE [--offset N]             (exit 0 when the save's CRC word is right)
  save_fixture.py frames FILE [--offset N]            (lists directory frames; exit 1 on a bad XOR)
"""
import argparse
import os
import random
import struct

SIZE = 8192
CRC_WORD = 0x1C8C
STEM = "VEDEZO-04913000000"


def crc16_genibus(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc ^ 0xFFFF


def fullwidth(text):
    out = bytearray()
    special = {" ": b"\x81\x40", "-": b"\x81\x7c", "/": b"\x81\x5e", ":": b"\x81\x46", ".": b"\x81\x44"}
    for ch in text:
        if ch in special:
            out += special[ch]
        elif ch.isdigit() or ("A" <= ch <= "Z"):
            out += bytes([0x82, ord(ch) + 31])
        elif "a" <= ch <= "z":
            out += bytes([0x82, ord(ch) + 32])
    return bytes(out[:62]).ljust(64, b"\0")


LOCATIONS = ["Theater", "Oaks", "Subway", "Museum", "Carrier"]
MAPS = {"Theater": 5, "Oaks": 92, "Subway": 185, "Museum": 200, "Carrier": 271}
LETTERS = "0123456789+-=*% ABCDEFGHIJKLMNOPQRSTUVWXYZ&!?\"',abcdefghijklmnopqrstuvwxyz.:;/"


def name_field(rng, size):
    n = rng.randint(0, size - 1)
    field = bytes(LETTERS.index(rng.choice(LETTERS)) for _ in range(n))
    return (field + b"\xff" * size)[:size]


def build_save(rng, slot, clear):
    data = bytearray(rng.getrandbits(8) for _ in range(SIZE))
    data[0:4] = b"SC\x11\x01"
    seconds = rng.randint(0, 400000)
    day = rng.randint(1, 6)
    loc = rng.choice(LOCATIONS)
    h, m, s = (seconds // 3600) % 100, (seconds // 60) % 60, seconds % 60
    if clear:
        text = "VQ-%02d/%02d:%02d:%02d/Clear Data" % (slot + 1, h, m, s)
    else:
        text = "VQ-%02d/%02d:%02d:%02d/DAY%d %s" % (slot + 1, h, m, s, day, loc)
    data[4:68] = fullwidth(text)
    data[0x100:0x108] = name_field(rng, 8)
    data[0x110:0x11D] = name_field(rng, 13)
    struct.pack_into("<i", data, 0x108, seconds)
    struct.pack_into("<hh", data, 0x15C, day, -1 if clear else MAPS[loc])
    max_hp = rng.randint(1, 999)  # a valid save never holds more HP than its maximum
    struct.pack_into("<HH", data, 0x126, max_hp, rng.randint(0, max_hp))
    data[CRC_WORD:CRC_WORD + 4] = b"\0\0\0\0"
    struct.pack_into("<I", data, CRC_WORD, crc16_genibus(data))
    name = STEM + ("1" if clear else "0") + chr(ord("A") + slot)
    return bytes(data), name


def damage(data, kind):
    data = bytearray(data)
    if kind == "crc":
        data[CRC_WORD] ^= 0x5A
    elif kind == "magic":
        data[1] = ord("D")
    elif kind == "short":
        data = data[:SIZE - 1]
    return bytes(data)


def usable_save(rng, slot):
    """A random save whose lists and records are empty, so it passes the
    checks an editor makes before writing."""
    data, name = build_save(rng, slot, False)
    data = bytearray(data)
    data[0x140] = data[0x142] = 0xFF
    data[0x12C] = rng.randint(10, 46)  # bag size
    data[0x168:0x1344] = bytes(0x1344 - 0x168)
    data[0x1C90:SIZE] = bytes(SIZE - 0x1C90)
    data[CRC_WORD:CRC_WORD + 4] = b"\0\0\0\0"
    struct.pack_into("<I", data, CRC_WORD, crc16_genibus(data))
    return bytes(data), name


def golden_save(slot, combat=False):
    """A save of known content: zeros but for the fields named here."""
    data = bytearray(SIZE)
    data[0:4] = b"SC\x11\x01"
    data[4:68] = fullwidth("VQ-%02d/01:02:03/DAY2 Oaks" % (slot + 1))
    # Letter codes: "Ezu" and "EZU".
    data[0x110:0x11D] = (bytes([LETTERS.index(c) for c in "Ezu"]) + b"\xff" * 13)[:13]
    data[0x100:0x108] = (bytes([LETTERS.index(c) for c in "EZU"]) + b"\xff" * 8)[:8]
    struct.pack_into("<i", data, 0x108, 3723)
    struct.pack_into("<I", data, 0x120, 1234)
    struct.pack_into("<HH", data, 0x126, 120, 100)
    data[0x12A] = 4      # level 5
    data[0x12C] = 12     # bag size
    struct.pack_into("<I", data, 0x130, 56)
    data[0x140] = 0xFF   # nothing equipped
    data[0x142] = 0xFF
    struct.pack_into("<hh", data, 0x15C, 2, 92)
    struct.pack_into("<H", data, 0x11CC, 30)  # 9mm pool
    data[0x1BF8] = 2
    if combat:
        # The copies the game keeps in its combat record: level + 1, current
        # HP twice, maximum HP and bag size, as the fields above hold them.
        struct.pack_into("<HHH", data, 0x1C00, 5, 0, 0)
        struct.pack_into("<HH", data, 0x1C08, 100, 100)
        struct.pack_into("<H", data, 0x1C18, 120)
        struct.pack_into("<H", data, 0x1C22, 12)
    struct.pack_into("<I", data, CRC_WORD, crc16_genibus(data))
    return bytes(data), STEM + "0" + chr(ord("A") + slot)


def xor_frame(frame):
    x = 0
    for b in frame[:127]:
        x ^= b
    frame[127] = x


def dir_frame(state, size, nxt, name):
    f = bytearray(128)
    f[0] = state
    struct.pack_into("<IH", f, 4, size, nxt)
    f[10:10 + len(name)] = name.encode()[:20]
    xor_frame(f)
    return f


def blank_card():
    card = bytearray(131072)
    for i in range(64):
        f = bytearray(128)
        if i in (0, 63):
            f[0:2] = b"MC"
        elif 1 <= i <= 15:
            f[0] = 0xA0
            struct.pack_into("<H", f, 8, 0xFFFF)
        elif 16 <= i <= 35:
            struct.pack_into("<IIH", f, 0, 0xFFFFFFFF, 0, 0xFFFF)
        xor_frame(f)
        card[128 * i:128 * i + 128] = f
    return card


def build_card(rng, slots, foreign, chain):
    card = blank_card()
    for item in [x for x in slots.split(",") if x]:
        letter, _, pos = item.partition("@")
        slot = ord(letter) - ord("A")
        position = int(pos) if pos else slot + 1
        data, name = usable_save(rng, slot)
        card[128 * position:128 * position + 128] = dir_frame(0x51, 8192, 0xFFFF, name)
        card[8192 * position:8192 * position + 8192] = data
    if foreign:
        data = bytearray(rng.getrandbits(8) for _ in range(SIZE))
        data[0:2] = b"SC"
        card[128 * foreign:128 * foreign + 128] = dir_frame(0x51, 8192, 0xFFFF, "BASLUS-00000FOREIGN")
        card[8192 * foreign:8192 * foreign + 8192] = data
    if chain:
        # Another game's two-block save: its second block's frame is a continuation.
        # The next field holds the 0-based index of the following block.
        card[128 * chain:128 * chain + 128] = dir_frame(0x51, 16384, chain, "BASLUS-00000CHAIN")
        card[128 * (chain + 1):128 * (chain + 1) + 128] = dir_frame(0x53, 0, 0xFFFF, "")
        for p in (chain, chain + 1):
            block = bytearray(rng.getrandbits(8) for _ in range(SIZE))
            block[0:2] = b"SC" if p == chain else block[0:2]
            card[8192 * p:8192 * p + 8192] = block
    return card


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("command", choices=["save", "random", "folder", "golden", "card", "check", "frames"])
    ap.add_argument("path")
    ap.add_argument("--slot", type=int, default=0)
    ap.add_argument("--clear", action="store_true")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--damage", choices=["crc", "magic", "short"])
    ap.add_argument("--count", type=int, default=50)
    ap.add_argument("--slots", default="A")
    ap.add_argument("--format", choices=["srm", "gme", "mcs"], default="srm")
    ap.add_argument("--foreign", type=int, default=0)
    ap.add_argument("--chain", type=int, default=0)
    ap.add_argument("--offset", type=int, default=0)
    ap.add_argument("--combat", action="store_true")
    a = ap.parse_args()
    rng = random.Random(a.seed)
    if a.command == "golden":
        if os.path.dirname(a.path):
            os.makedirs(os.path.dirname(a.path), exist_ok=True)
        data, _ = golden_save(a.slot, a.combat)
        with open(a.path, "wb") as f:
            f.write(data)
    elif a.command == "card":
        if a.format == "mcs":
            letter = a.slots[0]
            data, name = usable_save(rng, ord(letter) - ord("A"))
            out = dir_frame(0x51, 8192, 0xFFFF, name) + data
        else:
            out = build_card(rng, a.slots, a.foreign, a.chain)
            if a.format == "gme":
                header = bytearray(rng.getrandbits(8) for _ in range(3904))
                header[0:12] = b"123-456-STD\0"
                out = header + out
        with open(a.path, "wb") as f:
            f.write(out)
    elif a.command == "check":
        with open(a.path, "rb") as f:
            data = bytearray(f.read())[a.offset:a.offset + SIZE]
        stored = struct.unpack_from("<I", data, CRC_WORD)[0]
        data[CRC_WORD:CRC_WORD + 4] = b"\0\0\0\0"
        ok = len(data) == SIZE and data[0:2] == b"SC" and stored == crc16_genibus(data)
        print("crc ok" if ok else "crc bad")
        raise SystemExit(0 if ok else 1)
    elif a.command == "frames":
        with open(a.path, "rb") as f:
            card = f.read()[a.offset:a.offset + 131072]
        good = True
        for i in range(64):
            frame = card[128 * i:128 * i + 128]
            x = 0
            for b in frame[:127]:
                x ^= b
            good = good and x == frame[127]
            if 1 <= i <= 15:
                size, nxt = struct.unpack_from("<IH", frame, 4)
                name = frame[10:30].split(b"\0")[0].decode("ascii", "replace")
                print("%d %02X %d %04X %s" % (i, frame[0], size, nxt, name))
        raise SystemExit(0 if good else 1)
    elif a.command == "save":
        data, _ = build_save(rng, a.slot, a.clear)
        with open(a.path, "wb") as f:
            f.write(damage(data, a.damage) if a.damage else data)
    elif a.command == "random":
        os.makedirs(a.path, exist_ok=True)
        with open(os.path.join(a.path, "manifest.txt"), "w") as manifest:
            for i in range(a.count):
                slot = rng.randrange(15)
                data, name = build_save(rng, slot, rng.random() < 0.2)
                file = "%03d.sav" % i
                with open(os.path.join(a.path, file), "wb") as f:
                    f.write(data)
                manifest.write("%s\t%s\t%d\n" % (file, name, slot))
    else:
        os.makedirs(a.path, exist_ok=True)
        for letter in a.slots:
            data, name = usable_save(rng, ord(letter) - ord("A"))
            with open(os.path.join(a.path, name), "wb") as f:
                f.write(data)
        # Look-alikes that are not saves.
        with open(os.path.join(a.path, STEM[:-1] + "0A"), "wb") as f:
            f.write(bytes(SIZE))
        with open(os.path.join(a.path, STEM + "0N"), "wb") as f:
            f.write(bytes(SIZE - 1))
        os.makedirs(os.path.join(a.path, STEM + "0M"), exist_ok=True)


if __name__ == "__main__":
    main()
