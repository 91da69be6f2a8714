#!/usr/bin/env python3
"""Floor data for synthetic discs: room collision meshes (flat, sloped,
blocked triangles) and archive entry 79 (map-order records).

Written from the file layouts alone:
- A collision block is a 40-byte header (u16 region count at 2, u16 edge-id
  count at 8, u32 offsets of the vertex, triangle, plane and edge tables at
  24..36, the plane offset 0 for a flat floor), then one u32 offset per region.
  Flat vertices are {s16 x, s16 z}, sloped ones {s16 x, s16 y, s16 z}.
  A flat triangle is 22 bytes {u8 flags (bit 7 blocked), u8 region, u16
  vertex x3, u16 edge id x3, u16 neighbour x3 (0xFFFF none), u16 0}; a sloped
  one 28 bytes with u16 plane and s32 plane offset d after the region byte.
  Edge k runs from the previous vertex to vertex k. Edge records are {s32
  length, s32 unit x, s32 unit z} in 16.16, the direction from the
  lower-numbered vertex to the higher. Regions are {s16 height, u16 count,
  u16 triangle x count} (sloped: a u16 0 before the count).
- A walker room brings its own player: the model in slot 0, the player's
  action clips in the room's action table (type 0) and bank byte 9, which is
  no player bank, so the bank loader leaves the room's player alone.
- Entry 79 is a count byte N and N records of 328 bytes: 2 reserved bytes,
  the code count, 24 codes, the list count, 100 code indices, 100 link keys
  and 100 unused bytes.
"""
import math
import struct


def collision_block(xs, zs, triangles, heights, ys=None, planes=None):
    """triangles: [(v0, v1, v2, region, flags[, plane, d])]; planes [(a, b, c)]
    (16.16) make a sloped floor."""
    sloped = bool(planes)
    ids, users, edges = {}, {}, []
    for t, tri in enumerate(triangles):
        for k in range(3):
            key = tuple(sorted((tri[(k + 2) % 3], tri[k])))
            if key not in ids:
                ids[key] = len(edges)
                edges.append(key)
            users.setdefault(key, []).append(t)
    out = bytearray(40 + 4 * len(heights))
    struct.pack_into('<H', out, 2, len(heights))
    struct.pack_into('<H', out, 8, len(edges))
    struct.pack_into('<I', out, 24, len(out))
    for i in range(len(xs)):
        out += struct.pack('<hhh', xs[i], ys[i], zs[i]) if sloped else struct.pack('<hh', xs[i], zs[i])
    struct.pack_into('<I', out, 28, len(out))
    for t, tri in enumerate(triangles):
        out += bytes([tri[4], tri[3]])
        if sloped:
            out += struct.pack('<Hi', tri[5], tri[6])
        keys = [tuple(sorted((tri[(k + 2) % 3], tri[k]))) for k in range(3)]
        nbs = [next((u for u in users[key] if u != t), 0xFFFF) for key in keys]
        out += struct.pack('<9HH', *tri[:3], *(ids[k] for k in keys), *nbs, 0)
    if sloped:
        struct.pack_into('<I', out, 32, len(out))
        for a, b, c in planes:
            out += struct.pack('<iii', a, b, c)
    struct.pack_into('<I', out, 36, len(out))
    for a, c in edges:
        dx, dz = xs[c] - xs[a], zs[c] - zs[a]
        length = math.hypot(dx, dz)
        unit = (round(dx / length * 65536), round(dz / length * 65536)) if length else (0, 0)
        out += struct.pack('<iii', round(length * 65536), *unit)
    for r, h in enumerate(heights):
        struct.pack_into('<I', out, 40 + 4 * r, len(out))
        tris = [t for t, tri in enumerate(triangles) if tri[3] == r]
        out += struct.pack('<h', h) + (b'\0\0' if sloped else b'')
        out += struct.pack('<H', len(tris)) + b''.join(struct.pack('<H', t) for t in tris)
    return bytes(out)


def box_floor(x0, x1, z0, z1, height=0):
    """A flat rectangle of two triangles; every outer edge is a wall."""
    return collision_block([x0, x1, x1, x0], [z0, z0, z1, z1],
                           [(0, 1, 2, 0, 0), (0, 2, 3, 0, 0)], [height])


# The player's actions a walking room supplies: turn, stand, walk and run.
PLAYER_ACTIONS = (17, 21, 22, 23)
# Not a player bank (those are 10 to 14): the room's own player model stays.
ROOM_PLAYER_BANK = 9


def walker_room(scripts=(), spawn=(), collision=None, model=None, frames=(4, 6, 8, 8),
                actor_models=(), **parts):
    """Room parts with a room-supplied player (model and action clips) on
    `collision` (default: a walled floor x -256..256, z -1024..1024);
    actor_models: [(type, model)] of the other actors; parts: further
    room_parts arguments."""
    import room_build
    if collision is None:
        collision = box_floor(-256, 256, -1024, 1024)
    clips = [(0, a, room_build.clip(n)) for a, n in zip(PLAYER_ACTIONS, frames)]
    return room_build.room_parts(scripts=list(scripts), spawn=list(spawn),
                                 models=[(0, model or room_build.cube_model())] + list(actor_models),
                                 clips=clips,
                                 bank=ROOM_PLAYER_BANK, collision=collision, **parts)


def map_record(codes, indices, keys):
    rec = bytearray(328)
    rec[2] = len(codes)
    rec[3:3 + len(codes)] = bytes(codes)
    rec[27] = len(indices)
    rec[28:28 + len(indices)] = bytes(indices)
    rec[128:128 + len(keys)] = bytes(keys)
    return bytes(rec)


# One floor's record: the entrance (code 2), the way on (3), the ways back
# (1 and, on every tenth floor, 0) and an exit code (24); entries 0-1 and 2-3
# share link keys.
FLOOR_RECORD = map_record([2, 3, 1, 0, 24], [0, 1, 2, 3, 4], [0, 0, 1, 1, 2])


def map_order_entry(count=20, record=FLOOR_RECORD):
    """Entry 79 with `count` identical records."""
    return bytes([count]) + record * count
