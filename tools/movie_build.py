#!/usr/bin/env python3
"""Builds movies for the tests: frames as video sectors (version 2 or 3
bitstreams from this file's own encoder) and XA Form 2 audio sectors (this
file's own 4-bit ADPCM encoder), as 2352-byte Mode 2 sector payloads.

Importing this module registers the disc fixtures with room_build:
- "movie": \\FMV1\\FMV001.STR, 6 frames of 320 x 240, one flat colour per
  frame (FRAME_COLOURS), with a 1 kHz tone (37800 Hz mono) interleaved; room
  431 plays it as a story movie (fixture_movie).
- "movie-cases": movies 0, 2, 3 and 4 in \\FMV1 for the player's edge cases
  (see fixture_movie_cases).
- "movie-long": movie 1, long enough to be skipped past frame 1400.

Usage:
  movie_build.py bitstream --version 2|3 [--qscale N] IN.json OUT
      IN.json holds blocks [[dc, [[run, level], ...]], ...]; OUT gets the
      frame bitstream (header, codes, end marker).
  movie_build.py words --version 2|3 [--qscale N] IN.json OUT
      OUT gets the run-length words a decoder must give for IN.json.
"""
import argparse
import json
import math
import struct
import sys

import room_build as rb

# Run/level codes without their sign bit, (bits, run, level).
RUN_LEVEL_CODES = [
    ('11', 0, 1), ('011', 1, 1), ('0100', 0, 2), ('0101', 2, 1), ('00101', 0, 3),
    ('00111', 3, 1), ('00110', 4, 1), ('000110', 1, 2), ('000111', 5, 1), ('000101', 6, 1),
    ('000100', 7, 1), ('0000110', 0, 4), ('0000100', 2, 2), ('0000111', 8, 1),
    ('0000101', 9, 1), ('00100110', 0, 5), ('00100001', 0, 6), ('00100101', 1, 3),
    ('00100100', 3, 2), ('00100111', 10, 1), ('00100011', 11, 1), ('00100010', 12, 1),
    ('00100000', 13, 1), ('0000001010', 0, 7), ('0000001100', 1, 4), ('0000001011', 2, 3),
    ('0000001111', 4, 2), ('0000001001', 5, 2), ('0000001110', 14, 1), ('0000001101', 15, 1),
    ('0000001000', 16, 1), ('000000011101', 0, 8), ('000000011000', 0, 9),
    ('000000010011', 0, 10), ('000000010000', 0, 11), ('000000011011', 1, 5),
    ('000000010100', 2, 4), ('000000011100', 3, 3), ('000000010010', 4, 3),
    ('000000011110', 6, 2), ('000000010101', 7, 2), ('000000010001', 8, 2),
    ('000000011111', 17, 1), ('000000011010', 18, 1), ('000000011001', 19, 1),
    ('000000010111', 20, 1), ('000000010110', 21, 1), ('0000000011010', 0, 12),
    ('0000000011001', 0, 13), ('0000000011000', 0, 14), ('0000000010111', 0, 15),
    ('0000000010110', 1, 6), ('0000000010101', 1, 7), ('0000000010100', 2, 5),
    ('0000000010011', 3, 4), ('0000000010010', 5, 3), ('0000000010001', 9, 2),
    ('0000000010000', 10, 2), ('0000000011111', 22, 1), ('0000000011110', 23, 1),
    ('0000000011101', 24, 1), ('0000000011100', 25, 1), ('0000000011011', 26, 1),
]
# The longest codes, listed by pattern: 14-bit codes of run 0, then 15- and 16-bit ones.
RUN_LEVEL_CODES += [('0000000001' + format(15 - i, '04b'), 0, 16 + i) for i in range(16)]
RUN_LEVEL_CODES += [('00000000001' + format(8 - i, '04b'), 0, 32 + i) for i in range(9)]
RUN_LEVEL_CODES += [('00000000001' + format(15 - i, '04b'), 1, 8 + i) for i in range(7)]
RUN_LEVEL_CODES += [('000000000001' + format(3 - i, '04b'), 1, 15 + i) for i in range(4)]
RUN_LEVEL_CODES += [('0000000000010100', 6, 3)]
RUN_LEVEL_CODES += [('000000000001' + format(10 - i, '04b'), 11 + i, 2) for i in range(6)]
RUN_LEVEL_CODES += [('000000000001' + format(15 - i, '04b'), 27 + i, 1) for i in range(5)]
CODE_OF = {(run, level): bits for bits, run, level in RUN_LEVEL_CODES}
END_OF_BLOCK, ESCAPE = '10', '000001'
LUMA_DC = ['100', '00', '01', '101', '110', '1110', '11110', '111110', '1111110']
CHROMA_DC = ['00', '01', '10', '110', '1110', '11110', '111110', '1111110', '11111110']


def rl_word(run, level):
    return (run << 10) | (level & 0x3FF)


class Bits:
    def __init__(self):
        self.bits = []

    def put(self, text):
        self.bits.extend(text)

    def put_value(self, value, width):
        if width:
            self.put(format(value & ((1 << width) - 1), '0%db' % width))

    def words(self):
        bits = self.bits + ['0'] * (-len(self.bits) % 16)
        return b''.join(struct.pack('<H', int(''.join(bits[i:i + 16]), 2))
                        for i in range(0, len(bits), 16))


def block_words(blocks, qscale):
    """The run-length words a frame of `blocks` decodes to."""
    out = []
    for dc, pairs in blocks:
        out.append(((qscale & 63) << 10) | (dc & 0x3FF))
        out += [rl_word(run, level) for run, level in pairs]
        out.append(0xFE00)
    return out


def encode_frame(blocks, version, qscale=1):
    """A frame bitstream: version 2 codes DC values as 10 bits, version 3 as
    differences (DC must then be a multiple of 4 below 1024)."""
    bits = Bits()
    predictors = [0, 0, 0]
    for n, (dc, pairs) in enumerate(blocks):
        if version == 2:
            bits.put_value(dc, 10)
        else:
            which = n % 6
            slot = min(which, 2)
            target = (dc // 4) & 255
            diff = target - (predictors[slot] & 255)
            predictors[slot] += diff
            size = abs(diff).bit_length()
            bits.put((CHROMA_DC if which < 2 else LUMA_DC)[size])
            bits.put_value(diff if diff > 0 else diff + (1 << size) - 1, size)
        for run, level in pairs:
            code = CODE_OF.get((run, abs(level)))
            if code is None:
                bits.put(ESCAPE)
                bits.put_value(rl_word(run, level), 16)
            else:
                bits.put(code + ('1' if level < 0 else '0'))
        bits.put(END_OF_BLOCK)
    bits.put_value(0x1FF if version == 2 else 0x3FF, 10)
    words = len(block_words(blocks, qscale))
    size = (words + 1) // 2
    return struct.pack('<HHHH', size, 0x3800, qscale, version) + bits.words()


def flat_blocks(width, height, colour):
    """DC-only blocks of a flat (r, g, b) picture: Cr, Cb, then four Y per
    16 x 16 macroblock, DC values as signed 10-bit words (multiples of 4)."""
    r, g, b = colour
    y = 0.299 * r + 0.587 * g + 0.114 * b
    cb = -0.1687 * r - 0.3313 * g + 0.5 * b
    cr = 0.5 * r - 0.4187 * g - 0.0813 * b

    # With the default tables a DC-only block gives each sample DC / 4.
    def dc(value):
        return (int(round(value)) * 4) & 0x3FF
    blocks = [(dc(cr), []), (dc(cb), [])] + [(dc(y - 128), [])] * 4
    return blocks * (((width + 15) // 16) * ((height + 15) // 16))


# --- Sectors ---

CHUNK_DATA = 2016
VIDEO_SUB = bytes([1, 1, 0x48, 0]) * 2     # real-time data, Form 1
AUDIO_SUB = bytes([1, 1, 0x64, 0]) * 2     # real-time audio, Form 2, mono 37800 Hz


def video_sectors(number, width, height, bitstream, frame_bytes=None, chunk_count=None):
    """The Form 1 payloads of one frame."""
    count = chunk_count or max(1, (len(bitstream) + CHUNK_DATA - 1) // CHUNK_DATA)
    data = bitstream + bytes(-len(bitstream) % CHUNK_DATA)
    out = []
    for i in range(count):
        header = struct.pack('<HHHHIIHH', 0x0160, 0x8001, i, count, number,
                             len(bitstream) if frame_bytes is None else frame_bytes, width, height)
        out.append(header + bytes(12) + data[i * CHUNK_DATA:(i + 1) * CHUNK_DATA].ljust(CHUNK_DATA, b'\0'))
    return out


def adpcm_sector(samples):
    """4032 mono samples as one Form 2 payload of 18 sound groups (filter 0)."""
    out = bytearray()
    for g in range(18):
        group = bytearray(128)
        heads = []
        for unit in range(8):
            part = samples[(g * 8 + unit) * 28:(g * 8 + unit + 1) * 28]
            peak = max(abs(s) for s in part)
            shift = 0
            while shift < 12 and peak > 7 * (1 << shift):
                shift += 1
            heads.append(12 - shift)  # the unit's range; filter 0
            for j, s in enumerate(part):
                n = max(-8, min(7, int(round(s / (1 << shift)))))
                group[16 + j * 4 + (unit >> 1)] |= (n & 15) << (4 if unit & 1 else 0)
        group[0:16] = bytes(heads[0:4] + heads + heads[4:8])
        out += group
    return bytes(out) + bytes(20)


def tone(frequency, rate, count, start=0, amplitude=12000):
    return [int(amplitude * math.sin(2 * math.pi * frequency * (start + i) / rate))
            for i in range(count)]


def movie(frames, tone_hz=None, audio_every=3):
    """Sector list [(payload, subheader, form2)] of a movie: `frames` are
    (number, width, height, bitstream); with `tone_hz` an audio sector comes
    first and after every `audio_every` video sectors, and two more at the end."""
    video = [s for number, w, h, bs in frames for s in video_sectors(number, w, h, bs)]
    out, audio_at = [], 0

    def audio():
        nonlocal audio_at
        out.append((adpcm_sector(tone(tone_hz, 37800, 4032, audio_at)), AUDIO_SUB, True))
        audio_at += 4032
    for i, sector in enumerate(video):
        if tone_hz and i % audio_every == 0:
            audio()
        out.append((sector, VIDEO_SUB, False))
    if tone_hz:
        audio()
        audio()
    return out


def flat_frame(number, colour, width=320, height=240, version=2):
    return (number, width, height, encode_frame(flat_blocks(width, height, colour), version))


FRAME_COLOURS = [(200, 40, 40), (40, 200, 40), (40, 40, 200), (200, 200, 40), (40, 200, 200),
                 (128, 128, 128)]
TONE_HZ = 1000

# Movies the disc builder places: [(path in the disc tree, sector list)].
DISC_MOVIES = []


PLAY_MOVIE, WAIT_MOVIE = 53, 143
MOVIE_AFTER_ROOM_FRAMES = 30


def fixture_movie():
    """The movie, and room 431 whose player script plays it as a story movie
    30 frames in, waits for its end and then sets variable 200 to 1."""
    from room_build import VAR
    from room_floors import walker_room
    frames = [flat_frame(n + 1, c, version=2 + n % 2) for n, c in enumerate(FRAME_COLOURS)]
    DISC_MOVIES[:] = [('FMV1/FMV001.STR', movie(frames, TONE_HZ))]
    player = (rb.Script()
              .op('wait', MOVIE_AFTER_ROOM_FRAMES)
              .op(PLAY_MOVIE, 1)
              .op(WAIT_MOVIE)
              .op('assign', (VAR, 200), 1)
              .op('wait', 0))
    room = walker_room(scripts=[player], spawn=[(0, 0)])
    return {431: room}, {'movie': 1, 'frames': len(frames), 'colours': FRAME_COLOURS,
                         'tone_hz': TONE_HZ, 'room': 431, 'movie_after_room_frames': MOVIE_AFTER_ROOM_FRAMES,
                         'movie_done_variable': 200, 'status': 0}


LONG_MOVIE_FRAMES = 1410


def fixture_movie_cases():
    """Movie 0 (length 150): 3 frames, then its data ends; movie 2: frame
    numbers 1, 2, 3, then 1 again (the file started over); movie 3: silent,
    320 x 240 then 160 x 112; movie 4: frame 2's bitstream ends before its end
    marker."""
    grey = (128, 128, 128)
    short = [flat_frame(n, grey) for n in (1, 2, 3)]
    restart = [flat_frame(n, grey) for n in (1, 2, 3, 1, 2)]
    resize = [flat_frame(1, grey), flat_frame(2, grey, 160, 112), flat_frame(3, grey, 160, 112)]
    cut = flat_frame(2, grey)
    broken = [flat_frame(1, grey), (2, 320, 240, cut[3][:len(cut[3]) // 2]), flat_frame(3, grey)]
    DISC_MOVIES[:] = [('FMV1/FMV000.STR', movie(short, TONE_HZ)),
                      ('FMV1/FMV002.STR', movie(restart, TONE_HZ)),
                      ('FMV1/FMV003.STR', movie(resize)),
                      ('FMV1/FMV004.STR', movie(broken, TONE_HZ))]
    return {}, {'short': 0, 'restart': 2, 'silent_resize': 3, 'broken': 4}


def fixture_movie_long():
    """Movie 1 (the title's): LONG_MOVIE_FRAMES silent 16 x 16 frames."""
    tiny = flat_frame(1, (128, 128, 128), 16, 16)[3]
    DISC_MOVIES[:] = [('FMV1/FMV001.STR', movie([(n, 16, 16, tiny)
                                                 for n in range(1, LONG_MOVIE_FRAMES + 1)]))]
    return {}, {'movie': 1, 'frames': LONG_MOVIE_FRAMES}


rb.FIXTURES['movie'] = fixture_movie
rb.FIXTURES['movie-cases'] = fixture_movie_cases
rb.FIXTURES['movie-long'] = fixture_movie_long

# Placeholder sectors the disc builder swaps for the movie's raw sectors.
PLACEHOLDER = b'VQ-MOVIE-SECTOR\0'


def placeholder(index, movie_index):
    return (PLACEHOLDER + struct.pack('<II', movie_index, index)).ljust(2048, b'\0')


def write_placeholders(root):
    """Writes each movie of DISC_MOVIES into the tree as placeholder sectors."""
    import os
    for m, (path, sectors) in enumerate(DISC_MOVIES):
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), 'wb') as f:
            f.write(b''.join(placeholder(i, m) for i in range(len(sectors))))


def swap_placeholder(data):
    """The movie sector a placeholder stands for: (payload, subheader, form2), or None."""
    if not data.startswith(PLACEHOLDER):
        return None
    m, i = struct.unpack_from('<II', data, len(PLACEHOLDER))
    return DISC_MOVIES[m][1][i]


def main():
    p = argparse.ArgumentParser()
    p.add_argument('what', choices=['bitstream', 'words'])
    p.add_argument('input')
    p.add_argument('output')
    p.add_argument('--version', type=int, choices=[2, 3], default=2)
    p.add_argument('--qscale', type=int, default=1)
    args = p.parse_args()
    with open(args.input) as f:
        blocks = [(dc, [tuple(pair) for pair in pairs]) for dc, pairs in json.load(f)]
    if args.what == 'bitstream':
        data = encode_frame(blocks, args.version, args.qscale)
    else:
        data = b''.join(struct.pack('<H', w) for w in block_words(blocks, args.qscale))
    with open(args.output, 'wb') as f:
        f.write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main())
