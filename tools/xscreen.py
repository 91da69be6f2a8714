#!/usr/bin/env python3
"""Reads an Xvfb screen and types keys into it, for the window tests.

usage:
  xscreen.py capture FBDIR PNG [RAW]   the screen of `Xvfb -fbdir FBDIR` as an
                                       8-bit RGB PNG (and raw RGB888 rows)
  xscreen.py grab FBDIR RAW            the screen as raw RGB888 rows only, at
                                       once (frame_png.py makes the PNG later)
  xscreen.py key KEYSYM [WINDOW_NAME]  presses and releases one key through
                                       XTest on $DISPLAY, first giving the
                                       window of that name the focus
  xscreen.py hold KEYSYM SECONDS [WINDOW_NAME]
                                       the same, holding the key down that long
                                       (the server's auto-repeat runs meanwhile)
  xscreen.py pointer X Y               moves the mouse pointer to (X, Y) of the
                                       screen through XTest
  xscreen.py wait-picture FBDIR SECONDS
                                       waits until the screen shows anything but
                                       black; exits 1 if nothing came
  xscreen.py grab-when FBDIR RAW SECONDS CHECK...
                                       grabs the screen again and again until it
                                       passes every check and holds still
                                       between two grabs, then keeps it as RAW;
                                       after SECONDS keeps the last grab and
                                       exits 1. Checks: differs=RAW2 (not the
                                       picture in RAW2), black=Y0-Y1 (rows Y0 to
                                       Y1 black), lit=Y or lit=Y0-Y1 (not all
                                       black there), above=X,Y,V (each colour
                                       of pixel (X, Y) above V), still=S (the
                                       same picture for S seconds, not only
                                       two grabs)
  xscreen.py grab-last PID FBDIR RAW CHECK...
                                       grabs the screen again and again while
                                       process PID runs, and keeps as RAW the
                                       last grab that passes every check and
                                       was read while it still ran (what the
                                       screen showed last); exits 1 if none
                                       passed
  xscreen.py wait-window NAME SECONDS  waits until a window of that name is on
                                       $DISPLAY; exits 1 if none came
  xscreen.py serve                     takes the commands above one a line on
                                       standard input (quoted as in sh) and
                                       answers each with its exit code on a
                                       line of its own; ends at the end of
                                       input or when its parent has gone. One
                                       start of the interpreter then serves a
                                       whole test: a start costs near a second
                                       on a loaded machine.

Xvfb keeps screen 0 as an XWD file (Xvfb_screen0) that it updates in place;
the keys go through libX11 and libXtst by ctypes.
"""
import ctypes
import os
import select
import shlex
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import frame_png  # noqa: E402


def read_xwd(path):
    """(width, height, RGB888 bytes) of an XWD file of a TrueColor screen."""
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, version = fields[0], fields[1]
    if version != 7:
        raise ValueError("not an XWD version 7 file")
    width, height = fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    ncolors = fields[19]
    if bits_per_pixel not in (24, 32):
        raise ValueError("only 24 and 32 bits per pixel are read")
    start = header_size + ncolors * 12
    step = bits_per_pixel // 8
    order = "<" if byte_order == 0 else ">"
    if step == 4 and bytes_per_line == width * 4:
        # The usual 32-bit pixels: each colour is one byte of the word.
        pixels = data[start:start + height * bytes_per_line]
        out = bytearray(width * height * 3)
        for c, mask in enumerate(masks):
            byte = {0xFF: 0, 0xFF00: 1, 0xFF0000: 2, 0xFF000000: 3}.get(mask)
            if byte is None:
                break
            if order == ">":
                byte = 3 - byte
            out[c::3] = pixels[byte::4]
        else:
            return width, height, bytes(out)
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    out = bytearray(width * height * 3)
    for y in range(height):
        row = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        if step == 4:
            pixels = struct.unpack(order + "%dI" % width, row)
        else:
            pixels = [int.from_bytes(row[x * 3:x * 3 + 3], "little" if order == "<" else "big")
                      for x in range(width)]
        o = y * width * 3
        for x, p in enumerate(pixels):
            for c in range(3):
                out[o + x * 3 + c] = (p & masks[c]) >> shifts[c]
    return width, height, bytes(out)


def capture(fbdir, png, raw=None):
    width, height, rgb = read_xwd(os.path.join(fbdir, "Xvfb_screen0"))
    frame_png.write_png(png, rgb, width, height, 1)
    if raw:
        with open(raw, "wb") as f:
            f.write(rgb)
    return 0


class X11:
    def __init__(self):
        self.x = ctypes.CDLL("libX11.so.6")
        self.t = ctypes.CDLL("libXtst.so.6")
        x, t = self.x, self.t
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        t.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        t.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                           ctypes.c_ulong]
        # Errors (a window that went away) are ignored rather than fatal.
        self.handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self.handler = self.handler_type(lambda d, e: 0)
        x.XSetErrorHandler(self.handler)
        # The server resets when its last client leaves, and refuses a
        # connection made during the reset: try again for a while.
        deadline = time.time() + 10
        self.dpy = x.XOpenDisplay(None)
        while not self.dpy and time.time() < deadline:
            time.sleep(0.1)
            self.dpy = x.XOpenDisplay(None)
        if not self.dpy:
            raise RuntimeError("cannot open the display %s" % os.environ.get("DISPLAY", "(unset)"))

    def find(self, name, window=None):
        """The first window (depth first) whose WM_NAME is `name`, or 0."""
        x = self.x
        window = window or x.XDefaultRootWindow(self.dpy)
        title = ctypes.c_char_p()
        if x.XFetchName(self.dpy, window, ctypes.byref(title)) and title.value is not None:
            found = title.value.decode("utf-8", "replace") == name
            x.XFree(title)
            if found:
                return window
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not x.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent),
                            ctypes.byref(children), ctypes.byref(count)):
            return 0
        kids = [children[i] for i in range(count.value)]
        if children:
            x.XFree(children)
        for child in reversed(kids):  # topmost first
            hit = self.find(name, child)
            if hit:
                return hit
        return 0

    def key(self, keysym, window_name=None, hold=0.05):
        x, t = self.x, self.t
        if window_name:
            window = self.find(window_name)
            if window:
                x.XSetInputFocus(self.dpy, window, 2, 0)  # RevertToParent, CurrentTime
                x.XSync(self.dpy, 0)
        code = x.XKeysymToKeycode(self.dpy, x.XStringToKeysym(keysym.encode()))
        if code == 0:
            raise ValueError("no key for %s" % keysym)
        t.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        x.XSync(self.dpy, 0)
        time.sleep(hold)
        t.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        x.XSync(self.dpy, 0)

    def pointer(self, x, y):
        self.t.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)  # -1: the pointer's own screen
        self.x.XSync(self.dpy, 0)

    def close(self):
        self.x.XCloseDisplay(self.dpy)


def passes(width, rgb, checks):
    """Whether the RGB888 screen passes every grab-when check."""
    row = width * 3
    for check in checks:
        kind, _, value = check.partition("=")
        if kind == "differs":
            with open(value, "rb") as f:
                if f.read() == rgb:
                    return False
        elif kind == "black":
            first, _, last = value.partition("-")
            part = rgb[int(first) * row:(int(last) + 1) * row]
            if part.count(0) != len(part):
                return False
        elif kind == "above":
            x, y, level = (int(v) for v in value.split(","))
            if min(rgb[(y * width + x) * 3:(y * width + x) * 3 + 3]) <= level:
                return False
        elif kind == "lit":
            first, _, last = value.partition("-")
            part = rgb[int(first) * row:(int(last or first) + 1) * row]
            if part.count(0) == len(part):
                return False
        else:
            raise ValueError("unknown check " + check)
    return True


def grab_when(fbdir, raw, seconds, checks):
    """Waits until the screen passes the checks and holds still (a picture
    being drawn is never kept), then writes it; 1 after `seconds` without."""
    still = 0.0  # how long the same picture must have shown
    for check in [c for c in checks if c.startswith("still=")]:
        still = float(check.partition("=")[2])
        checks.remove(check)
    deadline = time.time() + seconds
    previous, since = None, 0.0
    while True:
        width, _, rgb = read_xwd(os.path.join(fbdir, "Xvfb_screen0"))
        now = time.time()
        if rgb != previous:
            since = now
        settled = rgb == previous and now - since >= still and passes(width, rgb, checks)
        if settled or now >= deadline:
            with open(raw, "wb") as f:
                f.write(rgb)
            return 0 if settled else 1
        previous = rgb
        time.sleep(0.2)


def running(pid):
    """Whether process `pid` runs (a zombie, ended but not yet waited for,
    does not)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rpartition(")")[2].split()[0] != "Z"
    except OSError:
        return False


def grab_last(pid, fbdir, raw, checks):
    """Keeps the last picture read while `pid` ran that passes the checks: a
    grab is kept only once the process is seen running after it was read."""
    kept = False
    while running(pid):
        width, _, rgb = read_xwd(os.path.join(fbdir, "Xvfb_screen0"))
        if passes(width, rgb, checks) and running(pid):
            with open(raw, "wb") as f:
                f.write(rgb)
            kept = True
        time.sleep(0.1)
    return 0 if kept else 1


class Session:
    """The display, opened at the first command that needs it and kept."""

    def __init__(self):
        self.x = None

    def display(self):
        if self.x is None:
            self.x = X11()
        return self.x

    def close(self):
        if self.x is not None:
            self.x.close()
            self.x = None


def command(args, session):
    """Runs one command; its exit code (2: not a command)."""
    if len(args) in (3, 4) and args[0] == "capture":
        return capture(*args[1:])
    if len(args) == 3 and args[0] == "grab":
        _, _, rgb = read_xwd(os.path.join(args[1], "Xvfb_screen0"))
        with open(args[2], "wb") as f:
            f.write(rgb)
        return 0
    if len(args) in (2, 3) and args[0] == "key":
        session.display().key(args[1], args[2] if len(args) == 3 else None)
        return 0
    if len(args) in (3, 4) and args[0] == "hold":
        session.display().key(args[1], args[3] if len(args) == 4 else None, float(args[2]))
        return 0
    if len(args) == 3 and args[0] == "pointer":
        session.display().pointer(int(args[1]), int(args[2]))
        return 0
    if len(args) == 3 and args[0] == "wait-picture":
        deadline = time.time() + float(args[2])
        while time.time() < deadline:
            _, _, rgb = read_xwd(os.path.join(args[1], "Xvfb_screen0"))
            if rgb.count(0) != len(rgb):
                return 0
            time.sleep(0.1)
        return 1
    if len(args) >= 4 and args[0] == "grab-when":
        return grab_when(args[1], args[2], float(args[3]), args[4:])
    if len(args) >= 4 and args[0] == "grab-last":
        return grab_last(int(args[1]), args[2], args[3], args[4:])
    if len(args) == 3 and args[0] == "wait-window":
        deadline = time.time() + float(args[2])
        x = session.display()
        while time.time() < deadline:
            if x.find(args[1]):
                return 0
            time.sleep(0.1)
        return 1
    sys.stderr.write(__doc__)
    return 2


# Keys a served script types come at least this far apart, as they did with
# one start of the tool per key: a game frame on a loaded machine can take
# longer than a key's press, and a panel opened by one key must be up before
# the next reaches it.
KEY_GAP = 0.3


def serve(session):
    """Commands from standard input, each answered with its exit code."""
    parent = os.getppid()
    fd = sys.stdin.fileno()
    pending = b""
    last_key = 0.0
    while True:
        if b"\n" not in pending:
            # Wakes now and then to see whether the script that started it
            # is still there: a background child of the script may hold the
            # other end of the input open after the script has gone.
            if not select.select([fd], [], [], 1.0)[0]:
                if os.getppid() != parent:
                    return 0
                continue
            data = os.read(fd, 4096)
            if not data:
                return 0
            pending += data
            continue
        line, _, pending = pending.partition(b"\n")
        text = line.decode("utf-8", "replace")
        try:
            args = shlex.split(text)
            if args and args[0] in ("key", "hold"):
                time.sleep(max(0.0, last_key + KEY_GAP - time.monotonic()))
            rc = command(args, session) if args else 2
            if args and args[0] in ("key", "hold"):
                last_key = time.monotonic()
        except Exception as e:  # a bad command fails that command, not the session
            sys.stderr.write("xscreen: %s: %s\n" % (text, e))
            rc = 2
        sys.stdout.write("%d\n" % rc)
        sys.stdout.flush()


def main():
    args = sys.argv[1:]
    session = Session()
    try:
        if args == ["serve"]:
            return serve(session)
        return command(args, session)
    finally:
        session.close()


if __name__ == "__main__":
    sys.exit(main())
