#!/usr/bin/env python3
"""Writes card saves with a mods' record tail and companion files, from the
byte layouts alone, for the editor's tests. Independent of the editor's code.

  save_modtail.py LAYOUT.json...

LAYOUT keys (all optional but "save"):
  save        output save path (8192 bytes, "SC" header, valid CRC-16)
  container   true: build a "VQMC" container from "records"
  records     [{"name" or "id", "version", "hex" | "size"+"fill"}]
  header      {"mod_api": 1, "writer": 1}
  blocks      [{"kind": "PKEY"|"SORT"|"VQSH"|"VQCT"|"VQLT"|"raw", "offset", "hex", ...}]
              written into the tail before the container (window blocks)
  after       same form, written after the container (a changed window)
  damage      list of "crc" (flip a bit of the container CRC)
  companion   {"folder", "base", "generation", "previous", "sections":
              [{"name", "version", "flags", "hex" | "size"+"fill"}], "link": true}
"""
import json
import os
import struct
import sys
import zlib

from save_fixture import crc16_genibus

TAIL = 7312
CRC_WORD = 0x1C8C
WINDOW = (512, 648)
# Check constants of the legacy blocks, as the game's mods define them.
PKEY = (0, 0x01000193, 0x504B4559)
SORT = (0x534F5254, 0x01000193, 0)
VQSH = (0, 0x01000193, 0x56515348)
VQCT = (0x5643514E, 33, 0)
JUNK_A = 0x4A554E4B
JUNK_B = 0x50495459


def fnv1a(name):
    h = 0x811C9DC5
    for c in name.encode():
        h = ((h ^ c) * 16777619) & 0xFFFFFFFF
    return h


def legacy_hash(check, data):
    seed, mul, add = check
    h = seed
    for b in data:
        h = (h * mul + b) & 0xFFFFFFFF
    return (h + add) & 0xFFFFFFFF


def payload_of(entry):
    if "hex" in entry:
        return bytes.fromhex(entry["hex"])
    return bytes([entry.get("fill", 0)]) * entry.get("size", 0)


def block(entry):
    kind = entry["kind"]
    data = payload_of(entry)
    if kind in ("PKEY", "SORT", "VQSH", "VQCT"):
        check = {"PKEY": PKEY, "SORT": SORT, "VQSH": VQSH, "VQCT": VQCT}[kind]
        word = entry.get("check", legacy_hash(check, data))
        return kind.encode() + struct.pack("<III", entry.get("version", 1), len(data), word) + data
    if kind == "VQLT":
        version, balance = entry.get("version", 4), entry["balance"]
        words = [0, 0, 0, 0, 0]  # fields 12, 16, 20, pity, pity check
        nwords = {1: 0, 2: 1}.get(version, 2)
        words[:nwords] = entry.get("data", [0] * nwords)
        x = balance
        for w in words[:nwords]:
            x ^= w
        words[nwords] = x ^ JUNK_A ^ entry.get("break", 0)
        if version == 4:
            words[3] = entry.get("pity", 0)
            words[4] = words[3] ^ JUNK_B
        return b"VQLT" + struct.pack("<II", version, balance) + struct.pack("<5I", *words)
    return data


def container(layout, tail):
    recs = b""
    for r in layout.get("records", []):
        rid = r["id"] if "id" in r else fnv1a(r["name"])
        data = payload_of(r)
        head = struct.pack("<IHH", rid, r.get("version", 1), len(data))
        recs += head + struct.pack("<I", r.get("crc", zlib.crc32(head + data))) + data
    used = 20 + len(recs)
    hdr = layout.get("header", {})
    c = bytearray(744)
    window_crc = zlib.crc32(bytes(tail[WINDOW[0]:WINDOW[1]]))
    struct.pack_into("<4sBBHIIHH", c, 0, b"VQMC", hdr.get("version", 1), hdr.get("flags", 0), used, 0,
                     window_crc, hdr.get("mod_api", 1), hdr.get("writer", 1))
    c[20:used] = recs
    crc = zlib.crc32(bytes(c[:used]))
    if "crc" in layout.get("damage", []):
        crc ^= 1
    struct.pack_into("<I", c, 8, crc)
    tail[0:512] = c[:512]
    tail[648:880] = c[512:]


def companion_file(comp):
    sections = sorted(comp.get("sections", []), key=lambda s: s["name"].encode()) if comp.get("sort", True) \
        else comp.get("sections", [])
    count = len(sections)
    table, datas = b"", b""
    offset = 96 + 64 * count
    for s in sections:
        data = payload_of(s)
        table += s["name"].encode().ljust(48, b"\0") + struct.pack(
            "<HHIII", s.get("version", 1), s.get("flags", 1), offset + len(datas), len(data), zlib.crc32(data))
        datas += data
    total = 96 + len(table) + len(datas)
    head = bytearray(96)
    struct.pack_into("<4sHHIIHH", head, 0, b"VQEX", 1, 96, comp["generation"], total, count, 0)
    head[20:20 + len(comp["base"])] = comp["base"].encode()
    struct.pack_into("<I", head, 84, comp.get("previous", 0))
    body = bytes(head) + table + datas
    struct.pack_into("<I", head, 88, zlib.crc32(body))
    return bytes(head) + table + datas, count


def apply_blocks(tail, entries):
    for b in entries:
        data = block(b)
        tail[b["offset"]:b["offset"] + len(data)] = data


def main():
    # Several layouts in one run: a test's table of saves pays one start-up.
    for path in sys.argv[1:]:
        build(json.load(open(path)))


def build(layout):
    save = bytearray(8192)
    save[0:4] = b"SC\x11\x01"
    tail = bytearray(880)
    apply_blocks(tail, layout.get("blocks", []))
    comp = layout.get("companion")
    if comp:
        data, count = companion_file(comp)
        if comp.get("link", True):
            link = struct.pack("<IIIIB3x", 257, comp["generation"], len(data), zlib.crc32(data), count)
            layout.setdefault("records", []).append({"name": "vq_host.extlink", "hex": link.hex()})
        folder = comp["folder"]
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "%s.%08x.vqx" % (comp["base"], comp["generation"])), "wb") as f:
            f.write(data)
    if layout.get("container"):
        container(layout, tail)
    apply_blocks(tail, layout.get("after", []))
    save[TAIL:] = tail
    struct.pack_into("<I", save, CRC_WORD, crc16_genibus(bytes(save)))
    with open(layout["save"], "wb") as f:
        f.write(save)


if __name__ == "__main__":
    main()
