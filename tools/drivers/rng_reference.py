#!/usr/bin/env python3
"""Reference for the game's random byte generator, written from its sequence
definition rather than from the game code: the seed words come from a
linear congruential sequence, and every later byte is
x(n) = x(n - 32) XOR x(n - 521).

Usage: rng_reference.py SECONDS [DRAWS]
Prints the 521-byte table as it stands after seeding (hex, one line), then
DRAWS further bytes (default 0) as the generator hands them out (hex, one
line).
"""
import sys

LONG, SHORT = 521, 32
MASK = 0xFFFFFFFF


def seed_words(seconds):
    state = seconds & MASK
    words = []
    for _ in range(17):
        bits = []
        for _ in range(32):
            state = (state * 1566083941 + 1) & MASK
            bits.append(state >> 31)
        # The first step's bit lands in bit 0, the last one in bit 31.
        words.append(sum(b << k for k, b in enumerate(bits)))
    rot = lambda a, b: ((a << 23) & MASK) | (b >> 9)
    words[16] = words[15] ^ rot(words[16], words[0])
    while len(words) < LONG:
        i = len(words)
        words.append(words[i - 1] ^ rot(words[i - 17], words[i - 16]))
    return words


def sequence(seconds):
    """The infinite byte sequence: the seeded 521 bytes, then the lagged XOR."""
    xs = [w & 0xFF for w in seed_words(seconds)]
    n = 0
    while True:
        if n >= len(xs):
            xs.append(xs[n - SHORT] ^ xs[n - LONG])
        yield xs[n]
        n += 1


def seeded_table(seconds):
    # Seeding advances the sequence by three whole tables.
    gen = sequence(seconds)
    seq = [next(gen) for _ in range(4 * LONG)]
    return seq[3 * LONG:], gen


def main(argv):
    seconds = int(argv[1])
    draws = int(argv[2]) if len(argv) > 2 else 0
    table, gen = seeded_table(seconds)
    print(bytes(table).hex())
    # The first draw after seeding starts the next table.
    print(bytes(next(gen) for _ in range(draws)).hex())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
