#!/usr/bin/env python3
"""The game archive that booting reads, for synthetic boot discs.

Builds the 80 archive entries with the data the start-up and the common-pack
loads read (resident data pack, start-up resource block, sample block, common
sound pack, texture packs, interface images, common pack, field overlay pack,
the streamed texture page of the first room, the title image, the travel
map's images, scene pack and model packs) and the table of 81 sector offsets
that goes into the executable. Sound entries past the archive's 80 (the
travel map's sample block, 204) follow the archive, and the sound directory
names them there. Written from the file
layouts alone: packs are a directory of table words (count in the top 10
bits, offset in the low 22), textures are 20-byte descriptors or TIM images.

Used by disc_build.py --boot; run alone it writes the archive and prints the
sector table: boot_disc.py OUT [--short ENTRY].
"""
import math
import struct
import sys

import dialogue_font
import disc_fonts
import interface_art
import room_backdrop
import room_floors
import room_messages
import title_art
import travel_art
import travel_packs

SECTOR = 2048
ENTRIES = 80

# Archive entry numbers.
RESIDENT, STARTUP, INTERFACE_TEX, SAMPLES, COMMON_SOUND = 2, 3, 4, 6, 7
BATTLE_SAMPLES, WEAPON_SAMPLES, MUSIC_BANK = 1, 5, 8
COMMON_TEX, IMAGE_A, IMAGE_B, COMMON_PACK = 9, 10, 11, 12
PLAYER_PACK_14, OVERLAY_PACK, FIRST_PAGE, TITLE = 22, 39, 45, 70
MAP_ORDER = 79
# The travel map: its images (three TIMs; 262 small ones, night and day), the
# file directory, the scene pack and the night and day model packs.
TRAVEL_IMAGES, NIGHT_IMAGES, DAY_IMAGES, TRAVEL_DIRECTORY = 72, 73, 74, 75
TRAVEL_SCENE, NIGHT_MODELS, DAY_MODELS = 76, 77, 78

# The sound directory: 251 offsets, so entries 0-249; 0-79 are the archive's.
SOUND_ENTRIES = 250
TRAVEL_SAMPLES = 204
TRAVEL_INSTRUMENT = 16     # the first instrument of the travel map's sample block
SCENE_SOUND = 2750


def u32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def pad_to(data, size):
    assert len(data) <= size, (len(data), size)
    return data + bytes(size - len(data))


def sectors(data):
    return (len(data) + SECTOR - 1) // SECTOR


def pixels(w, h, seed):
    return b''.join(struct.pack('<H', (seed * 97 + i * 31) & 0x7FFF) for i in range(w * h))


def tim(x, y, w, h, seed, clut=None):
    """A TIM: id 16, flags (mode 2, or mode 0 with a CLUT), blocks with 12-byte headers."""
    out = u32(16) + u32(0x8 if clut else 0x2)
    if clut:
        cx, cy = clut
        data = pixels(16, 1, seed + 1)
        out += u32(12 + len(data)) + struct.pack('<hhhh', cx, cy, 16, 1) + data
    data = pixels(w, h, seed)
    out += u32(12 + len(data)) + struct.pack('<hhhh', x, y, w, h) + data
    return out


def pack(tables, blobs):
    """A pack: u32 0, u32 directory offset, 12 directory words, tables, data.

    tables: {word: [entries]} where an entry is bytes of the table's entry size
    and may name a blob by index through a callable taking the blob offsets.
    """
    header = 8
    directory = header
    body = bytearray()
    offsets = []
    start = directory + 12 * 4
    # Data blobs first (after the tables), tables need their offsets.
    table_bytes = {w: sum(size for size, _ in t) for w, t in tables.items()}
    data_at = start + sum(table_bytes.values())
    data_at = (data_at + 7) & ~7
    cursor = data_at
    for blob in blobs:
        offsets.append(cursor)
        cursor += (len(blob) + 7) & ~7
    words = [0] * 12
    tables_out = bytearray()
    for w in sorted(tables):
        entries = tables[w]
        words[w] = (len(entries) << 22) | (start + len(tables_out))
        for size, make in entries:
            e = make(offsets)
            assert len(e) == size
            tables_out += e
    body += b''.join(u32(v) for v in words) + tables_out
    out = bytearray(u32(0) + u32(directory) + body)
    out += bytes(data_at - len(out))
    for blob in blobs:
        out += blob + bytes(((len(blob) + 7) & ~7) - len(blob))
    return bytes(out)


def effect_entry(notes=b'\x00'):
    """A one-stream effect entry: "ORVO", stream A at 0, no stream B, the stream."""
    return b'ORVO' + struct.pack('<HH', 0, 0xFFFF) + notes


# Sequence bytes: octave (0xA5 n), instrument (0xA1 n), loop start (0xC8),
# loop back for ever (0xC9 0), end (0xA0); a byte below 0x8F is a note,
# note number x 11 + length index (index 4: 12 steps, 0: 192 steps).
OCTAVE_6 = b'\xA5\x06'   # octave 6 plays an instrument's pitch values unshifted
SHORT_NOTE, LONG_NOTE, END = b'\x04', b'\x00', b'\xA0'


def audible_stream(instrument=0):
    """An effect stream: one short note of `instrument`, then the end."""
    return OCTAVE_6 + bytes([0xA1, instrument]) + SHORT_NOTE + END


def sound_pack(effects=(), music=(), banks=()):
    """A pack whose sound lists a loader reads: list 9 sound-bank records
    (flags, entry, slot), list 11 sound entries (id, bytes) and list 12 music
    records (id, bank entry, sequence bytes); directory of 13 words at 8."""
    directory = 8
    lists_at = directory + 13 * 4
    bank_bytes = b''.join(bytes([0, 0, 0, f]) + struct.pack('<HH', e, slot) for f, e, slot in banks)
    entry_at = lists_at + len(bank_bytes)
    music_at = entry_at + 12 * len(effects)
    data_at = music_at + 12 * len(music)
    data = bytearray()
    entry_records = bytearray()
    for ident, blob in effects:
        entry_records += struct.pack('<IIHH', len(blob), data_at + len(data), 0, ident)
        data += blob + bytes(-len(blob) % 4)
    music_records = bytearray()
    for ident, bank, seq in music:
        music_records += struct.pack('<IIHH', len(seq), data_at + len(data), bank, ident)
        data += seq + bytes(-len(seq) % 4)
    words = [0] * 13
    words[9] = (len(banks) << 22) | lists_at
    words[11] = (len(effects) << 22) | entry_at
    words[12] = (len(music) << 22) | music_at
    return (u32(0) + u32(directory) + b''.join(u32(w) for w in words) + bank_bytes +
            bytes(entry_records) + bytes(music_records) + bytes(data))


def common_sound_pack():
    """Entry 7: list 11 holds the common effects 1100-1111 (menu confirm,
    cancel, move and error first, the battle start pair 1105 and 1106); each
    plays one short note of resident instrument n mod 2 (entry 6). It must fit
    the 5120 bytes the game keeps of it."""
    data = sound_pack(effects=[(1100 + n, effect_entry(audible_stream(n % 2))) for n in range(12)])
    assert len(data) <= 5120
    return data


def keyed(key, blob_index, size):
    return (12, lambda offs: u32(size) + u32(offs[blob_index]) + u32(key))


def descriptor(blob_index, x, y, w, h):
    rect = (w & 0x3FF) | (x << 10) | (y << 21)
    return (20, lambda offs: u32(0) + u32((h & 0xFF) << 24 | offs[blob_index]) + u32(rect) + u32(0) + u32(0))


def texture_pack(x, y, seed, image_list=False, images=()):
    """A texture pack whose table 10 uploads a 16 x 16 block at (x, y), then
    `images` ((x, y, units, rows, data) each)."""
    blobs = [pixels(16, 16, seed)] + [data for _, _, _, _, data in images]
    tables = {10: [descriptor(0, x, y, 16, 16)] +
              [descriptor(k + 1, ix, iy, w, h) for k, (ix, iy, w, h, _) in enumerate(images)]}
    if image_list:
        item = u32(12 + 8 * 4 * 2) + struct.pack('<hhhh', x + 16, y, 8, 4) + pixels(8, 4, seed + 5)
        blobs.append(item + u32(0))
        tables[2] = [keyed(0xABADC06C, len(blobs) - 1, len(blobs[-1]))]
    return pack(tables, blobs)


# Entries of the resident pack's four text tables: menu texts, item and spell
# names, received-item names and spell descriptions, help and location texts.
# The help table reaches past entry 127 + the largest location code.
TEXT_TABLE_COUNTS = (120, 255, 255, 160)
GLYPH_DESCRIPTORS = 160


TEXT_TABLE_WORDS = ('Menu', 'Item', 'Info', 'Help')


def game_text(table, entry):
    """The game's own texts are not ours to ship: entry n of table t reads
    the table's word and n ("Item 67", "Help 5"; the item table's entries
    from the first spell read "Spell k"), then the end byte, so every text
    is distinct, short and legible in the menu font."""
    word = TEXT_TABLE_WORDS[table - 1]
    if table == 2 and entry + 1 >= FIRST_SPELL_ITEM:
        word, entry = 'Spell', entry + 1 - FIRST_SPELL_ITEM
    return room_messages.encode('%s %d' % (word, entry)) + b'\xff'


# Menu text 30 is the player's default name.
DEFAULT_NAME = bytes([0x14, 0x29, 0x24, 0xFF])  # "EZU" in the letter codes

# Menu texts the menus set in cells narrower than "Menu n": the yes/no
# options (5-6, and 108-109 of the card questions) share a 108-pixel row,
# the save slot's label (90) has 25 pixels before the slot number and its
# day label (11) 30 before the day.
SHORT_MENU_TEXTS = {5: 'Yes', 6: 'No', 108: 'Yes', 109: 'No', 90: 'Slot', 11: 'Day'}

# Menu texts 115-117: the name entry's letter pages. The game's own pages
# are not ours; each of ours holds the 26 capitals (letter codes 0x10 +
# n) from a different start, then the space (0x0F): page 117 starts at A.
LETTER_PAGES = tuple(bytes([0x10 + (n + start) % 26 for n in range(26)] + [0x0F])
                     for start in (13, 6, 0))

# The resident game tables are the user's disc data; ours follow one rule
# each, kept here. Base item ids 1-235 are items, 236-255 the twenty spells.
ITEM_RECORDS = 255
FIRST_SPELL_ITEM = 236
STARTING_WEAPON, STARTING_ARMOR = 68, 150
# The storage-access item: a usable item (kind 10) of use code 2, whose use
# from the bag offers the two storages.
STORAGE_ACCESS_ITEM = 90
# The three ammunition pools (kinds 19-21) on consecutive ids, the game
# finding them from the first: the crate items 26-28, which no rule of the
# mods names, so that 20 (Junk), 23 (Super Tool) and 25 stay plain items.
FIRST_POOL_ITEM = 26
# Kind by id: the starting weapon and a second gun 69 (kind 1), the armors
# 150 and 151 (9), the pools, the storage-access item (10), the tools and
# stat items below; every other item is plain (kind 14), spells 10.
ITEM_KINDS = {STARTING_WEAPON: 1, 69: 1, STARTING_ARMOR: 9, 151: 9, STORAGE_ACCESS_ITEM: 10}
ITEM_KINDS.update({FIRST_POOL_ITEM + k: 19 + k for k in range(3)})
# Mod slots by id: (capacity, slots in use, all empty); every other item has
# a capacity of 3 and none in use.
MOD_SLOTS = {STARTING_WEAPON: (4, 2)}
# The workshop's tools: kinds 12 and 13 used up by a move, 14 and 15 never.
TOOL_ITEMS = {120: 12, 121: 13, 122: 14, 123: 15}
ITEM_KINDS.update(TOOL_ITEMS)
# Stat items (kind 10): use code and amount; codes 4-6 raise bonus stat
# code & 3 of a weapon, 12-14 of an armor.
STAT_ITEMS = {124: (4, 10), 125: (5, 10), 126: (12, 10)}
ITEM_KINDS.update({n: 10 for n in STAT_ITEMS})


def item_record(n):
    """Base record n (icon, tail capacity, reserved, id, flags, kind, three
    base stats, ammo, reserve, use code and bonus stats, mod count, mods):
    field- and battle-selectable; plain items may be stolen; the guns have
    stats (30, 100, 15) and a full magazine of 15, the armors (20, 10, 30);
    spells of even number are usable outside battle (use code 1)."""
    kind = 10 if n >= FIRST_SPELL_ITEM else ITEM_KINDS.get(n, 14)
    plain = kind == 14 and n not in TOOL_ITEMS
    flags = 0x03 | (0x80 if plain else 0)
    stats, ammo, use, amount = (0, 0, 0), 0, 0, 0
    if kind == 1:
        stats, ammo = (30, 100, 15), 15
    elif kind == 9:
        stats = (20, 10, 30)
    elif n in STAT_ITEMS:
        use, amount = STAT_ITEMS[n]
    elif n == STORAGE_ACCESS_ITEM:
        use = 2
    elif kind == 10:
        use = 1 if (n - FIRST_SPELL_ITEM) % 2 == 0 else 0
    capacity, slots = MOD_SLOTS.get(n, (3, 0))
    rec = bytes([n % 200 + 1, capacity, 0, 0, n, flags, kind]) + bytes(stats)
    rec += struct.pack('<HH', ammo, amount) + bytes([use, 0]) + bytes(4)
    return rec + bytes([slots]) + bytes(11)


def growth_table(k):
    """Stat k's 128 thresholds: 10 i^2 + 5 k, ascending from 5 k."""
    return b''.join(struct.pack('<i', 10 * i * i + 5 * k) for i in range(128))


def level_row(n):
    """Level row n: max-HP base 45 + 8 n, offense and defense 20 + 2 n, gauge
    speed 25 + n / 4, bag capacity 10 + n / 10, energy max (80 + n).0,
    regeneration counter 7000 - 10 n, regeneration 6553 + 10 n, status and
    poison recovery 10 + n and 5 + n."""
    return struct.pack('<HHHBBiiiHH', 45 + 8 * n, 20 + 2 * n, 20 + 2 * n, 25 + n // 4,
                       10 + n // 10, (80 + n) << 16, 7000 - 10 * n, 6553 + 10 * n, 10 + n, 5 + n)


def exp_table():
    """Total experience of level index n: 25 n^2, for the 128 entries a search
    reads (level 2 takes 25 points, so one fight reaches it)."""
    return b''.join(u32(25 * n * n) for n in range(128))


def spell_unlock_table():
    """Spell k: energy cost 5 + 3 k; spell 0 comes with a new game (unlock id
    0, a level index no level-up steps to), spell 1 is learned at level index
    1, so the first won fight's level-up teaches it, and the others have
    unlock id 1000 + k, which no level reaches."""
    return b''.join(struct.pack('<HH', k if k < 2 else 1000 + k, 5 + 3 * k) for k in range(20))


def save_icon():
    """The card save's icon: a 16 x 16 4-bit TIM with a 16-colour palette
    (palette at byte 20, pixels at byte 64)."""
    return tim(0, 0, 4, 16, 7, clut=(0, 0))


# Location names, one per location code (code 15 is the clear-data name);
# room m has code m mod 5, so room 431 is in the North.
LOCATION_NAMES = ('NONE', 'NORTH', 'EAST', 'SOUTH', 'WEST') + ('FAR',) * 11


def full_width(text):
    """ASCII capitals as full-width Shift-JIS letters (0x82 0x60 is A)."""
    return b''.join(bytes([0x82, 0x60 + ord(c) - ord('A')]) for c in text)


def resident_pack():
    """Eleven sections after eleven offset words (word 0 unused)."""
    def text_tables():
        tables = []
        for t in range(1, 5):
            texts = [game_text(t, i) for i in range(TEXT_TABLE_COUNTS[t - 1])]
            if t == 1:
                for n, text in SHORT_MENU_TEXTS.items():
                    texts[n] = room_messages.encode(text) + b'\xff'
                texts[30] = DEFAULT_NAME
                for n, page in enumerate(LETTER_PAGES):
                    texts[115 + n] = page + b'\xff'
            head = struct.pack('<H', len(texts))
            at = 2 + 2 * len(texts)
            offs = b''
            body = b''
            for s in texts:
                offs += struct.pack('<H', at + len(body))
                body += s
            tables.append(head + offs + body)
        out = bytearray(20)
        pos = 20
        for t, table in enumerate(tables, 1):
            struct.pack_into('<I', out, 4 * t, pos)
            out += table
            pos += len(table)
            while len(out) % 2:
                out += b'\0'
                pos += 1
        return bytes(out)

    sections = [
        text_tables(),
        b''.join(interface_art.glyph_descriptor(n) for n in range(GLYPH_DESCRIPTORS)),
        b''.join(item_record(n) for n in range(1, ITEM_RECORDS + 1)),
        b''.join(growth_table(k) for k in range(7)),
        b''.join(level_row(n) for n in range(99)),
        exp_table(),
        save_icon(),
        spell_unlock_table(),
        bytes((m % 5) for m in range(451)),                  # location codes
        disc_fonts.menu_metrics(),
        b''.join(full_width(n) + b'\0' for n in LOCATION_NAMES),
    ]
    out = bytearray(4 * 12)
    for k, s in enumerate(sections, 1):
        struct.pack_into('<I', out, 4 * k, len(out))
        out += s
        while len(out) % 4:
            out += b'\0'
    return bytes(out)


def adpcm_block(shift_filter, flags, seed):
    """One 16-byte block of the sound chip's 4-bit ADPCM: shift/filter, flags, 14 bytes of nibbles."""
    return bytes([shift_filter, flags]) + bytes((seed * 13 + i * 37) & 0xFF for i in range(14))


def sample_block(destination=0x1030, first=0, count=2):
    """A resident sample block: the "ORVO" magic, the sound RAM destination, the
    sample byte count and the instrument range at 16, 20, 24 and 28 of a 64-byte
    header, then 64-byte instrument records (start, loop, eight envelope bytes,
    twelve u32 pitch values) and the ADPCM data, whose last block ends a loop."""
    data = adpcm_block(0x04, 0x04, 1) + adpcm_block(0x14, 0x00, 2) + adpcm_block(0x08, 0x03, 3)
    header = b'ORVO' + bytes(12) + u32(destination) + u32(len(data)) + u32(first) + u32(first + count) + bytes(32)
    records = b''
    for n in range(count):
        start = destination + 16 * n
        envelope = bytes([0x0F + n, 0x0A, 0x0F, 0x00, 0x08, 0x04, 0x00, 0x04])
        pitch = b''.join(u32(round(0x1000 * 2 ** (k / 12))) for k in range(12))
        records += u32(start) + u32(destination) + envelope + pitch
    return header + records + data


def square_wave():
    """Four ADPCM blocks of a square wave (+7 then -7 at shift 4), the first
    marking the loop start, the last ending the loop and repeating it."""
    flags = (0x04, 0x00, 0x00, 0x03)
    return b''.join(bytes([0x04, f]) + bytes([0x77] * 7 + [0x99] * 7) for f in flags)


def music_bank(count=1):
    """A music sample bank (archive entry 8): the 64-byte "ORVO" header with
    the data byte count at 20 and the instrument range 0..count at 24 and 28,
    `count` instrument records relative to the bank's own start (the loader
    places the bank and rebases them), then the square wave. Its records
    become instruments 32 onwards."""
    data = square_wave()
    header = b'ORVO' + bytes(16) + u32(len(data)) + u32(0) + u32(count) + bytes(32)
    envelope = bytes([0x00, 0x00, 0x0F, 0x7F, 0x00, 0x00, 0x00, 0x00])
    pitch = b''.join(u32(round(0x1000 * 2 ** (k / 12))) for k in range(12))
    return header + (u32(0) + u32(0) + envelope + pitch) * count + data


def music_sequence(ident, instrument=32):
    """A music block: "ORVO", the id at 4, the reverb word at 8, then the
    track mask, priority and fixed masks, one u16 stream offset per track
    (relative to the byte after it) and the streams. Track 0 loops a long note
    of `instrument` (the first record of the music bank) for ever."""
    stream = OCTAVE_6 + bytes([0xA1, instrument, 0xC8]) + LONG_NOTE + b'\xC9\x00'
    header = b'ORVO' + struct.pack('<HHH', ident, 0, 0) + bytes(6)
    return header + u32(1) + u32(0) + u32(0) + u32(0) + struct.pack('<H', 0) + stream


def travel_images():
    """Entry 72: the label page at (960, 0), the model and ground page beside
    it and a clear strip below that, with the label palettes at (960,
    143-145) (tools/travel_art.py)."""
    return travel_packs.offset_table([
        tim4(960, 0, travel_art.label_page(), (960, 143), travel_art.LABEL_CLUT),
        tim4(896, 0, travel_art.model_page(), (960, 144), travel_art.CHOSEN_CLUT),
        tim4(896, 128, [[0] * 256 for _ in range(16)], (960, 145), travel_art.BOX_CLUT),
    ])


def small_images(night):
    """Entries 73 and 74: 262 images of 4 x 3 in a strip below the two frames."""
    seed = 300 if night else 700
    return travel_packs.offset_table([tim(320 + 4 * (i % 32), 480 + 3 * (i // 32), 4, 3, seed + i)
                                      for i in range(262)])


def travel_text(lower):
    """Text set A (capitals) or B: pages 1-10 name the destinations, 11-14
    are the intro flight's."""
    pages = {p: 'PLACE %d' % p for p in range(1, 11)}
    pages.update({p: 'FLIGHT %d' % (p - 10) for p in range(11, 15)})
    return room_messages.message_block({p: t.lower() if lower else t for p, t in pages.items()})


def travel_scene():
    """Entry 76: text sets A and B, the 80 paths and a sound table whose
    entry 2750 plays the travel samples."""
    sounds = sound_pack(effects=[(SCENE_SOUND, effect_entry(audible_stream(TRAVEL_INSTRUMENT)))])
    return travel_packs.scene_pack(travel_text(False), travel_text(True), sounds)


def sound_extras():
    """Sound entries past the archive, by number."""
    return {TRAVEL_SAMPLES: sample_block(destination=0x4000, first=TRAVEL_INSTRUMENT)}


def sound_directory(table):
    """The sound directory's u32 base and 251 u16 offsets from the archive's
    start: entries 0-79 are the archive's, the extras follow its end in entry
    order (as entries() appends them) and every other entry is empty."""
    extras = sound_extras()
    offsets = list(table)
    at = table[-1]
    for k in range(ENTRIES, SOUND_ENTRIES):
        at += sectors(extras.get(k, b''))
        offsets.append(at)
    return struct.pack('<I', 0) + b''.join(struct.pack('<H', v) for v in offsets)


# The title's pictures: (width, height, x, y, fire frame) of images 0-7.
# Image 1 fires image 2 half-way through its slide; image 5 settles at its
# rest (fire frame 0); image 6 has the size its roll-in assumes.
TITLE_IMAGES = [(320, 204, 0, 20, 0), (192, 64, 64, 40, -8), (96, 16, 112, 150, 0),
                (96, 16, 112, 160, 0), (96, 16, 112, 180, 0), (96, 16, 112, 180, 0),
                (84, 24, 116, 140, 0), (16, 16, 92, 160, 0)]
TITLE_IMAGE_BASE, TITLE_IMAGE_DIRECTORY, TITLE_PLACEMENTS = 16996, 17000, 269676


def rgb_tim(picture):
    """A 24-bit TIM without a palette of rows of (R, G, B): width in 16-bit
    units, 3 bytes a pixel."""
    data = title_art.rgb_bytes(picture)
    w, h = len(picture[0]), len(picture)
    return (u32(16) + u32(0x3) + u32(12 + len(data)) +
            struct.pack('<hhhh', 0, 0, w * 3 // 2, h) + data)


# The logo's palette: clear, the words' white, the frame's red.
LOGO_CLUT = [0, 0x7FFF, interface_art.rgb15(200, 60, 60)] + [0] * 13


def tim4(x, y, rows, clut_at, clut):
    """A 4-bit TIM of texel rows at (x, y) with its 16 colours at clut_at."""
    colours = disc_fonts.clut_bytes(clut)
    texels = disc_fonts.pack_4bit(rows)
    return (u32(16) + u32(0x8) + u32(12 + len(colours)) +
            struct.pack('<hhhh', *clut_at, 16, 1) + colours + u32(12 + len(texels)) +
            struct.pack('<hhhh', x, y, len(rows[0]) // 4, len(rows)) + texels)


def title_data_block():
    """Archive entry 70: the image directory at 16996 (base, then nine
    offsets), the TIMs from base, the placements at 269676; image 8 is the
    4-bit 256 x 64 logo on texture page 24 with its palette at (0, 480)."""
    pictures = title_art.images()
    assert [(len(p[0]), len(p)) for p in pictures] == [(w, h) for w, h, _, _, _ in TITLE_IMAGES]
    images = [rgb_tim(p) for p in pictures]
    images.append(tim4(512, 256, title_art.logo_texels(), (0, 480), LOGO_CLUT))
    base = TITLE_IMAGE_BASE + 4 + 4 * 9
    after = TITLE_PLACEMENTS + 12 * 8
    block = bytearray(TITLE_IMAGE_BASE + 4 + 4 * 9)
    block[TITLE_IMAGE_BASE:TITLE_IMAGE_BASE + 4] = u32(base)
    placed = False
    for k, blob in enumerate(images):
        # What does not fit before the placement table goes after it.
        if not placed and len(block) + len(blob) > TITLE_PLACEMENTS:
            block = bytearray(pad_to(bytes(block), after))
            placed = True
        at = TITLE_IMAGE_DIRECTORY + 4 * k
        block[at:at + 4] = u32(len(block) - base)
        block += blob + bytes(-len(blob) % 4)
    if not placed:
        block = bytearray(pad_to(bytes(block), after))
    block[TITLE_PLACEMENTS:after] = b''.join(
        struct.pack('<iii', x, y, fire) for _, _, x, y, fire in TITLE_IMAGES)
    return bytes(block)


RING_POINTS = 32


def range_ring_model():
    """The battle's range ring: a line model of 32 points on a circle of
    radius 16384 in the ground plane (the line drawer scales by a quarter of
    the range over 4096, so it spans the weapon's range), each face
    (i, i + 1, i) flat, so it draws one edge."""
    faces_at = 28 + 8 * RING_POINTS
    attributes_at = faces_at + 4 * RING_POINTS
    head = bytearray(28)
    head[1] = RING_POINTS
    head[6:8] = struct.pack('<H', attributes_at // 4)
    head[10] = RING_POINTS
    points = b''.join(struct.pack('<hhhBB', round(16384 * math.cos(2 * math.pi * i / RING_POINTS)),
                                  0, round(16384 * math.sin(2 * math.pi * i / RING_POINTS)), 0, 0)
                      for i in range(RING_POINTS))
    faces = b''.join(bytes([i, (i + 1) % RING_POINTS, i, 0]) for i in range(RING_POINTS))
    return bytes(head) + points + faces + bytes(4)


# The six shared effect models the effect programs draw, by key.
EFFECT_MODEL_KEYS = (0x6DEAE684, 0x8AB5B684, 0x5AB32504, 0x5AB32104, 0x83ACD504, 0x57E8EB04)


def effect_model(radius, height, segments=8):
    """A shared effect model: an open band of `segments` Gouraud textured
    quads around the y axis, `radius` out, from y 0 up to y -`height`, each
    vertex with its own colour word. Offsets are from the model's first
    byte: 16-byte header, the quads, the vertices, the colour words."""
    faces_at = 16
    vertices_at = faces_at + 16 * segments
    colours_at = vertices_at + 8 * 2 * segments
    head = struct.pack('<HHHHHHhh', 0, 0, 0, segments, colours_at, 2 * segments, 0, 0)
    faces = b''
    for i in range(segments):
        j = (i + 1) % segments
        top_i, top_j = vertices_at + 8 * i, vertices_at + 8 * j
        bottom_i, bottom_j = top_i + 8 * segments, top_j + 8 * segments
        u0, u1 = (32 * i) & 255, (32 * i + 31) & 255
        faces += struct.pack('<4H', top_i, top_j, bottom_i, bottom_j)
        faces += bytes([u0, 0, u1, 0, u0, 63, u1, 63])
    vertices = b''
    for row, y in enumerate((-height, 0)):
        for i in range(segments):
            a = 2 * math.pi * i / segments
            colour = colours_at + 4 * (row * segments + i)
            vertices += struct.pack('<hhhH', round(radius * math.cos(a)), y,
                                    round(radius * math.sin(a)), colour)
    colours = b''.join(bytes([128, 128, 128, 0]) for _ in range(2 * segments))
    return head + faces + vertices + colours


def entries(short=None, extra=None):
    """The sector table and the archive's bytes, the sound extras after its
    80 entries. extra: {entry: bytes} that a fixture puts in place of the
    defaults."""
    e = {}
    e[RESIDENT] = resident_pack()
    # The start-up block's two tables are the 64 x 256 effect images; the
    # third is the battle's range ring, then the six shared effect models.
    image = 64 * 256 * 2
    ring = range_ring_model()
    models = [effect_model(256 + 64 * i, 1024) for i in range(len(EFFECT_MODEL_KEYS))]
    startup = pack({2: [keyed(0x57D40D84, 0, image), keyed(0x57D41D84, 1, image),
                        keyed(0x57D42D84, 2, len(ring))] +
                       [keyed(key, 3 + i, len(m)) for i, (key, m) in
                        enumerate(zip(EFFECT_MODEL_KEYS, models))]},
                   [pixels(64, 256, 3), pixels(64, 256, 4), ring] + models)
    e[STARTUP] = pad_to(startup, 34 * SECTOR)
    # The interface pack also brings the sprite page and the battle HUD's page.
    e[INTERFACE_TEX] = texture_pack(640, 0, 4, images=[
        (interface_art.PAGE_X, interface_art.PAGE_Y, interface_art.UNITS, interface_art.ROWS,
         interface_art.sprite_page()),
        (interface_art.HUD_X, interface_art.HUD_Y, interface_art.HUD_UNITS, interface_art.HUD_ROWS,
         interface_art.hud_page())])
    e[SAMPLES] = sample_block()
    # The battle sound data: entry 1 always, the weapon's block by its number.
    e[BATTLE_SAMPLES] = sample_block(destination=0x2000, first=8)
    e[WEAPON_SAMPLES] = sample_block(destination=0x3000, first=12)
    e[MUSIC_BANK] = music_bank()
    e[COMMON_SOUND] = pad_to(common_sound_pack(), 3 * SECTOR)
    # The common textures bring the dialogue font's button icons and choice cursor.
    e[COMMON_TEX] = texture_pack(640, 64, 9, image_list=True, images=dialogue_font.icons_images())
    e[IMAGE_A] = dialogue_font.font_tim()
    e[IMAGE_B] = room_backdrop.shadow_tim()
    e[COMMON_PACK] = pad_to(pack({2: [keyed(0xC4B5BA04, 0, 16), keyed(0xCAAD0704, 1, 16), keyed(0x5EAF6804, 2, 16)]},
                                 [bytes(16), bytes(16), bytes(16)]), 3 * SECTOR)
    e[PLAYER_PACK_14] = bytes(29 * SECTOR)      # larger than the 57344-byte player texture buffer
    e[OVERLAY_PACK] = texture_pack(768, 0, 39)
    e[FIRST_PAGE] = tim(768, 256, 32, 32, 45)
    e[TITLE] = title_data_block()
    e[MAP_ORDER] = room_floors.map_order_entry()
    e[TRAVEL_IMAGES] = travel_images()
    e[NIGHT_IMAGES] = small_images(True)
    e[DAY_IMAGES] = small_images(False)
    e[TRAVEL_DIRECTORY] = bytes(SECTOR)
    e[TRAVEL_SCENE] = travel_scene()
    e[NIGHT_MODELS] = travel_packs.model_pack(night=True)
    e[DAY_MODELS] = travel_packs.model_pack()
    e.update(extra or {})
    counts = [max(1, sectors(e.get(k, b''))) for k in range(ENTRIES)]
    if short is not None:
        counts[short] = 1 if short != STARTUP else 20
    table = [0]
    for n in counts:
        table.append(table[-1] + n)
    data = bytearray()
    for k in range(ENTRIES):
        data += pad_to(e.get(k, bytes([k]) * SECTOR)[:counts[k] * SECTOR], counts[k] * SECTOR)
    for k, blob in sorted(sound_extras().items()):
        data += pad_to(blob, sectors(blob) * SECTOR)
    return table, bytes(data)


def main():
    out = sys.argv[1]
    short = int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[2] == '--short' else None
    table, data = entries(short)
    with open(out, 'wb') as f:
        f.write(data)
    print(' '.join(str(v) for v in table))
    return 0


if __name__ == '__main__':
    sys.exit(main())
