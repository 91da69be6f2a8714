#!/usr/bin/env python3
"""Writes the seed inputs of one fuzz target into a folder, made with the
fixture builders of this folder (small valid inputs the fuzzer mutates).

usage: fuzz_seeds.py TARGET [TOOL...] OUT_DIR
(TOOL: built programs a target's seeds need, in the order its function takes them)
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def run(*args):
    return subprocess.run([sys.executable] + list(args), check=True, capture_output=True, text=True).stdout.strip()


def disc_image(out):
    with tempfile.TemporaryDirectory() as tmp:
        iso = run(os.path.join(HERE, 'disc_build.py'), os.path.join(tmp, 'd'), '--format', 'iso')
        shutil.copy(iso, os.path.join(out, 'plain.iso'))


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
    fixture = os.path.join(HERE, "save_fixture.py")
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
        spec = os.path.join(tmp, name + ".json")
        with open(spec, "w") as f:
            json.dump(layout, f)
        run(os.path.join(HERE, "save_modtail.py"), spec)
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
        fixture = os.path.join(HERE, "save_fixture.py")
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
        disc = os.path.join(HERE, "editor_disc.py")
        run(disc, tmp, "--pack-only")
        copy_into(out, "pack.in", read(os.path.join(tmp, "pack.bin")), b"\0")
        run(disc, tmp, "--archive-sectors", "87")
        copy_into(out, "iso.in", read(os.path.join(tmp, "game.iso")), b"\1")


SEEDS = {
    'disc_image': disc_image,
    'editor_save': editor_save,
    'editor_card_image': editor_card_image,
    'editor_slot_json': editor_slot_json,
    'editor_definitions': editor_definitions,
    'editor_mod_tail': editor_mod_tail,
    'editor_companion': editor_companion,
    'editor_disc': editor_disc,
}


def main():
    target, tools, out = sys.argv[1], sys.argv[2:-1], sys.argv[-1]
    os.makedirs(out, exist_ok=True)
    SEEDS[target](out, *tools)
    return 0


if __name__ == '__main__':
    sys.exit(main())
