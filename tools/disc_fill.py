#!/usr/bin/env python3
"""Game-like filler for large synthetic discs (disc_build.py --fill/--audio).

A game disc is mostly files of a few kinds, and how well each compresses is
what a CHD reader's speed depends on. The filler lays out "files" of random
length, each of one kind:
  text    script and dialogue text from a small vocabulary (compresses well)
  tiles   4-bit tile graphics with gradients, dither and repeats
  table   records of small little-endian numbers
  packed  already compressed data (high entropy)
  sparse  mostly zero, a few words set (padding, empty slots)
  stream  XA Form 2 sectors of an interleaved audio stream
Every file ends in a partly zero-filled sector, as files padded to a sector
do. The audio track is a tune of rendered one-second bars (chords with a beat
envelope, stereo) under noise that never repeats: never silence, and no two
stretches alike.

Everything is a function of the seed and the sector number, so a disc can be
built in chunks, in parallel, and comes out the same every time.
"""
import math
import random
import struct

SECTOR = 2048
FORM2 = 2324
RAW = 2352

KINDS = ['text', 'tiles', 'table', 'packed', 'sparse', 'stream']
WEIGHTS = [16, 26, 12, 26, 8, 14]
WORDS = ('the of and to a in is you that it he was for on are as with his they at be this '
         'from have or by one had not but what all were when we there can an your which their '
         'said if do will each about how up out them then she many some so these would other '
         'into has more her two like him see time could no make than first been its who now '
         'people my made over did down only way find use may water long little very after '
         'words called just where most know sword shield tower crystal king queen village '
         'forest dungeon potion ether gold knight dragon spell fire ice thunder heal').split()


def _text(rng, size):
    out = []
    n = 0
    while n < size:
        line = ' '.join(rng.choice(WORDS) for _ in range(rng.randint(3, 12)))
        line = line.capitalize() + rng.choice(['.', '!', '?', '...']) + '\n'
        if rng.random() < 0.2:
            line = '#%04d "%s"\n' % (rng.randint(0, 9999), line.strip())
        out.append(line)
        n += len(line)
    return ''.join(out).encode()[:size]


def _tiles(rng, size):
    out = bytearray()
    tiles = []
    while len(out) < size:
        if tiles and rng.random() < 0.15:
            out += rng.choice(tiles)
            continue
        # A 16x16 4-bit tile: 128 bytes of a gradient with dithered detail.
        base = rng.randint(0, 15)
        dx, dy = rng.choice([0, 1, 2, 3]), rng.choice([0, 1, 2, 3])
        noise = rng.choice([0.0, 0.2, 0.4, 0.6])
        tile = bytearray()
        for y in range(16):
            for x in range(0, 16, 2):
                a = (base + (x * dx + y * dy) // 8) & 15
                b = (base + ((x + 1) * dx + y * dy) // 8) & 15
                if rng.random() < noise:
                    a = (a + rng.randint(-2, 2)) & 15
                if rng.random() < noise:
                    b = (b + rng.randint(-2, 2)) & 15
                tile.append(a | b << 4)
        tiles.append(bytes(tile))
        out += tile
    return bytes(out[:size])


def _table(rng, size):
    out = bytearray()
    index = rng.randint(0, 1000)
    stride = rng.choice([8, 12, 16, 20, 32])
    while len(out) < size:
        record = struct.pack('<HHhh', index & 0xFFFF, rng.randint(0, 99), rng.randint(-200, 200),
                             rng.choice([0, 0, 1, 10, 100, 255]))
        out += record + bytes(rng.choice([0, 0, 0, rng.randint(0, 255)]) for _ in range(stride - 8))
        index += 1
    return bytes(out[:size])


def _packed(rng, size):
    return rng.randbytes(size)


def _sparse(rng, size):
    out = bytearray(size)
    for _ in range(rng.randint(0, 6)):
        at = rng.randrange(0, size - 4) & ~3
        out[at:at + 4] = struct.pack('<I', rng.getrandbits(32))
    return bytes(out)


def _stream(rng, channel):
    # 18 sound groups of 128 bytes: 16 header bytes (shift/filter, repeated
    # as the format does) and 112 bytes of 4-bit samples; 20 spare bytes.
    out = bytearray()
    for _ in range(18):
        params = bytes(rng.randint(0, 0x4C) for _ in range(4))
        out += params * 4 + rng.randbytes(112)
    out += bytes(FORM2 - len(out))
    return bytes(out), bytes([1, channel, 0x64, 0x01]) * 2


FILL = {'text': _text, 'tiles': _tiles, 'table': _table, 'packed': _packed, 'sparse': _sparse}


def layout(seed, first, count):
    """The files of sectors first..first+count-1: (start, length, kind) runs."""
    rng = random.Random('layout-%d' % seed)
    runs = []
    at = first
    while at < first + count:
        kind = rng.choices(KINDS, WEIGHTS)[0]
        length = rng.randint(8, 400) if kind == 'stream' else rng.choice(
            [rng.randint(1, 16), rng.randint(16, 120), rng.randint(120, 600)])
        length = min(length, first + count - at)
        runs.append((at, length, kind))
        at += length
    return runs


def sector(seed, run, lba):
    """(payload, subheader or None, form2) of sector `lba` inside `run`."""
    start, length, kind = run
    rng = random.Random('%d-%d' % (seed, lba))
    if kind == 'stream':
        payload, sub = _stream(rng, (start // 7) % 32)
        return payload, sub, True
    data = FILL[kind](rng, SECTOR)
    if lba == start + length - 1:
        keep = rng.randint(1, SECTOR)
        data = data[:keep] + bytes(SECTOR - keep)
    return data, None, False


# --- audio ---

RATE = 44100
BAR_COUNT = 8
NOTES = [130.81, 146.83, 164.81, 174.61, 196.00, 220.00, 246.94, 261.63, 293.66, 329.63]


def _bar(index):
    rng = random.Random('bar-%d' % index)
    chord = rng.sample(NOTES, 3)
    amps = [rng.uniform(2500, 6000) for _ in chord]
    pan = rng.uniform(0.3, 0.7)
    noise = rng.choice([150, 300, 600])
    out = bytearray()
    step = [2 * math.pi * f / RATE for f in chord]
    for i in range(RATE):
        beat = (i % (RATE // 4)) / (RATE // 4)
        env = math.exp(-3.0 * beat)
        v = 0.0
        for s, a in zip(step, amps):
            v += a * (math.sin(s * i) + 0.3 * math.sin(2 * s * i))
        v *= env
        left = int(v * (1 - pan)) + rng.randint(-noise, noise)
        right = int(v * pan) + rng.randint(-noise, noise)
        out += struct.pack('<hh', left, right)
    return bytes(out)


_BARS = []


def audio(seed, first, count):
    """CD-DA bytes (16-bit little-endian stereo) of audio sectors first..first+count-1."""
    if not _BARS:
        _BARS.extend(_bar(i) for i in range(BAR_COUNT))
    bar_bytes = RATE * 4
    begin, end = first * RAW, (first + count) * RAW
    out = bytearray()
    at = begin
    while at < end:
        n = at // bar_bytes
        bar = _BARS[random.Random('tune-%d-%d' % (seed, n)).randrange(BAR_COUNT)]
        part = bar[at - n * bar_bytes:min(bar_bytes, end - n * bar_bytes)]
        out += part
        at += len(part)
    # The bars repeat; noise in the low five bits of every sample keeps any
    # two stretches of the track from being alike, as in a real recording.
    noise = random.Random('noise-%d-%d' % (seed, first)).randbytes(len(out))
    mask = int.from_bytes(b'\x1f\x00' * (len(out) // 2), 'little')
    value = int.from_bytes(out, 'little') ^ (int.from_bytes(noise, 'little') & mask)
    return value.to_bytes(len(out), 'little')
