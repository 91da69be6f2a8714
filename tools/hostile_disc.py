#!/usr/bin/env python3
"""Builds small hostile disc images for the tests and the fuzz seeds.

Each kind is a file a user could hand the game by mistake or on purpose; the
disc reader must refuse it with an error, quickly, without reading outside
its buffers.

usage: hostile_disc.py KIND OUT [--size BYTES] [--logical BYTES] [--map zero|flat]
                      [+ KIND OUT [...]]...
(several files, separated by '+' arguments, in one run)

Kinds:
  iso-record-overrun  a 2048-byte ISO whose root folder's records walk up to
                      the last 8 bytes of the sector, where a record claims
                      8 bytes: too short to hold its own name length.
  chd-huge            a 148-byte CHD v5 header (124-byte header, 16-byte map
                      header, an 8-byte code table) claiming --logical bytes
                      of 2448-byte frames, 8 frames a hunk; the rest of the
                      file (up to --size, left sparse) is a map of zeros.
                      --map flat writes a table of 16 four-bit codes (every
                      zero bit pattern then decodes), --map zero an empty one.
  chd-plain-huge      the same header with an uncompressed map (4 bytes a
                      hunk) that the file is too short to hold.
"""
import argparse
import struct
import sys

SECTOR = 2048


def both_endian32(value):
    return struct.pack('<I', value) + struct.pack('>I', value)


def dir_record(extent, size, flags, name):
    body = bytearray(33)
    body[2:10] = both_endian32(extent)
    body[10:18] = both_endian32(size)
    body[25] = flags
    body[28:32] = struct.pack('<H', 1) + struct.pack('>H', 1)
    body[32] = len(name)
    body += name
    if len(body) % 2:
        body += b'\0'
    body[0] = len(body)
    return bytes(body)


def padded_record(extent, size, length):
    """A file record of exactly `length` bytes (name 'A', padding after it)."""
    record = bytearray(dir_record(extent, size, 0, b'A'))
    record += bytes(length - len(record))
    record[0] = length
    return bytes(record)


def iso_record_overrun(out):
    root_sector = 18
    sectors = [bytes(SECTOR)] * 16
    pvd = bytearray(SECTOR)
    pvd[0] = 1
    pvd[1:6] = b'CD001'
    pvd[6] = 1
    pvd[80:88] = both_endian32(root_sector + 1)  # volume space size
    pvd[128:132] = struct.pack('<H', SECTOR) + struct.pack('>H', SECTOR)
    pvd[156:190] = dir_record(root_sector, SECTOR, 0x02, b'\0')
    sectors.append(bytes(pvd))
    terminator = bytearray(SECTOR)
    terminator[0] = 255
    terminator[1:6] = b'CD001'
    terminator[6] = 1
    sectors.append(bytes(terminator))
    root = bytearray()
    root += dir_record(root_sector, SECTOR, 0x02, b'\0')
    root += dir_record(root_sector, SECTOR, 0x02, b'\1')
    while len(root) < SECTOR - 8 - 254:
        root += padded_record(root_sector, 1, 254)
    root += padded_record(root_sector, 1, SECTOR - 8 - len(root))
    root += bytes([8]) + bytes(7)
    assert len(root) == SECTOR
    sectors.append(bytes(root))
    with open(out, 'wb') as f:
        f.write(b''.join(sectors))


def chd_header(logical, compression, map_offset):
    frame, hunk = 2448, 2448 * 8
    header = bytearray(124)
    header[0:8] = b'MComprHD'
    struct.pack_into('>II', header, 8, 124, 5)
    struct.pack_into('>4s', header, 16, compression)
    struct.pack_into('>QQQ', header, 32, logical, map_offset, 0)
    struct.pack_into('>II', header, 56, hunk, frame)
    return bytes(header)


def finish(out, data, size):
    with open(out, 'wb') as f:
        f.write(data)
        if size > len(data):
            f.truncate(size)


def chd_huge(out, size, logical, table):
    map_head = bytearray(16)
    struct.pack_into('>I', map_head, 0, size - 124 - 16)  # map bytes: the rest of the file
    map_head[4:10] = (148).to_bytes(6, 'big')  # first hunk right after the table
    map_head[12] = 8  # length bits
    # Code lengths in the map's run-length form: sixteen 4-bit fields of 4.
    codes = bytes([0x44] * 8) if table == 'flat' else bytes(8)
    finish(out, chd_header(logical, b'cdlz', 124) + bytes(map_head) + codes, size)


def chd_plain_huge(out, size, logical):
    finish(out, chd_header(logical, b'\0\0\0\0', 124) + bytes(24), size)


def build(argv):
    p = argparse.ArgumentParser()
    p.add_argument('kind', choices=['iso-record-overrun', 'chd-huge', 'chd-plain-huge'])
    p.add_argument('out')
    p.add_argument('--size', type=int, default=8 << 20)
    p.add_argument('--logical', type=lambda v: int(v, 0), default=1 << 40)
    p.add_argument('--map', choices=['zero', 'flat'], default='flat')
    args = p.parse_args(argv)
    if args.kind == 'iso-record-overrun':
        iso_record_overrun(args.out)
    elif args.kind == 'chd-huge':
        chd_huge(args.out, args.size, args.logical, args.map)
    else:
        chd_plain_huge(args.out, args.size, args.logical)
    print(args.out)


def main():
    job = []
    for arg in sys.argv[1:] + ['+']:
        if arg == '+':
            build(job)
            job = []
        else:
            job.append(arg)
    return 0


if __name__ == '__main__':
    sys.exit(main())
