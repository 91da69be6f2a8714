#!/usr/bin/env python3
"""Writes synthetic card saves for the editor's tests: valid saves with random
content, damaged ones, and card folders. Independent of the editor's code.

  save_fixture.py save FILE [--slot N] [--clear] [--seed S] [--damage crc|magic|short]
  save_fixture.py random DIR --count N [--seed S]   (DIR/manifest.txt: file, card name, slot)
  save_fixture.py folder DIR --slots ACE [--seed S]  (plus files that are not saves)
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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("command", choices=["save", "random", "folder"])
    ap.add_argument("path")
    ap.add_argument("--slot", type=int, default=0)
    ap.add_argument("--clear", action="store_true")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--damage", choices=["crc", "magic", "short"])
    ap.add_argument("--count", type=int, default=50)
    ap.add_argument("--slots", default="A")
    a = ap.parse_args()
    rng = random.Random(a.seed)
    if a.command == "save":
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
            data, name = build_save(rng, ord(letter) - ord("A"), False)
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
