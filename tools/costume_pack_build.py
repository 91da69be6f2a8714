#!/usr/bin/env python3
"""Writes a costume pack: a ".zip" (its own small zip writer, so every field of
an entry can be set) or, with --folder, a folder.

  costume_pack_build.py OUT [--folder] [--id ID] [--name NAME] [--version V]
      [--kind KIND] [--min-wardrobe N] [--format N] [--no-license]
      [--character FOLDER:TIER:NAME[:GROUP]]... [--break KIND]
  costume_pack_build.py --batch FILE   (one such argument line per pack)

Each character gets a character.json and the files of tools/skin_build.py
(a 29-part skin). Without --character the pack holds one, "hero:main:Hero".

--break KIND, zip packs:
  unsafe      an entry named ../x
  big         an entry of 5 MiB unpacked
  ratio       an entry whose unpacked size is 201 times its packed size
  many        4097 entries
  total       17 entries of 4,000,000 bytes each (over 64 MiB in all)
  duplicate   pack.json twice
  link        characters/<first>/model.bin stored as a symbolic link
  encrypted   LICENSE marked encrypted
  lzma        LICENSE packed with method 14
  lying       pack.json states 10 bytes more than it inflates to
  lying-short pack.json states 10 bytes fewer than it inflates to
The entries of big, ratio and total promise sizes their data does not hold:
a reader that trusts the central directory never inflates them.
--break KIND, folder packs:
  symlink     characters/<first>/day3.bin is a link to a file outside the pack
"""
import argparse
import json
import os
import shlex
import shutil
import struct
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import skin_build  # noqa: E402

ZIP_BREAKS = ("unsafe", "big", "ratio", "many", "total", "duplicate", "link", "encrypted",
              "lzma", "lying", "lying-short")
FOLDER_BREAKS = ("symlink",)
LINK_ATTR = (0o120777 << 16)
FILE_ATTR = (0o100644 << 16)


class Entry:
    def __init__(self, name, data, method=8, flags=0, attr=FILE_ATTR, size=None,
                 packed=None, crc=None):
        self.name = name.encode()
        self.method, self.flags, self.attr = method, flags, attr
        if method == 8 and packed is None:
            c = zlib.compressobj(9, zlib.DEFLATED, -15)
            self.body = c.compress(data) + c.flush()
        else:
            self.body = data if packed is None else packed
        self.size = len(data) if size is None else size
        self.crc = zlib.crc32(data) if crc is None else crc


def write_zip(path, entries):
    out, central = bytearray(), bytearray()
    for e in entries:
        offset = len(out)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, e.flags, e.method, 0, 0x21, e.crc,
                           len(e.body), e.size, len(e.name), 0) + e.name + e.body
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x0314, 20, e.flags,
                               e.method, 0, 0x21, e.crc, len(e.body), e.size, len(e.name), 0,
                               0, 0, 0, e.attr, offset) + e.name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central),
                      len(out), 0)
    with open(path, "wb") as f:
        f.write(out + central + end)


def pack_files(args):
    """The pack's files as (name, bytes), in order."""
    manifest = {"format": args.format}
    if args.id is not None:
        manifest["id"] = args.id
    for key, value in (("name", args.name), ("version", args.version), ("kind", args.kind)):
        if value is not None:
            manifest[key] = value
    if args.min_wardrobe is not None:
        manifest["min_wardrobe"] = args.min_wardrobe
    files = [("pack.json", json.dumps(manifest).encode())]
    if not args.no_license:
        files.append(("LICENSE", b"Made for tests; free to use.\n"))
    skin = tempfile.mkdtemp()
    try:
        skin_build.build(skin, None)
        skin_files = sorted(os.listdir(skin))
        for entry in args.character or ["hero:main:Hero"]:
            parts = entry.split(":")
            folder, tier, name = parts[0], parts[1], parts[2]
            character = {"name": name, "tier": tier}
            if len(parts) > 3:
                character["group"] = parts[3]
            base = "characters/%s/" % folder
            files.append((base + "character.json", json.dumps(character).encode()))
            for f in skin_files:
                with open(os.path.join(skin, f), "rb") as fh:
                    files.append((base + f, fh.read()))
    finally:
        shutil.rmtree(skin)
    return files


def build_zip(args, files):
    entries = [Entry(n, d) for n, d in files]
    first = next((n for n, _ in files if n.endswith("/model.bin")), None)
    kind = args.kind_break
    junk = os.urandom(20000)
    if kind == "unsafe":
        entries.append(Entry("../x", b"x"))
    elif kind == "big":
        entries.append(Entry("big.bin", b"", size=5 * 1024 * 1024, packed=junk))
    elif kind == "ratio":
        entries.append(Entry("ratio.bin", b"", size=201 * 1000, packed=junk[:1000]))
    elif kind == "many":
        entries += [Entry("filler/%04d" % i, b"", method=0) for i in range(4097 - len(entries))]
    elif kind == "total":
        entries += [Entry("big/%02d.bin" % i, b"", size=4000000, packed=junk) for i in range(17)]
    elif kind == "duplicate":
        entries.append(Entry(*files[0]))
    elif kind == "link":
        entries = [Entry(n, b"/etc/passwd", method=0, attr=LINK_ATTR) if n == first else e
                   for e, (n, _) in zip(entries, files)]
    elif kind == "encrypted":
        entries = [Entry(n, d, flags=1) if n == "LICENSE" else e
                   for e, (n, d) in zip(entries, files)]
    elif kind == "lzma":
        entries = [Entry(n, d, method=14, packed=d) if n == "LICENSE" else e
                   for e, (n, d) in zip(entries, files)]
    elif kind in ("lying", "lying-short"):
        delta = 10 if kind == "lying" else -10
        entries[0].size += delta
    write_zip(args.out, entries)


def build_folder(args, files):
    if os.path.exists(args.out):
        shutil.rmtree(args.out)
    for name, data in files:
        path = os.path.join(args.out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    if args.kind_break == "symlink":
        target = next(n for n, _ in files if n.endswith("/day3.bin"))
        path = os.path.join(args.out, target)
        outside = os.path.abspath(args.out) + ".outside.bin"
        shutil.move(path, outside)
        os.symlink(outside, path)


def build_one(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("out")
    ap.add_argument("--folder", action="store_true")
    ap.add_argument("--id", default="good")
    ap.add_argument("--name")
    ap.add_argument("--version")
    ap.add_argument("--kind")
    ap.add_argument("--format", type=int, default=1)
    ap.add_argument("--min-wardrobe", type=int)
    ap.add_argument("--no-license", action="store_true")
    ap.add_argument("--character", action="append")
    ap.add_argument("--break", dest="kind_break", choices=ZIP_BREAKS + FOLDER_BREAKS)
    args = ap.parse_args(argv)
    if args.kind_break and (args.kind_break in FOLDER_BREAKS) != args.folder:
        ap.error("--break %s is for %s packs" % (args.kind_break,
                                                 "zip" if args.folder else "folder"))
    files = pack_files(args)
    (build_folder if args.folder else build_zip)(args, files)


def main():
    argv = sys.argv[1:]
    if len(argv) == 2 and argv[0] == "--batch":
        with open(argv[1]) as f:
            for line in f:
                if line.strip():
                    build_one(shlex.split(line))
    else:
        build_one(argv)
    return 0


if __name__ == "__main__":
    sys.exit(main())
