#!/usr/bin/env python3
"""Writes a synthetic skin into DIR: model.bin (a 29-part model), texture.bin,
day1.bin..day8.bin, rooms.bin and meta.bin, written from the byte layouts of
packs, model blocks, animation rows, texture descriptors and the "VQRR" and
"VQMT" files alone.

  skin_build.py DIR [--break KIND]

KIND breaks one thing: day5 (no day5.bin), parts0 (a model of 0 parts),
rooms-count (rooms.bin counts more entries than it holds), gun64 (meta.bin
names part 64), meta-short (meta.bin of 8 bytes), row200 (a model row numbered
200), row-past (a model row past the end of model.bin), list-past (day2.bin's
row list runs past the file), texture-past (a texture descriptor's data past
texture.bin), texture-vram (a texture rectangle outside VRAM).

The rooms file replaces one game row: GAME_ROW below, whose FNV-1a 32 is its
key; the replacement is the same row with every value 7.
"""
import argparse
import os
import struct
import sys

PARTS = 29
GUN_PART = 5
BREAKS = ("day5", "parts0", "rooms-count", "gun64", "meta-short", "row200", "row-past",
          "list-past", "texture-past", "texture-vram")


def row(parts=PARTS, value=0, frames=1):
    """An animation row of mode 2: every channel constant (marker 1, value)."""
    out = bytearray([2, parts - 1, frames]) + bytes(9)
    for _ in range(3 + 3 * (parts - 1) + 3):
        out += struct.pack("<hh", 1, value)
    return bytes(out)


# The game's row the rooms file replaces: 29 parts, every value 0 (372 bytes).
GAME_ROW = row()


def fnv1a32(data):
    h = 2166136261
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def pack(lists, blobs):
    """u32 0, u32 8, 13 directory words, the lists, then the blobs (8-aligned).
    lists: {word: [(entry bytes, blob index or None)]}; a blob's
    offset goes into the low 24 bits of the entry's u32 at byte 4."""
    head = 8 + 4 * 13
    table = sum(len(e) for entries in lists.values() for e, _ in entries)
    at, cursor = [], (head + table + 7) & ~7
    for b in blobs:
        at.append(cursor)
        cursor += (len(b) + 7) & ~7
    out = bytearray(cursor)
    struct.pack_into("<II", out, 0, 0, 8)
    pos = head
    for word, entries in sorted(lists.items()):
        struct.pack_into("<I", out, 8 + 4 * word, len(entries) << 22 | pos)
        for entry, blob in entries:
            e = bytearray(entry)
            if blob is not None:
                top = e[7]
                struct.pack_into("<I", e, 4, top << 24 | at[blob])
            out[pos:pos + len(e)] = e
            pos += len(e)
    for b, a in zip(blobs, at):
        out[a:a + len(b)] = b
    return out


def model_block(parts):
    """parts groups of 4 vertices, one Gouraud quad each, the program 0..n-1."""
    n = max(parts, 1)
    vertices, faces = 4 * n, n
    out = bytearray(28)
    out[2] = parts
    struct.pack_into("<HHHHH", out, 6, vertices, 0, 0, faces, 0)
    struct.pack_into("<H", out, 24, parts)
    for g in range(parts):
        out += struct.pack("<HHB3xi", 4 * g, 4, 1, 100)
    for v in range(vertices):
        g, c = divmod(v, 4)
        out += struct.pack("<hhhh", (c & 1) * 20 - 10, -20 * g - (c >> 1) * 20, 0, 0)
    out += b"\x80" * (4 * vertices)  # vertex colours
    for f in range(faces):
        out += struct.pack("<4xHHHH", 4 * f, 4 * f + 1, 4 * f + 2, 4 * f + 3)
    out += bytes(16 + 16 * parts + 8)  # bounds, spheres, shadow
    out += bytes(range(parts))
    out += bytes(-len(out) % 4)
    return bytes(out)


def entry12(length, index, key=0):
    e = bytearray(12)
    struct.pack_into("<I", e, 0, length)
    e[7] = index
    struct.pack_into("<I", e, 8, key)
    return bytes(e)


def row_pack(numbers):
    """A pack whose directory word 4 lists rows with these row numbers."""
    blobs, entries = [], []
    for n in numbers:
        r = row()
        entries.append((entry12(len(r), n), len(blobs)))
        blobs.append(r)
    return pack({4: entries}, blobs)


def build(folder, kind):
    os.makedirs(folder, exist_ok=True)
    files = {}

    block = model_block(0 if kind == "parts0" else PARTS)
    rows = [0, 1, 2, 21, 30]
    if kind == "row200":
        rows.append(200)
    r = row()
    model_lists = {3: [(entry12(len(block), 0), 0)],
                   4: [(entry12(len(r), n), 1 + i) for i, n in enumerate(rows)]}
    model = pack(model_lists, [block] + [r] * len(rows))
    if kind == "row-past":
        # The last row entry's offset moves past the end of the file.
        list_word = struct.unpack_from("<I", model, 8 + 16)[0]
        last = (list_word & 0x3FFFFF) + 12 * (len(rows) - 1)
        struct.pack_into("<I", model, last + 4, rows[-1] << 24 | (len(model) + 64))
    files["model.bin"] = model

    x, y, w, h = (1020 if kind == "texture-vram" else 640), 0, 16, 16
    pixels = struct.pack("<%dH" % (w * h), *([0x7C1F] * (w * h)))
    desc = bytearray(20)
    desc[7] = h
    struct.pack_into("<I", desc, 8, w | x << 10 | y << 21)
    texture = pack({10: [(bytes(desc), 0)]}, [pixels])
    if kind == "texture-past":
        texture = texture[:-64]
    files["texture.bin"] = texture

    for day in range(1, 9):
        if kind == "day5" and day == 5:
            continue
        data = row_pack([0, 1, 2, 21])
        if kind == "list-past" and day == 2:
            struct.pack_into("<I", data, 8 + 16, 900 << 22 | (8 + 4 * 13))
        files["day%d.bin" % day] = data

    replacement = row(value=7)
    count = 1000 if kind == "rooms-count" else 1
    rooms = b"VQRR" + struct.pack("<I", count)
    rooms += struct.pack("<III", fnv1a32(GAME_ROW), 20, len(replacement)) + replacement
    files["rooms.bin"] = rooms

    if kind == "meta-short":
        files["meta.bin"] = b"VQMT" + bytes([GUN_PART, 0, 0, 0])
    else:
        files["meta.bin"] = b"VQMT" + bytes([64 if kind == "gun64" else GUN_PART, 0, 0, 0, 0])

    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("dir")
    ap.add_argument("--break", dest="kind", choices=BREAKS)
    args = ap.parse_args()
    build(args.dir, args.kind)
    return 0


if __name__ == "__main__":
    sys.exit(main())
