#!/usr/bin/env python3
"""Small glyph images from a TrueType font, for the synthetic discs' fonts.

Reads the font's outlines (cmap format 4, loca, glyf with simple and
offset-only composite glyphs), flattens the quadratic curves and fills them
by the non-zero rule at 4 x 4 samples a pixel. No hinting: the sizes the
discs use (cells of 12 x 12) stay legible with a coverage threshold.

The font is DejaVu Sans Condensed from Debian's fonts-dejavu-core (its licence is
tools/DejaVuSans-LICENSE.txt); only pictures of its letters go onto a disc.
"""
import os
import struct

FONT_PATH = '/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf'
SAMPLES = 4


class Font:
    def __init__(self, path=FONT_PATH):
        if not os.path.exists(path):
            raise SystemExit('the disc fonts need %s (Debian package fonts-dejavu-core; '
                             'scripts/install-deps.sh installs it)' % path)
        with open(path, 'rb') as f:
            self.data = f.read()
        d = self.data
        count = struct.unpack_from('>H', d, 4)[0]
        self.tables = {}
        for i in range(count):
            tag, _, offset, length = struct.unpack_from('>4sIII', d, 12 + 16 * i)
            self.tables[tag.decode('latin-1')] = (offset, length)
        head = self.tables['head'][0]
        self.units = struct.unpack_from('>H', d, head + 18)[0]
        self.long_loca = struct.unpack_from('>h', d, head + 50)[0] == 1
        self.cmap = self._cmap()

    def _cmap(self):
        d = self.data
        at = self.tables['cmap'][0]
        n = struct.unpack_from('>H', d, at + 2)[0]
        for i in range(n):
            platform, encoding, offset = struct.unpack_from('>HHI', d, at + 4 + 8 * i)
            sub = at + offset
            if platform == 3 and encoding == 1 and struct.unpack_from('>H', d, sub)[0] == 4:
                return self._format4(sub)
        raise ValueError('no Unicode cmap')

    def _format4(self, sub):
        d = self.data
        segs = struct.unpack_from('>H', d, sub + 6)[0] // 2
        ends = sub + 14
        starts = ends + 2 * segs + 2
        deltas = starts + 2 * segs
        ranges = deltas + 2 * segs
        table = {}
        for s in range(segs):
            end = struct.unpack_from('>H', d, ends + 2 * s)[0]
            start = struct.unpack_from('>H', d, starts + 2 * s)[0]
            delta = struct.unpack_from('>h', d, deltas + 2 * s)[0]
            rng = struct.unpack_from('>H', d, ranges + 2 * s)[0]
            for c in range(start, min(end, 0x2FF) + 1):
                if rng == 0:
                    g = (c + delta) & 0xFFFF
                else:
                    g = struct.unpack_from('>H', d, ranges + 2 * s + rng + 2 * (c - start))[0]
                    g = (g + delta) & 0xFFFF if g else 0
                table[c] = g
        return table

    def _glyph_range(self, g):
        d = self.data
        loca = self.tables['loca'][0]
        if self.long_loca:
            a, b = struct.unpack_from('>II', d, loca + 4 * g)
        else:
            a, b = (2 * v for v in struct.unpack_from('>HH', d, loca + 2 * g))
        return self.tables['glyf'][0] + a, b - a

    def contours(self, g, dx=0, dy=0):
        """The glyph's closed contours as lists of (x, y, on_curve) in font units."""
        d = self.data
        at, length = self._glyph_range(g)
        if length == 0:
            return []
        n = struct.unpack_from('>h', d, at)[0]
        if n < 0:
            return self._composite(at + 10)
        ends = struct.unpack_from('>%dH' % n, d, at + 10)
        points = ends[-1] + 1 if n else 0
        p = at + 10 + 2 * n
        p += 2 + struct.unpack_from('>H', d, p)[0]
        flags = []
        while len(flags) < points:
            f = d[p]
            p += 1
            flags.append(f)
            if f & 8:
                flags += [f] * d[p]
                p += 1
        coords = []
        for axis, short_bit, same_bit in ((0, 2, 16), (1, 4, 32)):
            v, out = 0, []
            for f in flags:
                if f & short_bit:
                    step = d[p]
                    p += 1
                    v += step if f & same_bit else -step
                elif not f & same_bit:
                    v += struct.unpack_from('>h', d, p)[0]
                    p += 2
                out.append(v)
            coords.append(out)
        result, start = [], 0
        for end in ends:
            result.append([(coords[0][i] + dx, coords[1][i] + dy, flags[i] & 1)
                           for i in range(start, end + 1)])
            start = end + 1
        return result

    def _composite(self, p):
        d = self.data
        result = []
        while True:
            flags, g = struct.unpack_from('>HH', d, p)
            p += 4
            if flags & 1:
                a, b = struct.unpack_from('>hh', d, p)
                p += 4
            else:
                a, b = struct.unpack_from('>bb', d, p)
                p += 2
            # Scales are left out: the letters the discs use have none.
            p += 2 if flags & 8 else 4 if flags & 0x40 else 8 if flags & 0x80 else 0
            result += self.contours(g, a if flags & 2 else 0, b if flags & 2 else 0)
            if not flags & 0x20:
                return result


def flatten(contour, steps=4):
    """A contour's outline as a closed polygon: each quadratic piece in `steps` lines."""
    pts = contour
    if not pts:
        return []
    # Start on an on-curve point (or the middle of the first two off-curve ones).
    first = next((i for i, p in enumerate(pts) if p[2]), None)
    if first is None:
        a, b = pts[0], pts[1]
        pts = [((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, 1)] + pts[1:] + pts[:1]
    else:
        pts = pts[first:] + pts[:first]
    out = [(pts[0][0], pts[0][1])]
    control = None
    for x, y, on in pts[1:] + pts[:1]:
        if on:
            if control is None:
                out.append((x, y))
            else:
                out += curve(out[-1], control, (x, y), steps)
                control = None
        else:
            if control is not None:
                mid = ((control[0] + x) / 2, (control[1] + y) / 2)
                out += curve(out[-1], control, mid, steps)
            control = (x, y)
    return out


def curve(a, c, b, steps):
    return [((1 - t) ** 2 * a[0] + 2 * (1 - t) * t * c[0] + t * t * b[0],
             (1 - t) ** 2 * a[1] + 2 * (1 - t) * t * c[1] + t * t * b[1])
            for t in (k / steps for k in range(1, steps + 1))]


def coverage(font, ch, size, width, height, baseline, left=0.0, stretch=1.0):
    """A height x width grid of coverage (0..1) of character `ch` at `size`
    pixels to the em, widened `stretch` times, its origin `left` pixels right
    of the grid's left edge and its baseline `baseline` rows below the top."""
    g = font.cmap.get(ord(ch), 0)
    scale = size / font.units
    polys = [[(left + x * scale * stretch, baseline - y * scale) for x, y in flatten(c)]
             for c in font.contours(g)]
    edges = []
    for poly in polys:
        for i in range(len(poly)):
            (x0, y0), (x1, y1) = poly[i], poly[(i + 1) % len(poly)]
            if y0 != y1:
                edges.append((x0, y0, x1, y1))
    grid = [[0.0] * width for _ in range(height)]
    step = 1.0 / SAMPLES
    for row in range(height):
        for sy in range(SAMPLES):
            y = row + (sy + 0.5) * step
            crossings = []
            for x0, y0, x1, y1 in edges:
                if (y0 <= y < y1) or (y1 <= y < y0):
                    x = x0 + (y - y0) * (x1 - x0) / (y1 - y0)
                    crossings.append((x, 1 if y1 > y0 else -1))
            crossings.sort()
            wind = 0
            for k, (x, w) in enumerate(crossings[:-1]):
                wind += w
                if wind == 0:
                    continue
                x_end = crossings[k + 1][0]
                for col in range(max(0, int(x)), min(width, int(x_end) + 1)):
                    for sx in range(SAMPLES):
                        xs = col + (sx + 0.5) * step
                        if x <= xs < x_end:
                            grid[row][col] += step * step
    return grid
