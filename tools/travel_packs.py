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


# The location table's play and replay paths (target, eye) of each destination.
PLAY_PATHS = [(27, 26), (11, 10), (25, 24), (29, 28), (19, 18), (17, 16), (13, 12), (23, 22), (15, 14), (21, 20)]
REPLAY_PATHS = [(t + 20, e + 20) for t, e in PLAY_PATHS]
PLAY_POINTS = 111
SCREEN_W, SCREEN_H, PROJECTION = 320, 240, 768
LABEL_W, LABEL_H, LABEL_QUAD_W = 60, 14, 127   # drawn name and box; the textured quad


def start_view(d):
    """Eye and target of destination d's first play point: from outside the
    ring, high enough that the whole ring and every label are in the picture,
    looking at a point between the centre and d."""
    x, _, z = destinations()[d]
    return (x * 4, -15000, z * 4), (-x // 20, 0, -z // 20)


def close_view(d):
    """Where the preview ends: close above and outside d, looking at it."""
    x, _, z = destinations()[d]
    return (x * 1.6, -1200, z * 1.6), (x, -10, z)


def view_basis(eye, target):
    """Right, down and forward axes of the look-at view (world y points down)."""
    def norm(v):
        n = math.sqrt(sum(c * c for c in v))
        return [c / n for c in v]

    def cross(a, b):
        return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]
    f = norm([t - e for t, e in zip(target, eye)])
    r = norm(cross(f, [0, -1, 0]))
    return r, norm(cross(f, r)), f


def project(eye, basis, p):
    v = [a - b for a, b in zip(p, eye)]
    x, y, z = (sum(a * b for a, b in zip(axis, v)) for axis in basis)
    return SCREEN_W / 2 + PROJECTION * x / z, SCREEN_H / 2 + PROJECTION * y / z, z


def unproject(eye, basis, sx, sy, z):
    r, u, f = basis
    a, b = (sx - SCREEN_W / 2) / PROJECTION, (sy - SCREEN_H / 2) / PROJECTION
    return tuple(int(round(e + z * (fc + a * rc + b * uc))) for e, rc, uc, fc in zip(eye, r, u, f))


def label_spots(d):
    """Screen spots of the ten label corners with destination d chosen: each
    name a little above its place, moved up past names already placed so
    none covers another, and kept whole inside the picture."""
    eye, target = start_view(d)
    basis = view_basis(eye, target)
    screen = [project(eye, basis, p) for p in destinations()]
    placed, spots = [], [None] * 10
    for k in sorted(range(10), key=lambda k: -screen[k][1]):
        sx, sy, z = screen[k]
        ax = min(max(int(sx) - 2, 2), SCREEN_W - LABEL_QUAD_W - 2)
        ay = int(sy) - 24
        while any(abs(ax - px) < LABEL_W and abs(ay - py) < LABEL_H for px, py in placed):
            ay -= 2
        assert 2 <= ay <= SCREEN_H - LABEL_H, (d, k, ay)
        placed.append((ax, ay))
        spots[k] = unproject(eye, basis, ax, ay, z)
    return spots


def paths():
    dest = destinations()
    p = [path(dest)] + [None] * (PATHS - 1)
    for k in range(1, 10):                      # route nodes between neighbours
        a, b = dest[k - 1], dest[k]
        p[k] = path([(a[0] + (b[0] - a[0]) * i // 4, 0, a[2] + (b[2] - a[2]) * i // 4) for i in range(1, 4)])
    for d in range(10):                         # play and replay paths: from the start view in to d
        (e0, t0), (e1, t1) = start_view(d), close_view(d)
        glide = [min(i / 80, 1.0) for i in range(PLAY_POINTS)]
        eyes = path([tuple(int(a + (b - a) * g) for a, b in zip(e0, e1)) for g in glide])
        targets = path([tuple(int(a + (b - a) * g) for a, b in zip(t0, t1)) for g in glide])
        for target_path, eye_path in (PLAY_PATHS[d], REPLAY_PATHS[d]):
            p[target_path], p[eye_path] = targets, eyes
    for k in range(50, 62):
        p[k] = path([(0, 0, 0)] * 3)
    p[62] = path([(0, -4000, -6000 + 50 * i) for i in range(10)])   # 62: start eye
    p[63] = path([(0, 0, 0)] * 10)                                   # 63: start target
    for d in range(10):                         # 64-73: label anchors for destination d; a
        spots = label_spots(d)                  # path's last two points are never sampled
        p[64 + d] = path(spots + spots[:2])
    p[74] = path(circle(0, -800, 0, 2500, 16))          # 74, 75: tail objects
    p[75] = path(circle(0, -900, 0, 2600, 16, 0.3))
    p[76] = path(circle(0, -1200, 0, 3500, 24))         # 76, 77: flyers
    p[77] = path(circle(0, -1300, 0, 3700, 24, 0.2))
    p[78] = path([(int(-6000 + 6 * i), -2500, -6000) for i in range(200)])  # 78, 79: intro
    p[79] = path([(int(-3000 + 6 * i), 0, 0) for i in range(200)])
    assert all(p)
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
