"""Encoders for the effect machines' command words, for fuzz seeds.

Slot scripts are 32-bit words; task programs are (op, a, b) triples of
s16. Both inputs start with a mode byte (0 slot script, 1 task program),
as the fuzz target reads them.
"""
import struct

END = 0xFFFFFFFF


def start(slot_type):
    return 0x00010000 | (slot_type & 0xFF)


def wait(n):
    return 0x00020000 | (n & 0xFFFF)


def set_reg(r, v):
    return 0x00100000 | (r << 16) | (v & 0xFFFF)


def add_reg(r, v):
    return 0x00200000 | (r << 16) | (v & 0xFFFF)


def jump_unless(r, offset, v):
    return 0x20000000 | (r << 24) | ((offset & 0xFF) << 16) | (v & 0xFFFF)


def script_input(words, tail=64):
    """Mode 0: word count, the words, then bytes the handlers draw."""
    return bytes([0, len(words)]) + b''.join(struct.pack('<I', w) for w in words) + bytes(tail)


def task_input(commands, sizes, action=2, hp=1, tail=64):
    """Mode 1: owner action and life, the commands, then per handler a
    presence byte and a state size in units of 20 bytes."""
    out = bytes([1, action, hp, len(commands)])
    for op, a, b in commands:
        out += bytes([op]) + struct.pack('<hh', a, b)
    for size in sizes:
        out += bytes([1, size])
    return out + bytes(tail)
