#!/usr/bin/env python3
"""Rooms for synthetic discs: a small field-script assembler and a builder
of the three parts of a room.

Written from the file layouts alone:
- A script instruction is word 0 (opcode in bits 0-12, operand count in
  bits 13-16, the modes of operands 1-5 in bits 17-31, three bits each),
  word 1 (the modes of operands 6-15) and one word per operand. Jump and
  entry targets count 2-byte units from the start of the actor type's script.
- A script block is the spawn-list offset, the script count n, n script
  offsets, the scripts and the spawn list (a count byte, then type and
  subtype bytes per actor).
- A pack is u32 0, the u32 offset of a directory of words (entry count in
  the top 10 bits, table offset in the low 22), the tables and their data.
  Parts 1 and 2 of a room are texture packs (directory word 10: 20-byte
  texture descriptors); part 3 is the room pack (words 0, 1, 3-9, 11, 12).
- A model is a 28-byte header, groups, vertices, vertex colours, primitive
  descriptors, bounds, group spheres, a shadow record, a hierarchy program
  and UV data; an animation clip is a 12-byte header and 16-bit channels.

Used by disc_build.py (--boot, --fixture NAME).
"""
import struct

SECTOR = 2048

# Operand modes.
IMM, LOCAL, VAR, SCRATCH, FLAGS = 0, 1, 2, 3, 4

# The opcodes the fixtures use, by what they do.
OP = {
    'jump': 0, 'die': 1, 'wait': 2, 'jump_if_zero': 5, 'spawn': 8, 'eval': 9,
    'assign': 10, 'query': 14, 'entry': 20, 'event': 28, 'branch_if_differ': 29,
    'event_code': 31, 'end_thread': 32, 'stop_frame': 47, 'wait_stop_frame': 48,
}
ADD = 0          # operator of 'eval'
EVENT_ENTRY = 2  # 'entry': the actor's event script


def u32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def pad4(data):
    return data + bytes(-len(data) % 4)


class Label:
    def __init__(self, name):
        self.name = name


class Script:
    """One actor type's script: instructions and labels."""

    def __init__(self):
        self.items = []

    def label(self, name):
        self.items.append(Label(name))
        return self

    def op(self, opcode, *operands):
        """operands: int (immediate), (mode, value), or a label name as 'name'."""
        if isinstance(opcode, str):
            opcode = OP[opcode]
        self.items.append((opcode, operands))
        return self

    def assemble(self):
        labels, at = {}, 0
        for item in self.items:
            if isinstance(item, Label):
                assert item.name not in labels, 'label %s placed twice' % item.name
                labels[item.name] = at
            else:
                at += 8 + 4 * len(item[1])
        out = bytearray()
        for item in self.items:
            if isinstance(item, Label):
                continue
            opcode, operands = item
            assert len(operands) <= 15
            w0, w1, words = opcode | (len(operands) << 13), 0, []
            for k, operand in enumerate(operands):
                if isinstance(operand, str):
                    mode, value = IMM, labels[operand] // 2
                elif isinstance(operand, tuple):
                    mode, value = operand
                else:
                    mode, value = IMM, operand
                if k < 5:
                    w0 |= mode << (17 + 3 * k)
                else:
                    w1 |= mode << (3 * (k - 5))
                words.append(value)
            out += u32(w0) + u32(w1) + b''.join(u32(v) for v in words)
        return bytes(out)


def script_block(scripts, spawn):
    """scripts: one Script (or None) per actor type; spawn: [(type, sub)]."""
    n = len(scripts)
    bodies = [s.assemble() if s else b'' for s in scripts]
    at = 8 + 4 * n
    offsets = []
    for body in bodies:
        offsets.append(at)
        at += len(body)
    spawn_at = at
    out = u32(spawn_at) + u32(n) + b''.join(u32(o) for o in offsets) + b''.join(bodies)
    out += bytes([len(spawn)]) + b''.join(bytes([t, s]) for t, s in spawn)
    return pad4(out)


def pack(words, count, blobs_by_word):
    """A pack with `count` directory words.

    words: {word: value} for words that are not tables (word 0 of a room pack).
    blobs_by_word: {word: (entry_size, [entry_fn])} where entry_fn(place) gives
    the entry bytes; place(blob) returns the pack offset of a data blob.
    """
    data = []

    def place(blob):
        data.append(blob)
        return len(data) - 1

    built = {}
    for w, (size, entries) in blobs_by_word.items():
        built[w] = (size, [fn(place) for fn in entries])
    directory = 8
    tables_at = directory + 4 * count
    table_bytes = sum(size * len(entries) for size, entries in built.values())
    data_at = (tables_at + table_bytes + 7) & ~7
    offsets, cursor = [], data_at
    for blob in data:
        offsets.append(cursor)
        cursor += (len(blob) + 7) & ~7
    dir_words = [0] * count
    for w, v in words.items():
        dir_words[w] = v
    tables, at = bytearray(), tables_at
    for w in sorted(built):
        size, entries = built[w]
        dir_words[w] = (len(entries) << 22) | at
        for e in entries:
            e = e(offsets) if callable(e) else e
            assert len(e) == size, (w, len(e), size)
            tables += e
            at += size
    out = bytearray(u32(0) + u32(directory) + b''.join(u32(v) for v in dir_words) + tables)
    out += bytes(data_at - len(out))
    for blob in data:
        out += blob + bytes(((len(blob) + 7) & ~7) - len(blob))
    return bytes(out)


def fixed(data):
    """A directory entry of fixed bytes."""
    return lambda place: data


def with_blob(blob, make):
    """A directory entry naming a data blob: make(offset of the blob) gives its bytes."""
    def entry(place):
        i = place(blob)
        return lambda offs: make(offs[i])
    return entry


def pointer_entry(blob, index=0, size=None, key=0, flags=0):
    """A 12-byte entry: size word, pointer word (index in the top byte), key."""
    length = len(blob) if size is None else size
    return with_blob(blob, lambda at: u32(length | (flags << 24)) + u32(at | (index << 24)) + u32(key))


def texture_pack(x, y, seed):
    texels = b''.join(struct.pack('<H', (seed * 131 + i * 7) & 0x7FFF) for i in range(16 * 8))

    rect = 16 | (x << 10) | (y << 21)
    descriptor = with_blob(texels, lambda at: u32(0) + u32((8 << 24) | at) + u32(rect) + u32(0) + u32(0))
    return pack({}, 12, {10: (20, [descriptor])})


def cube_model(size=64):
    """A cube of 8 vertices and 6 Gouraud quads in one projected group,
    `size` units from its centre to each face."""
    vertices = [(x, y, z) for x in (-size, size) for y in (-size, size) for z in (-size, size)]
    faces = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
    program = bytes([0])
    header = bytearray(28)
    header[2] = 1                                   # groups
    header[3] = 0                                   # attachment records
    struct.pack_into('<H', header, 6, len(vertices))
    struct.pack_into('<HHHH', header, 8, 0, 0, len(faces), 0)
    struct.pack_into('<hH', header, 16, -size, 0)   # top point y, top bone
    struct.pack_into('<H', header, 24, len(program))
    out = bytes(header)
    out += struct.pack('<HHBBBBi', 0, len(vertices), 1, 0, 0, 0, 0)
    out += b''.join(struct.pack('<hhhh', x, y, z, 0) for x, y, z in vertices)
    out += b''.join(bytes([128, 128, 128, 0]) for _ in vertices)
    out += b''.join(struct.pack('<BBBBHHHH', 0, 0, 0, 20, *f) for f in faces)
    out += struct.pack('<hhhhII', 0, 0, 0, 2 * size, 0, 0)          # bounds: radius at 6
    out += struct.pack('<hhhhIhh', 0, 0, 0, 2 * size, 0, 0, -1)     # sphere: no attachment
    out += struct.pack('<hhhh', 0, size, 0, size)                   # shadow record
    out += pad4(program)
    return out


def textured_model():
    """Two projected groups (the second 64 along the first's z axis, placed
    by a push/pop program) with one textured quad and one textured triangle
    each, authored for texture page 8 and CLUT row 450, and an attachment
    record for the second group."""
    size = 32
    quad = [(-size, -size, 0), (size, -size, 0), (-size, size, 0), (size, size, 0)]
    vertices = quad + [(x, y, z + 16) for x, y, z in quad]
    program = bytes([0, 0xFF, 1, 0xFE])
    header = bytearray(28)
    header[2] = 2
    header[3] = 1
    struct.pack_into('<H', header, 6, len(vertices))
    struct.pack_into('<HHHH', header, 8, 2, 2, 0, 0)
    struct.pack_into('<hH', header, 16, -size, 1)
    struct.pack_into('<H', header, 24, len(program))
    out = bytes(header)
    out += struct.pack('<HHBBBBi', 0, 4, 1, 0, 0, 0, 0)
    out += struct.pack('<HHBBBBi', 4, 4, 1, 0, 0, 0, 64)
    out += b''.join(struct.pack('<hhhh', x, y, z, n) for n, (x, y, z) in enumerate(vertices))
    out += b''.join(bytes([128, 128, 128, 1]) for _ in vertices)
    faces = [(0, 1, 3, 2), (4, 5, 7, 6), (0, 1, 2, 0), (4, 5, 6, 0)]
    out += b''.join(struct.pack('<BBBBHHHH', 0, 0, 0, 11 if i == 1 else 0, *f)
                    for i, f in enumerate(faces))
    out += struct.pack('<hhhhII', 0, 0, 0, 2 * size, 0, 0)
    out += struct.pack('<hhhhIhh', 0, 0, 0, size, 0, 0, -1)
    out += struct.pack('<hhhhIhh', 0, 0, 8, size, 0, 0, 0)
    out += struct.pack('<hhhh', 0, size, 0, size)
    out += pad4(program)
    clut, page = (450 << 6), 8
    for _ in range(2):      # quads: u0 v0 CLUT, u1 v1 page, u2 v2, u3 v3
        out += struct.pack('<BBHBBHBBHBBH', 0, 0, clut, 63, 0, page, 0, 63, 0, 63, 63, 0)
    for _ in range(2):      # triangles: u0 v0 CLUT, u1 v1 page, u2 v2
        out += struct.pack('<BBHBBHBBH', 0, 0, clut, 63, 0, page, 0, 63, 0)
    return out


def clip(frames, clip_point=(1, 2, 3), clip_value=40):
    """A 16-bit clip of one bone: constant channels, `frames` frames."""
    out = bytes([2, 0, frames, 0]) + struct.pack('<hhhh', *clip_point, clip_value)
    for value in (0, 0, 0, 0, 0, 0):     # translation x, y, z; rotation x, y, z
        out += struct.pack('<Hh', 1, value)
    return out


def geometry(entries=0, bad_array=False):
    """Native background geometry with one camera record (52-byte item)."""
    header = 60
    entry_at = header
    item_at = entry_at + 56 * entries
    length = item_at + 52
    out = bytearray(length)
    struct.pack_into('<IHH', out, 0, length, 0, entries)
    struct.pack_into('<H', out, 10, 1)
    struct.pack_into('<III', out, 16, entry_at, entry_at, 0)
    struct.pack_into('<I', out, 28, item_at)
    for e in range(entries):
        at = entry_at + 56 * e
        struct.pack_into('<H', out, at + 38, 1)
        # The arrays: the camera item itself serves; past the block when bad.
        first = (length + 64) if bad_array else item_at
        struct.pack_into('<ii', out, at + 40, first - at, item_at - at)
    return bytes(out)


# --- Field backgrounds: entries of 16x16 sprites under camera records ---

class BgSprite:
    """One 16x16 sprite: screen position in the entry, depth offset, and its
    texels: (u, v) in an 8-bit page at (page_x, page_y) with a CLUT at
    (clut_x, clut_y)."""

    def __init__(self, x, y, depth, u, v, page=(640, 256), clut=(0, 500), semi=False):
        self.x, self.y, self.depth, self.u, self.v = x, y, depth, u, v
        self.page, self.clut, self.semi = page, clut, semi

    def position_word(self):
        return (self.x << 22) | ((self.y & 0x3FF) << 12) | (self.depth & 0xFFF)

    def texture_words(self):
        (px, py), (cx, cy) = self.page, self.clut
        w0 = (cy & 0x1FF) | ((cx & 0x3F0) << 5) | ((py & 0x100) << 7) | ((px & 0x3C0) << 10)
        w0 |= (self.v & 0xFF) << 24
        return w0, (self.u & 0xFF) | ((1 << 28) if self.semi else 0)


class BgEntry:
    """An entry (layer) of one camera. Scrolled entries wrap at `wrap` and move
    by `rates` (8.8 pixels a frame); parallax entries follow the scroll by
    `rates` as factors."""

    def __init__(self, camera, sprites, x=0, y=0, visible=True, depth=0, scrolled=False,
                 parallax=False, wrap=(0, 0), rates=(0, 0)):
        self.camera, self.sprites, self.x, self.y = camera, sprites, x, y
        self.visible, self.depth = visible, depth
        self.scrolled, self.parallax, self.wrap, self.rates = scrolled, parallax, wrap, rates


class BgGroup:
    """An animation group: frames [(entry index, hold ticks)], a hold with bit
    7 set marking the stop frame; flags 0x02 running, 0x04 play to the stop
    frame, 0x10 keep playing, 0x20 loop."""

    def __init__(self, camera, frames, flags=0):
        self.camera, self.frames, self.flags = camera, frames, flags


IDENTITY = ((4096, 0, 0), (0, 4096, 0), (0, 0, 4096))


def bg_camera(bounds=(160, 160, 112, 112), width=320, height=224, projection=256,
              rotation=IDENTITY, translation=(0, 0, 0)):
    """A 52-byte camera record: its rotation rows (4096 = 1) and translation,
    scroll bounds pinned by default."""
    out = struct.pack('<H9h3i', projection, *(v for row in rotation for v in row), *translation)
    out += bytes(8) + struct.pack('<hh4h', width, height, *bounds)
    assert len(out) == 52
    return out


def background_geometry(entries, cameras, groups=()):
    """Native background geometry as a room stores it: 56-byte entries, the
    camera records, 16-byte animation groups, then the groups' frame lists
    and each entry's position and texture words."""
    header = 60
    entry_at = header
    item_at = entry_at + 56 * len(entries)
    group_at = item_at + 52 * len(cameras)
    at = group_at + 16 * len(groups)
    frame_lists = []
    for g in groups:
        frame_lists.append(at)
        at += (2 * max(1, len(g.frames)) + 3) & ~3
    arrays = []
    for e in entries:
        arrays.append(at)
        at += 12 * len(e.sprites)
    out = bytearray(at)
    struct.pack_into('<IHH', out, 0, at, len(groups), len(entries))
    struct.pack_into('<H', out, 10, len(cameras))
    struct.pack_into('<III', out, 16, group_at, entry_at, 0)
    struct.pack_into('<I', out, 28, item_at)
    for k, g in enumerate(groups):
        record = group_at + 16 * k
        struct.pack_into('<IIhhi', out, record, (g.flags & 0xFF) | (len(g.frames) << 8), g.camera,
                         256, 0, frame_lists[k] - record)
        for i, (entry, hold) in enumerate(g.frames):
            out[frame_lists[k] + 2 * i:frame_lists[k] + 2 * i + 2] = bytes([entry, hold & 0xFF])
    for n, e in enumerate(entries):
        slot = entry_at + 56 * n
        kind = (0x02 if e.visible else 0) | (0x04 if e.scrolled else 0) | (0x08 if e.parallax else 0)
        flags = kind | ((e.depth & 0xFFF) << 8) | ((e.depth & 0xFFF) << 20)
        struct.pack_into('<IHH', out, slot, flags, *e.wrap)
        struct.pack_into('<hhhh', out, slot + 8, e.x, e.y, e.x, e.y)
        struct.pack_into('<hh', out, slot + 28, *e.rates)
        out[slot + 36] = e.camera
        struct.pack_into('<H', out, slot + 38, len(e.sprites))
        pos, tex = arrays[n], arrays[n] + 4 * len(e.sprites)
        struct.pack_into('<ii', out, slot + 40, pos - slot, tex - slot)
        for i, sp in enumerate(e.sprites):
            struct.pack_into('<I', out, pos + 4 * i, sp.position_word())
            struct.pack_into('<II', out, tex + 8 * i, *sp.texture_words())
    for c, record in enumerate(cameras):
        out[item_at + 52 * c:item_at + 52 * (c + 1)] = record
    return bytes(out)


def background_key(entries):
    """The HD scene key: FNV-1a 64 over each entry's camera byte, sprite count,
    base position and, with sprites, its position and texture words."""
    h = 0xCBF29CE484222325
    for e in entries:
        data = bytes([e.camera]) + struct.pack('<Hhh', len(e.sprites), e.x, e.y)
        if e.sprites:
            data += b''.join(u32(sp.position_word()) for sp in e.sprites)
            data += b''.join(u32(w) for sp in e.sprites for w in sp.texture_words())
        for b in data:
            h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def vqw(records, magic=b'VQW2', count=None):
    """An HD backdrop geometry file: records are dicts with camera, atlas,
    left, right, top, bottom, front (VQW2 only), tiles [(x, y)] and depths."""
    out = magic + u32(len(records) if count is None else count)
    for r in records:
        out += u32(r['camera']) + u32(len(r['tiles'])) + struct.pack('<Q', r['atlas'])
        out += struct.pack('<iiii', r['left'], r['right'], r['top'], r['bottom'])
        if magic == b'VQW2':
            out += u32(r.get('front', 0))
        out += b''.join(struct.pack('<hh', x, y) for x, y in r['tiles'])
        if r.get('front', 0) == 1:
            out += b''.join(struct.pack('<H', d) for d in r['depths'])
    return out


def image_pack(images):
    """A texture pack of 16-bit images: [(x, y, width, height, pixel bytes)]."""
    def descriptor(x, y, w, h, pixels):
        rect = w | (x << 10) | (y << 21)
        return with_blob(pixels, lambda at: u32(0) + u32(((h & 0xFF) << 24) | at) + u32(rect) + u32(0) + u32(0))
    return pack({}, 12, {10: (20, [descriptor(*image) for image in images])})


def room_parts(scripts=None, spawn=(), models=(), clips=(), modules=(), task=None,
               geometry_block=None, room_type=2, bank=11, seed=1, sound_banks=(),
               step_sounds=(), sound_set=None, images=(), collision=None, messages=(),
               sound_entries=(), music=(), attributes=None, model_textures=None):
    """The three parts of a room.

    models: [(type, model bytes)]; clips: [(type, action, clip bytes)];
    modules: [(slot, console address)]; task: raw task block bytes (else the
    script block of `scripts` and `spawn`); sound_banks: [(flags, key, kind)];
    step_sounds: [(slot, value)]; sound_set: (a, b); images: the room's
    background textures for part 2 (see image_pack); collision: the room's
    collision block (room_floors.py; default one without regions); messages:
    the message block and its alternate (room_messages.py; default one empty
    block); sound_entries: [(id, entry bytes)] for list 11 instead of
    step_sounds; music: [(id, bank entry, sequence bytes)] for list 12 instead
    of sound_set; attributes: {type: model-list key} for types whose key
    places their texture (room_models.attribute_word; default type << 24);
    model_textures: part 1 instead of the default texture pack.
    """
    attributes = attributes or {}
    part1 = model_textures if model_textures is not None else texture_pack(896, 0, seed)
    part2 = image_pack(images) if images else texture_pack(896, 8, seed + 1)
    block = task if task is not None else script_block(scripts or [], list(spawn))
    tables = {
        1: (12, [fixed(bytes(7) + bytes([slot]) + u32(addr)) for slot, addr in modules]),
        3: (12, [pointer_entry(m, index=t, key=attributes.get(t, t << 24)) for t, m in models]),
        4: (12, [pointer_entry(c, index=a, key=(t << 24)) for t, a, c in clips]),
        5: (12, [pointer_entry(block)]),
        6: (12, [pointer_entry(collision if collision is not None else bytes(40))]),
        7: (12, [pointer_entry(geometry_block if geometry_block is not None else geometry())]),
        8: (8, [with_blob(m, lambda at, i=i, n=len(m): u32(n) + u32(at | (i << 24)))
                for i, m in enumerate(messages or [b'\xff' * 4])]),
        9: (8, [fixed(bytes([0, 0, 0, flags]) + struct.pack('<Hh', key, kind))
                for flags, key, kind in sound_banks]),
        11: (12, [fixed(bytes([0, 0, 0, 0x20, 0, 0, 0, slot]) + struct.pack('<hh', 0, value))
                  for slot, value in step_sounds]),
        12: (12, [with_blob(bytes(16), lambda at: bytes([0, 0, 0, 0x10]) + u32(at) +
                            bytes([sound_set[1], 0, sound_set[0], 0]))] if sound_set else []),
    }
    if sound_entries:
        tables[11] = (12, [with_blob(e, lambda at, i=i, n=len(e): u32(n) + u32(at) + struct.pack('<HH', 0, i))
                           for i, e in sound_entries])
    if music:
        tables[12] = (12, [with_blob(q, lambda at, i=i, b=b, n=len(q): u32(n) + u32(at) + struct.pack('<HH', b, i))
                           for i, b, q in music])
    tables = {w: t for w, t in tables.items() if t[1]}
    part3 = pack({0: (bank << 8) | (room_type << 24)}, 13, tables)
    return [part1, part2, part3]


def sectors(data):
    return max(1, (len(data) + SECTOR - 1) // SECTOR)


def padded(data):
    return data + bytes(sectors(data) * SECTOR - len(data))


def empty_room():
    """The minimal valid room: no spawn entries, one camera record."""
    return room_parts(scripts=[], spawn=())


# --- Fixtures: the rooms a fixture names, and what it promises ---

def fixture_scripts():
    t1 = (Script()
          .op('event', 2, 0, 7)
          .label('loop')
          .op('eval', ADD, (VAR, 100), (VAR, 100), 1)
          .op('wait', 1)
          .op('jump', 'loop'))
    t2 = (Script()
          .op('entry', EVENT_ENTRY, 'on_event')
          .op('assign', (LOCAL, 0), 42)
          .op('wait', 0)
          .label('on_event')
          .op('event_code', (VAR, 101))
          .op('end_thread'))
    t3 = (Script()
          .op('stop_frame', 5)
          .op('wait_stop_frame')
          .op('query', 2, 3, 0, (VAR, 102))
          .op('spawn', 4, 1, 0x100000, 0, 0x200000)
          .op('wait', 0))
    t4 = (Script()
          .op('assign', (VAR, 103), 1)
          .op('die'))
    rooms = {431: room_parts(scripts=[None, t1, t2, t3, t4], spawn=[(1, 0), (2, 0), (3, 0)],
                             models=[(3, cube_model())], clips=[(3, 0, clip(8))])}
    facts = {
        'room': 431, 'scene': 2819109064, 'status': 0,
        'actor_types': [3, 2, 1],
        'variables': {'101': 7, '102': 5, '103': 1},
        'counter_variable': 100,
        'locals': {'2': {'0': 42}},
        'animation': {'3': {'stop_frame': 5, 'frame_raw': 327680, 'flag': 0x200, 'allocated': True}},
    }
    return rooms, facts


def fixture_bad_task():
    block = u32(8) + u32(1000)      # claims 1000 scripts in 8 bytes
    return ({431: room_parts(task=block + bytes(8))},
            {'room': 431, 'status': 1,
             'stderr': ['Scene_LoadRoom: invalid task block for M431',
                        'Scene frame startup failed: -3']})


def fixture_bad_task_entry():
    """A whole, aligned task block whose directory entry sits at 2 mod 4."""
    parts = room_parts(scripts=[])
    part3 = bytearray(parts[2])
    word_at = struct.unpack_from('<I', part3, 4)[0] + 4 * 5
    entry_at = struct.unpack_from('<I', part3, word_at)[0] & 0x3FFFFF
    moved = len(part3) + 2 + (-len(part3)) % 4
    part3 += bytes(moved - len(part3)) + part3[entry_at:entry_at + 12]
    struct.pack_into('<I', part3, word_at, (1 << 22) | moved)
    parts[2] = bytes(part3)
    return ({431: parts},
            {'room': 431, 'status': 1,
             'stderr': ['Scene_LoadRoom: invalid task block for M431',
                        'Scene frame startup failed: -3']})


def fixture_bad_geometry():
    return ({431: room_parts(scripts=[], geometry_block=geometry(entries=1, bad_array=True))},
            {'room': 431, 'status': 1,
             'stderr': ['Scene_LoadRoom: invalid native geometry for M431',
                        'Scene frame startup failed: -3']})


def fixture_bad_module():
    return ({431: room_parts(scripts=[], modules=[(9, 0x80123456)])},
            {'room': 431, 'status': 1,
             'stderr': ['Scene_LoadRoom: native descriptor missing for M431 slot 9 (console 80123456)',
                        'Scene frame startup failed: -2']})


def fixture_bad_opcode():
    t1 = Script().op(6)
    return ({431: room_parts(scripts=[None, t1], spawn=[(1, 0)])},
            {'room': 431, 'status': 2,
             'stderr': ['Unbound original script opcode 6 (scene=a80830c8 actor=1:0 script_byte=8)']})


def fixture_room_cases():
    """Rooms for the room loader's own tests."""
    def sized(parts, index, sector_count):
        parts[index] = parts[index] + bytes(sector_count * SECTOR - len(parts[index]))
        return parts
    rooms = {
        10: room_parts(scripts=[], modules=[(9, 0x80010000)], room_type=5, bank=12,
                       sound_banks=[(0x20, 5, 0), (0x20, 6, 1), (0, 7, 0), (0x10, 99, 0)],
                       step_sounds=[(1, 0x123)], sound_set=(21, 22)),
        11: room_parts(scripts=[], sound_banks=[(0x20, 8, 0)]),
        12: room_parts(scripts=[], modules=[(9, 0x80010000), (3, 0x80123456)]),
        13: room_parts(scripts=[], geometry_block=geometry(entries=1, bad_array=True)),
        14: room_parts(task=u32(8) + u32(1000) + bytes(8)),
        15: sized(room_parts(scripts=[]), 0, 65),
        16: sized(room_parts(scripts=[]), 2, 257),
    }
    # Type 1's action 4 names 255 bones of 255 frames in a 12-byte clip.
    rooms[18] = room_parts(scripts=[], clips=[(1, 3, clip(4)), (1, 4, bytes([2, 255, 255]) + bytes(9))])
    import room_floors
    rooms[17] = room_floors.walker_room()
    return rooms, {'rooms': sorted(rooms)}


def fixture_background():
    """Room 431 with a pinned camera 0 showing entry 0 (2 x 2 sprites of four
    colours), entry 1 under camera 1 and entry 2 behind the depth window."""
    colours = [0x001F, 0x03E0, 0x7C00, 0x7FE0, 0x7C1F, 0x03FF]  # entry 0 x4, entry 1, entry 2
    # 8-bit texels: sprite k's 16 x 16 texels all hold CLUT index k + 1.
    rows = b''.join(bytes(i // 16 + 1 for i in range(16 * len(colours))) for _ in range(16))
    clut = b''.join(struct.pack('<H', c) for c in [0] + colours) + bytes(2 * (256 - 1 - len(colours)))
    images = [(640, 256, 8 * len(colours), 16, rows), (0, 500, 256, 1, clut)]

    def sprite(k, x, y, depth=100):
        return BgSprite(x, y, depth, 16 * k, 0)
    origin = (100, 80)
    quad = [(0, 0), (16, 0), (0, 16), (16, 16)]
    entries = [
        BgEntry(0, [sprite(k, origin[0] + dx, origin[1] + dy) for k, (dx, dy) in enumerate(quad)]),
        BgEntry(1, [sprite(4, 60, 60)]),
        BgEntry(0, [sprite(5, 200, 60, depth=4090)]),
    ]
    geometry_block = background_geometry(entries, [bg_camera(), bg_camera()])
    rooms = {431: room_parts(scripts=[], geometry_block=geometry_block, images=images)}

    def five(c):
        return [c & 0x1F, (c >> 5) & 0x1F, (c >> 10) & 0x1F]
    # Camera 0's bounds are pinned at the picture centre: screen offset (0, 0).
    tiles = [[origin[0] + dx, origin[1] + dy] + five(colours[k]) for k, (dx, dy) in enumerate(quad)]
    facts = {'room': 431, 'key': '%016x' % background_key(entries), 'entries': len(entries),
             'tiles': tiles, 'absent': colours[4:]}
    return rooms, facts


# Archive entries a fixture replaces ({entry: bytes}), filled when it is built.
ARCHIVE_ENTRIES = {}
# The disc being built ('1', '2' or 'both'), for fixtures that differ per disc.
BUILD_DISC = '1'

FIXTURES = {
    'background': fixture_background,
    'room-cases': fixture_room_cases,
    'scripts': fixture_scripts,
    'bad-task': fixture_bad_task,
    'bad-task-entry': fixture_bad_task_entry,
    'bad-geometry': fixture_bad_geometry,
    'bad-module': fixture_bad_module,
    'bad-opcode': fixture_bad_opcode,
}


def archive_rooms(first_sector, named=None):
    """The room data appended to an archive whose rooms start at `first_sector`.

    Returns (bytes, room table entries for rooms 1 to 450). Room n uses entry
    n - 1; rooms not in `named` share one minimal valid room.
    """
    named = named or {}
    data = bytearray()
    placed = {}

    def place(parts):
        at = first_sector + len(data) // SECTOR
        counts = [sectors(p) for p in parts]
        for p in parts:
            data.extend(padded(p))
        return at, counts[0] | (counts[1] << 8) | (counts[2] << 20)

    shared = place(empty_room())
    for room, parts in sorted(named.items()):
        placed[room] = place(parts)
    entries = [placed.get(n, shared) for n in range(1, 451)]
    return bytes(data), entries
