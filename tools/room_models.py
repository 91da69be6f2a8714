#!/usr/bin/env python3
"""Models for synthetic rooms: model blocks, animation clips, the texture
packs that place a model's texture and CLUT, and the player's archive
entries.

Written from the file layouts alone:
- A model block is a 28-byte header (byte 2 groups, byte 3 attachment
  records, u16 at 6 vertices, u16 at 8/10/12/14 textured quads, textured
  triangles, Gouraud quads, Gouraud triangles, u16 at 24 program bytes),
  12-byte groups, 8-byte vertices, 4-byte vertex colours (flag byte 1 on
  Gouraud models), 12-byte primitive descriptors, 16-byte bounds, 16-byte
  group spheres, an 8-byte shadow record, the hierarchy program (signed
  bytes: a group index, -1 push, -2 pop) and the UV data (12 bytes per
  textured primitive). Models are authored for texture page 8 and CLUT row
  450. A quad primitive takes its corners as two triangles (0, 1, 2) and
  (1, 2, 3).
- A clip is a 12-byte header (angle format, last bone, frame count, clip
  point, clip value), three translation channels and three rotation
  channels per bone. A 16-bit channel is a u16 marker (non-zero: constant,
  the s16 at +2) or 0 and n s16 values; an 8-bit channel is a u8 marker
  (non-zero: constant, the u8 at +1) or 0 and n u8 values (x 16 = angle).
  Channels are padded to 4 bytes.
- A model's attribute word (its model-list key) gives its texture place:
  page x = (a >> 6) & 0x3C0, page y = (a >> 9) & 0x180, CLUT row =
  ((a >> 18) & 0xFF) + 448, placement (a >> 8) & 0xF. The CLUT row's byte
  takes the low two bits of the type from the key's top byte, so rows reach
  past 511; a CLUT word keeps only rows 0-511 (type 1 with offset 2: row
  514, read as row 2).

Importing this module registers its fixtures with room_build.
"""
import struct

import room_build as rb
from interface_art import rgb15
from room_build import pad4, u32

TEXTURED, GOURAUD = 'textured', 'gouraud'
AUTHORED_PAGE, AUTHORED_CLUT_ROW = 8, 450
# The CLUT's x in the authored CLUT word (16-pixel units): right of the
# player's texture and clear of the effect images that a battle's set-up
# loads at (896, 256)-(959, 511), which would replace the CLUTs.
CLUT_X = 976
TEXTURED_QUAD, GOURAUD_QUAD, TRIANGLE_PAD = 0, 20, 0


def cube(size, centre=(0, 0, 0)):
    """Eight corners and six outward quads, each given around its edge."""
    return box((size, size, size), centre)


def box(half, centre=(0, 0, 0)):
    """A box `half` (x, y, z) from its centre to its faces, as cube()."""
    (cx, cy, cz), (hx, hy, hz) = centre, half
    vertices = [(cx + x, cy + y, cz + z) for x in (-hx, hx) for y in (-hy, hy)
                for z in (-hz, hz)]
    faces = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
    return vertices, faces


def drawing_order(quad):
    """A quad given around its edge in the order a quad primitive takes it:
    two triangles (0, 1, 2) and (1, 2, 3), so the last two swap."""
    a, b, c, d = quad
    return a, b, d, c


class Group:
    """One group (bone): its vertices and its quads (indices into them)."""

    def __init__(self, vertices, quads, triangles=(), offset=0):
        self.vertices, self.quads, self.triangles, self.offset = vertices, list(quads), list(triangles), offset


def model_block(groups, kind=GOURAUD, program=None, colour=(128, 128, 128), attach=None,
                radius=None):
    """A model block of `groups` whose primitives are all textured or all
    Gouraud; `program` is the hierarchy program as signed values (default:
    every group in turn), `attach` the group given one attachment record,
    `radius` the bounds' (default: twice the largest coordinate; the ground
    shadow spans twice it each way)."""
    program = list(range(len(groups))) if program is None else program
    program_bytes = bytes(v & 0xFF for v in program)
    firsts, at = [], 0
    for g in groups:
        firsts.append(at)
        at += len(g.vertices)
    quads = [drawing_order(tuple(firsts[n] + i for i in q)) for n, g in enumerate(groups)
             for q in g.quads]
    tris = [tuple(firsts[n] + i for i in t) for n, g in enumerate(groups) for t in g.triangles]
    textured = kind == TEXTURED
    header = bytearray(28)
    header[2] = len(groups)
    header[3] = 1 if attach is not None else 0
    struct.pack_into('<H', header, 6, at)
    counts = (len(quads), len(tris), 0, 0) if textured else (0, 0, len(quads), len(tris))
    struct.pack_into('<HHHH', header, 8, *counts)
    struct.pack_into('<hH', header, 16, 0, 0)
    struct.pack_into('<H', header, 24, len(program_bytes))
    out = bytes(header)
    for n, g in enumerate(groups):
        out += struct.pack('<HHBBBBi', firsts[n], len(g.vertices), 1, 0, 0, 0, g.offset)
    out += b''.join(struct.pack('<hhhh', x, y, z, 0) for g in groups for x, y, z in g.vertices)
    # A colour's flag byte marks it as the base of Gouraud lighting.
    out += b''.join(bytes(colour) + bytes([0 if textured else 1]) for _ in range(at))
    quad_type = TEXTURED_QUAD if textured else GOURAUD_QUAD
    out += b''.join(struct.pack('<BBBBHHHH', 0, 0, 0, quad_type, *q) for q in quads)
    out += b''.join(struct.pack('<BBBBHHHH', 0, 0, 0, quad_type, *t, TRIANGLE_PAD) for t in tris)
    largest = max(max(abs(c) for c in v) for g in groups for v in g.vertices)
    bounds = 2 * largest if radius is None else radius
    radius = largest if radius is None else radius
    out += struct.pack('<hhhhII', 0, 0, 0, bounds, 0, 0)
    for n in range(len(groups)):
        out += struct.pack('<hhhhIhh', 0, 0, 0, radius, 0, 0, 0 if n == attach else -1)
    out += struct.pack('<hhhh', 0, radius, 0, radius)
    out += pad4(program_bytes)
    if textured:
        clut = (AUTHORED_CLUT_ROW << 6) | (CLUT_X >> 4)
        for _ in quads:
            out += struct.pack('<BBHBBHBBHBBH', 0, 0, clut, 63, 0, AUTHORED_PAGE, 0, 63, 0, 63, 63, 0)
        for _ in tris:
            out += struct.pack('<BBHBBHBBH', 0, 0, clut, 63, 0, AUTHORED_PAGE, 0, 63, 0)
    return out


def channel16(values):
    """A 16-bit channel: constant for one value, else animated."""
    if len(values) == 1:
        return struct.pack('<Hh', 1, values[0])
    return pad4(struct.pack('<H', 0) + b''.join(struct.pack('<h', v) for v in values))


def channel8(values):
    """An 8-bit rotation channel (angle = value x 16)."""
    if len(values) == 1:
        return bytes([1, values[0] & 0xFF, 0, 0])
    return pad4(bytes([0]) + bytes(v & 0xFF for v in values))


def anim_clip(frames, translation, rotations, eight_bit=False, clip_point=(0, 0, 0), clip_value=0):
    """translation: three value lists (x, y, z); rotations: per bone three
    value lists. A list of one value is a constant channel; others hold one
    value a frame."""
    out = bytes([1 if eight_bit else 2, len(rotations) - 1, frames, 0])
    out += struct.pack('<hhhh', *clip_point, clip_value)
    out += b''.join(channel16(v) for v in translation)
    rotation = channel8 if eight_bit else channel16
    out += b''.join(rotation(v) for bone in rotations for v in bone)
    return out


def attribute_word(type_, page_x, page_y, clut_offset, placement=1):
    """The model-list key that places a type's texture (see the module text)."""
    return ((type_ << 24) | ((clut_offset & 0x3F) << 18) | ((page_y // 128) << 16) |
            ((page_x // 64) << 12) | (placement << 8))


def texture_place(a):
    """Where the game puts a model's texture page and CLUT row for attribute word a."""
    return (a >> 6) & 0x3C0, (a >> 9) & 0x180, (((a >> 18) & 0xFF) + 448) & 0x1FF


def model_textures(x, y, clut_row, seed):
    """A texture pack with a 4-bit 64 x 64 texture at page (x, y) (16
    VRAM pixels wide) and its 16-colour CLUT at (CLUT_X, clut_row)."""
    texels = bytes(((seed + (i // 8)) * 0x11) & 0xFF for i in range(32 * 64))
    clut = b''.join(struct.pack('<H', 0x8000 | ((seed * 5 + k * 3) & 0x7FFF)) for k in range(16))
    return rb.image_pack([(x, y, 16, 64, texels), (CLUT_X, clut_row, 16, 1, clut)])


def pattern_textures(x, y, clut_row, colours, cell=8):
    """As model_textures, but the texture is a checker of colours[0] and
    colours[1] in cells of `cell` texels framed by colours[2] (8-bit RGB)."""
    def index(u, v):
        if min(u, v) < 2 or max(u, v) > 61:
            return 3
        return 1 + ((u // cell + v // cell) & 1)
    texels = bytes(index(2 * i % 64, i // 32) | (index(2 * i % 64 + 1, i // 32) << 4)
                   for i in range(32 * 64))
    clut = [0] + [0x8000 | rgb15(*c) for c in colours] + [0] * (15 - len(colours))
    return rb.image_pack([(x, y, 16, 64, texels),
                          (CLUT_X, clut_row, 16, 1, b''.join(struct.pack('<H', c) for c in clut))])


def textured_cube(size):
    vertices, faces = cube(size)
    return model_block([Group(vertices, faces)], TEXTURED)


def gouraud_cube(size):
    vertices, faces = cube(size)
    return model_block([Group(vertices, faces)], GOURAUD)


PLAYER_BODY = [(-20, -40, 0), (20, -40, 0), (-20, 0, 0), (20, 0, 0)]
PLAYER_HEAD = [(-10, -60, 0), (10, -60, 0), (-10, -40, 0), (10, -40, 0)]
# The player's quads around their edges, by index into body then head.
PLAYER_QUADS = [(0, 1, 3, 2), (4, 5, 7, 6)]


def player_model():
    """Two groups placed by a push/pop program; one textured quad each."""
    body = Group(PLAYER_BODY, [PLAYER_QUADS[0]])
    head = Group(PLAYER_HEAD, [tuple(i - 4 for i in PLAYER_QUADS[1])])
    return model_block([body, head], TEXTURED, program=[0, -1, 1, -2], attach=1)


# A standing figure: half sizes (x, y, z) of its body and head boxes, and
# its bounds radius (the ground shadow spans twice it each way).
FIGURE_BODY, FIGURE_HEAD, FIGURE_RADIUS = (30, 60, 20), (20, 20, 20), 30


def figure_model(kind=TEXTURED, colour=(128, 128, 128)):
    """Two groups placed by a push/pop program: a body box standing on the
    floor and a head box on it."""
    _, hy, _ = FIGURE_BODY
    body = Group(*box(FIGURE_BODY, centre=(0, -hy, 0)))
    head = Group(*box(FIGURE_HEAD, centre=(0, -2 * hy - FIGURE_HEAD[1], 0)))
    return model_block([body, head], kind, program=[0, -1, 1, -2], colour=colour, attach=1,
                       radius=FIGURE_RADIUS)


def player_clips():
    """Clips for actions 21 (16-bit, constant), 22 (16-bit, animated) and 23
    (8-bit, animated) of the two-bone player."""
    still = [[[0], [0], [0]], [[0], [0], [0]]]
    turning = [[[0], [0, 256, 512, 768], [0]], [[0], [0], [0]]]
    nodding = [[[0], [0], [0]], [[0, 4, 8, 4], [0], [0]]]
    return {21: anim_clip(1, [[0], [0], [0]], still),
            22: anim_clip(4, [[0], [0], [0]], turning),
            23: anim_clip(4, [[0], [0], [0]], nodding, eight_bit=True)}


def pack_of(words, tables):
    return rb.pack(words, 12, tables)


def player_entries():
    """Bank 10's archive entries: 13 the model pack (its texture at page
    (960, 256), CLUT row 448), 18 the model data (word 3 the model, word 4
    the clips by action), 23 the day-1 entity pack."""
    model = player_model()
    clips = player_clips()
    model_data = pack_of({}, {
        3: (12, [rb.pointer_entry(model)]),
        4: (12, [rb.pointer_entry(clip, index=action) for action, clip in sorted(clips.items())]),
    })
    day_pack = pack_of({}, {4: (12, [rb.pointer_entry(bytes(16), index=40)])})
    return {13: model_textures(960, 256, 448, 13), 18: model_data, 23: day_pack}, model


def common_pack():
    """The common pack with a field overlay model under its key."""
    overlay = model_block([Group(cube(8)[0], cube(8)[1])], GOURAUD)
    tables = {2: (12, [rb.pointer_entry(overlay, key=0xC4B5BA04),
                       rb.pointer_entry(bytes(16), key=0xCAAD0704),
                       rb.pointer_entry(bytes(16), key=0x5EAF6804)])}
    data = pack_of({}, tables)
    return data + bytes(3 * rb.SECTOR - len(data))


# The models room's camera: identity rotation, the scene pushed VIEW_DEPTH
# ahead, scroll bounds pinned so the screen offset stays at (160, 112).
PROJECTION, VIEW_DEPTH, SCREEN_CENTRE = 256, 600, (160, 112)
CUBE_SIZE = 40
# Where the room's script puts each cube (whole units; the player stays at 0).
CUBE_AT = {1: (-120, 0, 0), 2: (120, 0, 0)}
# A room without background entries shows the cleared picture.
BACKGROUND_RGB = [0, 0, 0]


def models_camera():
    return rb.bg_camera(projection=PROJECTION, translation=(0, 0, VIEW_DEPTH))


def screen_rect(corners):
    """[x0, y0, x1, y1) around the perspective projection of view-space points."""
    xs = [SCREEN_CENTRE[0] + PROJECTION * x / z for x, _, z in corners]
    ys = [SCREEN_CENTRE[1] + PROJECTION * y / z for _, y, z in corners]
    return [int(min(xs)), int(min(ys)), -int(-max(xs)), -int(-max(ys))]


def cube_rect(size, at):
    return screen_rect([(x + at[0], y + at[1], z + at[2] + VIEW_DEPTH)
                        for x, y, z in cube(size)[0]])


def placing_script(effect=None):
    """A model-less actor that puts the cubes where CUBE_AT says, creates
    the effect module of type `effect` (if any) into script variable 120,
    then idles."""
    script = rb.Script()
    for t, (x, y, z) in sorted(CUBE_AT.items()):
        script.op('spawn', t, 0, x << 16, y << 16, z << 16)
    if effect is not None:
        script.op(CREATE_EFFECT, effect, (rb.VAR, 120))
    return script.op('wait', 0)


CREATE_EFFECT = 106


def fixture_models(effect=None):
    """Room 431: the player (bank 10), type 1 a textured cube and type 2 a
    Gouraud cube placed apart by type 3's script, under a camera looking
    down +z; `effect` adds an effect module the script creates."""
    textured_attr = attribute_word(1, 640, 0, 2)
    page_x, page_y, clut_row = texture_place(textured_attr)
    models = [(1, textured_cube(CUBE_SIZE)), (2, gouraud_cube(CUBE_SIZE))]
    clip = anim_clip(1, [[0], [0], [0]], [[[0], [0], [0]]])
    spawn = [(0, 0), (3, 0)]
    # The cubes idle; an empty script would share the next type's start.
    scripts = [None, rb.Script().op('wait', 0), rb.Script().op('wait', 0),
               placing_script(effect)]
    room = rb.room_parts(scripts=scripts, spawn=spawn, models=models,
                         clips=[(1, 0, clip), (2, 0, clip)], bank=10)
    # Part 1 places type 1's texture and CLUT where its attribute word says.
    room[0] = model_textures(page_x, page_y, clut_row, 1)
    # The model list's keys carry the attribute words.
    room[2] = rb.pack({0: (10 << 8) | (2 << 24)}, 13, {
        3: (12, [rb.pointer_entry(m, index=t, key=(textured_attr if t == 1 else t << 24))
                 for t, m in models]),
        4: (12, [rb.pointer_entry(clip, index=0, key=t << 24) for t in (1, 2)]),
        5: (12, [rb.pointer_entry(rb.script_block(scripts, spawn))]),
        6: (12, [rb.pointer_entry(bytes(40))]),
        7: (12, [rb.pointer_entry(rb.background_geometry([], [models_camera()]))]),
        8: (8, [rb.with_blob(b'\xff' * 4, lambda at: u32(4) + u32(at))]),
    })
    entries, player = player_entries()
    entries[12] = common_pack()
    rb.ARCHIVE_ENTRIES.update(entries)
    facts = {'room': 431,
             'rects': {str(t): cube_rect(CUBE_SIZE, at) for t, at in sorted(CUBE_AT.items())},
             'background': BACKGROUND_RGB,
             'vertices': [list(v) for v in PLAYER_BODY + PLAYER_HEAD],
             'faces': [list(drawing_order(q)) for q in PLAYER_QUADS],
             'player_model_bytes': len(player), 'texture': [page_x, page_y, clut_row],
             # Room 431's parts as whole sectors, the sizes a disc read gives.
             'parts': [rb.sectors(p) * rb.SECTOR for p in room]}
    return {431: room}, facts


rb.FIXTURES['models'] = fixture_models
