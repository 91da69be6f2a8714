#!/usr/bin/env python3
"""Builds HD background pack archives for tests: the valid pack and broken
variants, with Python's zipfile (independent of the program's zip reader).

    hd_pack_build.py OUT.zip [--version 1.2] [--variant NAME] [--file-bytes N] [--folder]

Prints one JSON line: {"sha256": ..., "size": ..., "version": ...}.
Variants: valid, extra-file, missing-file, duplicate-entry, folder-entry,
symlink, encrypted, upper-hex, in-folder, dot-dot, inflate-past,
atlas-no-reference, two-hashes.
"""
import argparse
import hashlib
import json
import os
import struct
import sys
import warnings
import zipfile

KEYS = ["0123456789abcdef", "fedcba9876543210"]


def content(name, size):
    """Deterministic bytes per file name."""
    seed = hashlib.sha256(name.encode()).digest()
    out = bytearray()
    block = seed
    while len(out) < size:
        block = hashlib.sha256(block).digest()
        out += block
    return bytes(out[:size])


def sha(data):
    return hashlib.sha256(data).hexdigest()


def patch_entry(data, name, flag=None, uncomp_delta=0):
    """Sets general-purpose flag bits or shrinks the declared size of one
    entry, in its local header and its central directory record."""
    data = bytearray(data)
    raw = name.encode()
    pos = 0
    while True:
        pos = data.find(b"PK\x01\x02", pos)
        if pos < 0:
            break
        nlen = struct.unpack_from("<H", data, pos + 28)[0]
        if bytes(data[pos + 46:pos + 46 + nlen]) == raw:
            local = struct.unpack_from("<I", data, pos + 42)[0]
            for base, flag_at, size_at in ((pos, 8, 24), (local, 6, 22)):
                if flag is not None:
                    bits = struct.unpack_from("<H", data, base + flag_at)[0]
                    struct.pack_into("<H", data, base + flag_at, bits | flag)
                if uncomp_delta:
                    size = struct.unpack_from("<I", data, base + size_at)[0]
                    struct.pack_into("<I", data, base + size_at, size + uncomp_delta)
        pos += 4
    return bytes(data)


def build(out, version, variant, file_bytes, folder=False):
    files = {}
    atlases = []
    for key in KEYS:
        img, ref = key + ".webp", key + ".ref.png"
        files[img] = content(img, file_bytes)
        files[ref] = content(ref, 64)
        atlases.append({"file": img, "atlas_sha256": sha(files[img]),
                        "reference_file": ref, "reference_sha256": sha(files[ref])})
    wide = KEYS[0] + "-wide.bin"
    files[wide] = content(wide, 48)
    extras = [{"file": wide, "sha256": sha(files[wide])}]
    entries = list(files.items())          # (name, bytes) written to the zip
    special = {}                            # name -> ZipInfo tweak

    if variant == "extra-file":
        entries.append(("title.png", b"unlisted"))
    elif variant == "missing-file":
        entries = [e for e in entries if e[0] != wide]
    elif variant == "duplicate-entry":
        entries.append((wide, files[wide]))
    elif variant == "folder-entry":
        special[wide] = "folder"
    elif variant == "symlink":
        special[wide] = "symlink"
    elif variant in ("upper-hex", "in-folder", "dot-dot"):
        name = {"upper-hex": KEYS[0].upper() + "-under.bin",
                "in-folder": "sub/" + KEYS[0] + "-under.bin",
                "dot-dot": "../" + KEYS[0] + ".webp"}[variant]
        data = b"odd name"
        entries.append((name, data))
        extras.append({"file": name, "sha256": sha(data)})
    elif variant == "atlas-no-reference":
        del atlases[1]["reference_file"]
    elif variant == "two-hashes":
        extras.append({"file": wide, "sha256": "0" * 64})
    elif variant not in ("valid", "encrypted", "inflate-past"):
        sys.exit("unknown variant: " + variant)

    manifest = {"version": version, "atlases": atlases, "extras": extras}
    entries.insert(0, ("manifest.json", json.dumps(manifest, indent=1).encode()))
    if folder:
        os.makedirs(out, exist_ok=True)
        for name, data in entries:
            with open(os.path.join(out, name), "wb") as f:
                f.write(data)
        print(json.dumps({"folder": out, "bytes": sum(len(d) for _, d in entries)}))
        return
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # duplicate names are the point of one variant
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
            for name, data in entries:
                info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
                info.compress_type = zipfile.ZIP_DEFLATED
                info.create_system = 3
                info.external_attr = 0o100644 << 16
                if special.get(name) == "folder":
                    info.external_attr = (0o40755 << 16) | 0x10
                elif special.get(name) == "symlink":
                    info.external_attr = 0o120777 << 16
                z.writestr(info, data)
    if variant in ("encrypted", "inflate-past"):
        with open(out, "rb") as f:
            data = f.read()
        if variant == "encrypted":
            data = patch_entry(data, wide, flag=0x1)
        else:
            data = patch_entry(data, wide, uncomp_delta=-1)
        with open(out, "wb") as f:
            f.write(data)
    with open(out, "rb") as f:
        data = f.read()
    print(json.dumps({"sha256": sha(data), "size": len(data), "version": version}))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    p.add_argument("--version", default="1.2")
    p.add_argument("--variant", default="valid")
    p.add_argument("--file-bytes", type=int, default=1000)
    p.add_argument("--folder", action="store_true",
                   help="write the pack's files into the folder OUT instead of a zip")
    a = p.parse_args()
    build(a.out, a.version, a.variant, a.file_bytes, a.folder)


if __name__ == "__main__":
    main()
