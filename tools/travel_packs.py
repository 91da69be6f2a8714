"""Travel-map packs for the boot disc and the fuzz seeds, written from the
pack layouts alone: the scene pack (text sets A and B, 80 paths, a sound
table) and the day and night model packs (85 models with records of every
group, and a poly resource with a ground under the scene)."""
import math
import struct

MODEL_RECORD = [28, 36, 36, 48, 40, 48, 48, 60]
POLY_RECORD = [28, 36, 36, 48, 64, 72, 60, 76]
PATHS = 80
MODELS = 85


def offset_table(blobs):
    """u32 offsets (relative to the table's start), then the blobs, each 4-byte aligned."""
    head = 4 * len(blobs)
    out, offsets = b'', []
    for b in blobs:
        offsets.append(head + len(out))
        out += b + bytes(-len(b) % 4)
    return struct.pack('<%dI' % len(blobs), *offsets) + out


def path(points):
    body = b''.join(struct.pack('<hhhh', x, y, z, 0) for x, y, z in points)
    return bytes(6) + struct.pack('<h', len(points)) + body


def circle(cx, cy, cz, radius, count, phase=0.0):
    return [(int(cx + radius * math.cos(phase + 2 * math.pi * k / count)), cy,
             int(cz + radius * math.sin(phase + 2 * math.pi * k / count))) for k in range(count)]


def destinations():
    return circle(0, 0, 0, 3000, 10)


def paths():
    dest = destinations()
    p = [path(dest)]
    for k in range(1, 10):                      # route nodes between neighbours
        a, b = dest[k - 1], dest[k]
        p.append(path([(a[0] + (b[0] - a[0]) * i // 4, 0, a[2] + (b[2] - a[2]) * i // 4) for i in range(1, 4)]))
    for k in range(10, 50):                     # play (10-29) and replay (30-49) paths
        d = dest[(k - 10) // 2 % 10]
        if k % 2:                               # targets: the destination itself
            p.append(path([d] * 3 + [(d[0], -10, d[2])] * 108))
        else:                                   # eyes: above and in front, closing in
            p.append(path([(d[0] - 2500 + 10 * i, -1500 + 5 * i, d[2] - 2500 + 10 * i) for i in range(111)]))
    for k in range(50, 62):
        p.append(path([(0, 0, 0)] * 3))
    p.append(path([(0, -4000, -6000 + 50 * i) for i in range(10)]))   # 62: start eye
    p.append(path([(0, 0, 0)] * 10))                                   # 63: start target
    for d in range(10):                         # 64-73: label anchors for destination d
        p.append(path([(x, -600 - 100 * (k == d), z) for k, (x, _, z) in enumerate(dest)]))
    p.append(path(circle(0, -800, 0, 2500, 16)))        # 74, 75: tail objects
    p.append(path(circle(0, -900, 0, 2600, 16, 0.3)))
    p.append(path(circle(0, -1200, 0, 3500, 24)))       # 76, 77: flyers
    p.append(path(circle(0, -1300, 0, 3700, 24, 0.2)))
    p.append(path([(int(-6000 + 6 * i), -2500, -6000) for i in range(200)]))  # 78, 79: intro
    p.append(path([(int(-3000 + 6 * i), 0, 0) for i in range(200)]))
    assert len(p) == PATHS
    return offset_table(p)


def scene_pack(text_a=b'\x00' * 64, text_b=b'\x00' * 64, sounds=b'\x00' * 16):
    return offset_table([text_a, text_b, paths(), sounds])


# The models and the ground read the 4-bit page at (896, 0) (texture page
# word 0x0E) through the label palette at (960, 143), whose entries from 2 on
# are theirs (see travel_art.py); the ground's tiles are its rows 96-127.
TEXTURE_CLUT, TEXTURE_TPAGE, GROUND_V = (143 << 6) | (960 >> 4), 0x0E, 96


def colour(r, g, b, code):
    return bytes([r, g, b, code])


def sv(x, y, z):
    return struct.pack('<hhhh', x, y, z, 0)


def uv_set(u, v, clut, tpage, quad):
    words = struct.pack('<BBH', u, v, clut) + struct.pack('<BBH', u + 31, v, tpage)
    return words + struct.pack('<BBBB', u, v + 31, u + 31, v + 31) if quad else words + struct.pack('<BBH', u, v + 31, 0)


def records(group, size, poly=False):
    """One record of `group`: a square of side `size` facing the camera (z toward the viewer)."""
    s = size
    tri = [sv(-s, -s, 0), sv(s, -s, 0), sv(-s, s, 0)]
    quad = tri + [sv(s, s, 0)]
    clut, tpage = TEXTURE_CLUT, TEXTURE_TPAGE
    if group == 0:
        return colour(200, 80, 40, 0x20) + b''.join(tri)
    if group == 1:
        return colour(40, 200, 80, 0x28) + b''.join(quad)
    if group == 2:
        return b''.join(colour(80, 40, 200, 0x30 if i == 0 else 0) for i in range(3)) + b''.join(tri)
    if group == 3:
        return b''.join(colour(90, 90, 30 * i, 0x38 if i == 0 else 0) for i in range(4)) + b''.join(quad)
    if group in (4, 5):
        code = 0x24 if group == 4 else 0x2C
        sets = b''.join(uv_set(32 * k, 0, clut, tpage, group == 5) for k in range(3 if poly else 1))
        return colour(128, 128, 128, code) + sets + b''.join(tri if group == 4 else quad)
    colours = b''.join(colour(128, 128, 128, (0x34 if group == 6 else 0x3C) if i == 0 else 0)
                       for i in range(3 if group == 6 else 4))
    skip = bytes(12 if group == 6 else 16) if poly else b''
    return colours + uv_set(0, 64, clut, tpage, group == 7) + skip + b''.join(tri if group == 6 else quad)


def model(counts, size, radius, poly=False, extra=None):
    """extra: {group: [records]} placed after the group's `counts` squares."""
    sizes = POLY_RECORD if poly else MODEL_RECORD
    extra = extra or {}
    counts = [c + len(extra.get(g, [])) for g, c in enumerate(counts)]
    body, offsets, at = b'', [], 52
    for g in range(8):
        offsets.append(at if counts[g] else 0)
        rec = records(g, size, poly)
        assert len(rec) == sizes[g], (g, len(rec))
        group = [rec] * (counts[g] - len(extra.get(g, []))) + extra.get(g, [])
        assert all(len(r) == sizes[g] for r in group)
        body += b''.join(group)
        at += sizes[g] * counts[g]
    return struct.pack('<8H8iI', *counts, *offsets, radius) + body


def ground(half=12000, cells=16):
    """Textured quads of the poly resource (group 5) tiling the x-z plane
    around the origin, facing up: the scene's frames are never cleared, so
    the ground covers what the cameras look down on."""
    clut, tpage = TEXTURE_CLUT, TEXTURE_TPAGE
    step = 2 * half // cells
    quads = []
    for i in range(cells):
        for k in range(cells):
            x0, z0 = -half + i * step, -half + k * step
            x1, z1 = x0 + step, z0 + step
            sets = b''.join(uv_set(32 * n, GROUND_V, clut, tpage, True) for n in range(3))
            quads.append(colour(128, 128, 128, 0x2C) + sets +
                         sv(x0, 0, z1) + sv(x1, 0, z1) + sv(x0, 0, z0) + sv(x1, 0, z0))
    return quads


def model_pack(night=False):
    """Models of every drawing group; the night set's models are a little larger."""
    size = 140 if night else 120
    models = [model([1] * 8, size + (n % 5) * 10, 200) for n in range(MODELS)]
    poly = model([1, 1, 1, 1, 2, 2, 1, 1], 400, 0, poly=True, extra={5: ground()})
    return offset_table([offset_table(models), poly])
