#!/usr/bin/env python3
"""The save editor's window end to end, under Xvfb.

1. Starts without any saves: the start view is captured; "Open Console Card"
   opens the GTK file picker, which gets a typed path and Return; the card
   image opens and is captured.
2. Starts on the game's card folder holding a fixture save: Heal is clicked
   in the header and Ctrl+S pressed; the file on disk then holds its maximum
   HP as current HP, a valid CRC, and no other change but the HP copies.
3. The tabs on a fixture save: each is captured; "Unlock All Playable
   Spells" then Ctrl+S sets exactly the playable spells' bits; the record
   editor's maximum action on record E#00 then Ctrl+S changes only that
   record's bonus, slot counts, engraving and rounds; Junk 500 typed on the
   save's zero mod tail then Ctrl+S writes the Junk block of version 4 at the
   tail's start with both its checks, and nothing else.

The window reports its controls through VQ_EDITOR_ITEM_LOG; pointer and keys
go through XTest (xdotool); screens are read from Xvfb's frame buffer file.
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SCREEN = "1400x900x24"
WIDTH, HEIGHT = 1400, 900


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def read_log(path):
    """(status kind, status text, {label: (x0, y0, x1, y1, enabled)})."""
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return None, "", {}
    kind, status, items = None, "", {}
    for line in lines:
        parts = line.split("\t")
        if parts[0] == "status" and len(parts) >= 3:
            kind, status = parts[1], "\t".join(parts[2:])
        elif parts[0] == "item" and len(parts) == 7:
            items[parts[1]] = tuple(float(v) for v in parts[2:6]) + (parts[6] == "1",)
    return kind, status, items


def wait_for(what, check, seconds=60):
    end = time.time() + seconds
    while time.time() < end:
        result = check()
        if result:
            return result
        time.sleep(0.1)
    fail("timed out waiting for " + what)


def xdotool(*args):
    return subprocess.run(["xdotool"] + list(args), check=True, capture_output=True, text=True).stdout


def windows_named(*args):
    # xdotool search ends with status 1 while no window matches yet: that is
    # an empty answer to wait on, not a failure.
    return subprocess.run(["xdotool", "search"] + list(args), capture_output=True, text=True).stdout.split()


def window_origin(title):
    wid = wait_for("the window '%s'" % title,
                   lambda: windows_named("--name", "^" + re.escape(title) + "$"))[0]
    geometry = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", wid).split())
    return wid, int(geometry["X"]), int(geometry["Y"])


def tools(a):
    """tools/xscreen.py and tools/frame_png.py, loaded here once: a start of
    the interpreter for each read of the screen costs near a second on a
    loaded machine."""
    if a.source not in TOOLS:
        sys.path.insert(0, os.path.join(a.source, "tools"))
        import frame_png
        import xscreen
        TOOLS[a.source] = (xscreen, xscreen.Session(), frame_png)
    return TOOLS[a.source]


TOOLS = {}


def xscreen(a, *args):
    module, session, _ = tools(a)
    return module.command(list(args), session)


def raw(a, name):
    return os.path.join(a.fbdir, name + ".rgb")


def screen_settles(a, name, seconds, *checks):
    """Whether the screen passed the checks and held still within `seconds`;
    the last grab is kept as raw(a, name) either way."""
    return xscreen(a, "grab-when", a.fbdir, raw(a, name), str(seconds), *checks) == 0


def point_at(a, origin, rect):
    """Moves the pointer onto the middle of `rect` and waits until the window
    has drawn the control under it as hovered (the picture kept as "hovered";
    a control already under the pointer draws nothing new)."""
    x = int(origin[1] + (rect[0] + rect[2]) / 2)
    y = int(origin[2] + (rect[1] + rect[3]) / 2)
    xscreen(a, "grab", a.fbdir, raw(a, "before_move"))
    xdotool("mousemove", "--sync", str(x), str(y))
    screen_settles(a, "hovered", 5, "differs=" + raw(a, "before_move"))


def click(a, origin, rect):
    point_at(a, origin, rect)
    xdotool("click", "1")


def capture(a, name, changed_from=None):
    """The screen as a PNG once it holds still (and, with `changed_from`, no
    longer shows that raw picture)."""
    os.makedirs(a.screens, exist_ok=True)
    png = os.path.join(a.screens, name + ".png")
    checks = ["differs=" + changed_from] if changed_from else []
    if not screen_settles(a, name, 60, *checks):
        fail("the screen for %s did not settle" % name)
    with open(raw(a, name), "rb") as f:
        tools(a)[2].write_png(png, f.read(), WIDTH, HEIGHT, 1)
    print("screen: " + png)


def start_editor(a, home, work, args=()):
    log = os.path.join(work, "items.txt")
    env = dict(os.environ, VQ_CONFIG_HOME=home, HOME=home, VQ_EDITOR_ITEM_LOG=log, NO_AT_BRIDGE="1", GSETTINGS_BACKEND="memory",
               GDK_BACKEND="x11")
    env.pop("XDG_DATA_HOME", None)
    proc = subprocess.Popen([a.editor] + list(args), cwd=work, env=env)
    return proc, log


def fixture(a, *args):
    subprocess.run([sys.executable, os.path.join(a.source, "tools/save_fixture.py")] + list(args), check=True)


def picker_part(a, tmp):
    home, work = os.path.join(tmp, "home1"), os.path.join(tmp, "work1")
    os.makedirs(home)
    os.makedirs(work)
    card = os.path.join(tmp, "cards", "fixture_card.srm")
    os.makedirs(os.path.dirname(card))
    fixture(a, "card", card, "--slots", "A,C,D", "--seed", "41")
    proc, log = start_editor(a, home, work)
    try:
        button = "💾 Open Console Card (.srm/.mcr)"
        items = wait_for("the application bar", lambda: read_log(log)[2].get(button) and read_log(log)[2])
        origin = window_origin("Vantor Qel (VEDZ-049.13 / Lumo PC) Save Editor")
        capture(a, "editor_start_view")
        click(a, origin, items[button])
        dialog, _, _ = window_origin("Open Console Memory Card or Save Slot")
        wait_for("the picker to show",
                 lambda: dialog in windows_named("--onlyvisible", "--name", "^Open Console Memory Card"))
        # The picker lists the folder before it takes keys: it is drawn and
        # has held still for a second.
        if not screen_settles(a, "picker", 120, "differs=" + raw(a, "editor_start_view"), "still=1"):
            fail("the picker did not settle")
        xdotool("windowfocus", "--sync", dialog)
        # "/" opens the picker's location entry; the rest of the path follows
        # once it shows.
        xdotool("type", "/")
        if not screen_settles(a, "location", 60, "differs=" + raw(a, "picker")):
            fail("the picker's location entry did not open")
        xdotool("type", "--delay", "40", card[1:])
        capture(a, "editor_file_picker", raw(a, "location"))
        xdotool("key", "Return")
        expected = "Loaded %s (" % card
        wait_for("the card to open", lambda: read_log(log)[1].startswith(expected))
        kind, status, items = read_log(log)
        if kind != "ok":
            fail("status after opening: " + status)
        for label in ("slot-card#0", "slot-card#2", "slot-card#3", "empty-slot#1"):
            if label not in items:
                fail("the slot browser lacks " + label)
        capture(a, "editor_loaded_card")
    finally:
        proc.terminate()
        proc.wait(10)


def heal_part(a, tmp):
    home, work = os.path.join(tmp, "home2"), os.path.join(tmp, "work2")
    folder = os.path.join(home, "memory-cards", "bu00")
    os.makedirs(folder)
    os.makedirs(work)
    save = os.path.join(folder, "VEDEZO-049130000000A")
    fixture(a, "golden", save, "--combat")
    with open(save, "rb") as f:
        before = f.read()
    proc, log = start_editor(a, home, work)
    try:
        items = wait_for("the Heal button", lambda: read_log(log)[2].get("Heal") and read_log(log)[2])
        origin = window_origin("Vantor Qel (VEDZ-049.13 / Lumo PC) Save Editor")
        click(a, origin, items["Heal"])
        wait_for("Heal to go", lambda: "Heal" not in read_log(log)[2] and read_log(log)[2])
        xdotool("windowfocus", "--sync", origin[0])
        xdotool("key", "ctrl+s")
        wait_for("the save", lambda: read_log(log)[1].startswith("✔ Saved all slots & recalculated CRC-16 to "))
        capture(a, "editor_healed_and_saved")
    finally:
        proc.terminate()
        proc.wait(10)

    with open(save, "rb") as f:
        after = f.read()
    if len(after) != 8192:
        fail("the save is %d bytes" % len(after))
    maximum, current = struct.unpack_from("<HH", after, 0x126)
    if current != maximum or maximum != 120:
        fail("HP %d / %d after Heal" % (current, maximum))
    # Current HP and its two battle-state copies, and the CRC word: nothing else.
    allowed = set(range(0x128, 0x12A)) | set(range(0x1C08, 0x1C0C)) | set(range(0x1C8C, 0x1C90))
    changed = [i for i in range(8192) if before[i] != after[i]]
    stray = [i for i in changed if i not in allowed]
    if stray:
        fail("bytes changed besides HP and CRC: " + ", ".join("0x%X" % i for i in stray))
    if struct.unpack_from("<HH", after, 0x1C08) != (120, 120):
        fail("the battle-state HP copies do not follow")
    fixture(a, "check", save)


TABS = ["🎒 Inventory & Loadout", "👩 Character & Stats", "🧬 Vantor Energy", "🔫 All Equipment (128)",
        "🏛 Diraz's Storage", "🗺 Story & Teleport", "Mod Save Data"]
SPELLS = 0x144
RECORD0 = 0x1CC
CRC = set(range(0x1C8C, 0x1C90))


def only_changed(before, after, allowed, what):
    if len(after) != 8192:
        fail("the save is %d bytes" % len(after))
    stray = [i for i in range(8192) if before[i] != after[i] and i not in allowed]
    if stray:
        fail(what + ": bytes changed besides the named fields: " + ", ".join("0x%X" % i for i in stray))


def save_and_read(origin, save, before):
    xdotool("windowfocus", "--sync", origin[0])
    xdotool("key", "ctrl+s")

    def changed():
        with open(save, "rb") as f:
            data = f.read()
        return data if data != before else None
    return wait_for("the save to be written", changed)


TAIL = 7312


JUNK_A, JUNK_B = 0x4A554E4B, 0x50495459  # the check words the game's reader uses


def check_junk_tail(save, balance):
    """A zero tail given a balance holds one Junk block of version 4 at its
    start, both checks holding, and zeros after it."""
    tail = save[TAIL:]
    if tail[0:4] != b"VQLT":
        fail("no Junk block at the tail's start")
    version, stored, f12, f16, f20, pity, pity_check = struct.unpack_from("<7I", tail, 4)
    if (version, stored, f12, f16, pity) != (4, balance, 0, 0x10000, 0):
        fail("Junk block fields %s" % ((version, stored, f12, f16, pity),))
    if f20 ^ f12 ^ f16 ^ stored != JUNK_A or pity ^ pity_check != JUNK_B:
        fail("the Junk block's checks do not hold")
    if any(tail[32:]):
        fail("bytes after the Junk block changed")


def ctrl_click_and_type(a, origin, rect, text):
    """Ctrl+click turns the field into a text box; once it shows, `text`
    replaces its contents and Return enters it."""
    point_at(a, origin, rect)
    xdotool("keydown", "ctrl")
    xdotool("click", "1")
    xdotool("keyup", "ctrl")
    if not screen_settles(a, "text_box", 60, "differs=" + raw(a, "hovered")):
        fail("the field did not become a text box")
    xdotool("key", "ctrl+a")
    xdotool("type", "--delay", "60", text)
    xdotool("key", "Return")


def tabs_part(a, tmp):
    home, work = os.path.join(tmp, "home3"), os.path.join(tmp, "work3")
    folder = os.path.join(home, "memory-cards", "bu00")
    os.makedirs(folder)
    os.makedirs(work)
    save = os.path.join(folder, "VEDEZO-049130000000A")
    fixture(a, "golden", save)
    with open(save, "rb") as f:
        before = f.read()
    proc, log = start_editor(a, home, work)
    try:
        items = wait_for("the tab row", lambda: read_log(log)[2].get(TABS[0]) and read_log(log)[2])
        origin = window_origin("Vantor Qel (VEDZ-049.13 / Lumo PC) Save Editor")
        for n, tab in enumerate(TABS):
            click(a, origin, read_log(log)[2][tab])
            # The first tab is open from the start; each other one changes the view.
            capture(a, "editor_tab_%d" % n, raw(a, "hovered") if n else None)

        click(a, origin, read_log(log)[2]["🧬 Vantor Energy"])
        unlock = "✨ Unlock All Playable Spells"
        items = wait_for("the spell cards", lambda: read_log(log)[2].get(unlock) and read_log(log)[2])
        click(a, origin, items[unlock])
        capture(a, "editor_spells_unlocked", raw(a, "hovered"))
        after = save_and_read(origin, save, before)
        only_changed(before, after, set(range(SPELLS, SPELLS + 4)) | CRC, "Unlock All Playable Spells")
        if struct.unpack_from("<I", after, SPELLS)[0] != 0xC1FFF:
            fail("spell bits 0x%X after Unlock All" % struct.unpack_from("<I", after, SPELLS)[0])
        fixture(a, "check", save)

        before = after
        click(a, origin, read_log(log)[2]["🔫 All Equipment (128)"])
        maximum = "✨ Max +999 & 10 Slots"
        items = wait_for("the record editor", lambda: read_log(log)[2].get(maximum) and read_log(log)[2])
        click(a, origin, items[maximum])
        capture(a, "editor_record_maximum", raw(a, "hovered"))
        after = save_and_read(origin, save, before)
        r = RECORD0
        fields = {r + 1, r + 5, r + 10, r + 11, r + 20} | set(range(r + 14, r + 20))
        only_changed(before, after, fields | CRC, "the record editor's maximum action")
        if (after[r + 1], after[r + 20], after[r + 5] & 0x10) != (10, 10, 0x10):
            fail("record E#00 slots %d/%d flags 0x%X" % (after[r + 20], after[r + 1], after[r + 5]))
        if struct.unpack_from("<3h", after, r + 14) != (999, 999, 999):
            fail("record E#00 bonus %s" % (struct.unpack_from("<3h", after, r + 14),))
        if struct.unpack_from("<H", after, r + 10)[0] != 999:
            fail("record E#00 rounds %d" % struct.unpack_from("<H", after, r + 10)[0])
        fixture(a, "check", save)

        before = after
        if any(before[TAIL:]):
            fail("the fixture's mod tail is not zero")
        click(a, origin, read_log(log)[2]["Mod Save Data"])
        items = wait_for("the Junk field", lambda: read_log(log)[2].get("##junk") and read_log(log)[2])
        ctrl_click_and_type(a, origin, items["##junk"], "500")
        wait_for("the new balance", lambda: "##no_junk" not in read_log(log)[2] and read_log(log)[2])
        capture(a, "editor_junk_500")
        after = save_and_read(origin, save, before)
        only_changed(before, after, set(range(TAIL, 8192)) | CRC, "Junk 500")
        check_junk_tail(after, 500)
        fixture(a, "check", save)
    finally:
        proc.terminate()
        proc.wait(10)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--editor", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--screens", required=True)
    ap.add_argument("--fbdir")
    a = ap.parse_args()
    if not a.fbdir:
        # Run again inside a fresh Xvfb whose screen can be read back.
        fbdir = tempfile.mkdtemp(prefix="vq-editor-fb-")
        try:
            cmd = ["xvfb-run", "-a", "-s", "-screen 0 %s -fbdir %s" % (SCREEN, fbdir), sys.executable,
                   os.path.abspath(__file__)] + sys.argv[1:] + ["--fbdir", fbdir]
            sys.exit(subprocess.run(cmd).returncode)
        finally:
            shutil.rmtree(fbdir, ignore_errors=True)
    tmp = tempfile.mkdtemp(prefix="vq-editor-e2e-")
    try:
        picker_part(a, tmp)
        heal_part(a, tmp)
        tabs_part(a, tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
