#!/usr/bin/env python3
"""The credits for the tests: the credits data block (archive entry 71) and
the credits stream file.

Importing this module registers the fixture "credits" with room_build. Built
with --disc 1, room 431's player script sets the story stage to 600 and goes
to the credits scene M8888I; built with --disc 2, the disc holds the credits
block and \\FMV2\\STAFF.STR, and room 431 is a plain room (the scene the
credits go on to).

The credits block is an image of console memory loaded at 0x80120D00:
- byte 4: the stream file's path (at most 23 characters and a NUL);
- bytes 28 to 8867: the credit lines, NUL-ended, the last one 0xFF;
- byte 20132: 31 picture addresses; byte 20360: 745 line addresses;
- byte 23340: the font, a 4-bit 256 x 152 TIM with its palette;
- byte 56172 (0x8012E86C) on: the pictures, 160 x 128 flat-colour movie
  bitstreams (tools/movie_build.py's encoder), colours PICTURE_COLOURS.

The stream: STREAM_AUDIO_SECTORS XA audio sectors (file 1, channel 0, a
STREAM_TONE_HZ tone), each followed by STREAM_INTERLEAVE - 1 data sectors.
"""
import struct

import disc_fonts
import movie_build
import room_build as rb

BASE = 0x80120D00
PATH_AT, TEXT_AT, TEXT_END = 4, 28, 8868
IMAGE_TABLE, LINE_TABLE, FONT_AT, PICTURES_AT = 20132, 20360, 23340, 56172
LINES, PICTURES = 745, 31
STREAM_PATH = '\\FMV2\\STAFF.STR'
STREAM_AUDIO_SECTORS = 24
STREAM_TONE_HZ = 500
STREAM_INTERLEAVE = 16
AUDIO_SUB = bytes([1, 0, 0x64, 0]) * 2   # real-time audio, Form 2, channel 0
DATA_SUB = bytes([1, 0, 0x08, 0]) * 2    # data, Form 1
FONT_VRAM, FONT_CLUT = (896, 0), (896, 480)
GO_TO_SCENE, STORY_STAGE = 49, 74
CREDITS_STAGE = 600
WAIT_FRAMES = 10


def picture_colour(k):
    return (40 + 6 * k, 200 - 5 * k, 80 + (k * 37) % 120)


PICTURE_COLOURS = [picture_colour(k) for k in range(PICTURES)]


def credit_lines():
    """744 lines (a few texts, the rest empty), then the 0xFF line."""
    texts = [b'\\Staff', b'Vantor Qel', b'Program  A-Z 0-9', b'\\(c) 99 & 00!']
    return [texts[i] if i < len(texts) else b'' for i in range(LINES - 1)] + [b'\xff']


def font_tim():
    """Letters drawn from a free font (tools/disc_fonts.py) in the cells the
    credits reader names, texel 1 ink; palette entry 1 white."""
    w, h = 256, 152
    pixels = disc_fonts.pack_4bit(disc_fonts.credits_texels(w, h))
    clut = struct.pack('<16H', 0, *([0x7FFF] * 15))
    fx, fy = FONT_VRAM
    cx, cy = FONT_CLUT
    return (struct.pack('<II', 16, 0x8) +
            struct.pack('<I', 12 + len(clut)) + struct.pack('<hhhh', cx, cy, 16, 1) + clut +
            struct.pack('<I', 12 + len(pixels)) + struct.pack('<hhhh', fx, fy, w // 4, h) + pixels)


def picture(k):
    return movie_build.encode_frame(movie_build.flat_blocks(160, 128, PICTURE_COLOURS[k]), 2)


def credits_block(pictures=None):
    """The block; `pictures` may replace the bitstreams (a list of 31 bytes)."""
    pictures = pictures or [picture(k) for k in range(PICTURES)]
    block = bytearray(PICTURES_AT)
    path = STREAM_PATH.encode() + b'\0'
    block[PATH_AT:PATH_AT + len(path)] = path
    at = TEXT_AT
    for i, line in enumerate(credit_lines()):
        text = line if line == b'\xff' else line + b'\0'
        assert at + len(text) <= TEXT_END
        block[at:at + len(text)] = text
        struct.pack_into('<I', block, LINE_TABLE + 4 * i, BASE + at)
        at += len(text)
    font = font_tim()
    assert FONT_AT + len(font) <= PICTURES_AT
    block[FONT_AT:FONT_AT + len(font)] = font
    for k, bitstream in enumerate(pictures):
        struct.pack_into('<I', block, IMAGE_TABLE + 4 * k, BASE + len(block))
        block += bitstream + bytes(-len(bitstream) % 4)
    return bytes(block)


def stream_sectors():
    """One audio sector in every STREAM_INTERLEAVE, as the drive reads at
    double speed (150 sectors a second) what plays at 37800 Hz mono; data
    sectors in between."""
    out = []
    for n in range(STREAM_AUDIO_SECTORS):
        samples = movie_build.tone(STREAM_TONE_HZ, 37800, 4032, 4032 * n)
        out.append((movie_build.adpcm_sector(samples), AUDIO_SUB, True))
        out += [(bytes([n]) * 2048, DATA_SUB, False)] * (STREAM_INTERLEAVE - 1)
    return out


def fixture_credits():
    from room_build import VAR
    from room_floors import walker_room
    from room_travel import token
    if rb.BUILD_DISC == '2':
        rb.ARCHIVE_ENTRIES[71] = credits_block()
        movie_build.DISC_MOVIES[:] = [('FMV2/STAFF.STR', stream_sectors())]
        rooms = {431: walker_room(spawn=[(0, 0)])}
    else:
        script = (rb.Script().op('wait', WAIT_FRAMES)
                  .op('assign', (VAR, STORY_STAGE), CREDITS_STAGE)
                  .op(GO_TO_SCENE, token('M8888I'))
                  .op('wait', 0))
        rooms = {431: walker_room(scripts=[script], spawn=[(0, 0)])}
    return rooms, {'room': 431, 'status': 0, 'credits': token('M8888I'),
                   'after': token('M0431I'), 'lines': LINES, 'stage': CREDITS_STAGE,
                   'tone_hz': STREAM_TONE_HZ}


rb.FIXTURES['credits'] = fixture_credits
