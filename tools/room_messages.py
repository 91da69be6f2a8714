#!/usr/bin/env python3
"""Dialogue message blocks for synthetic rooms: an encoder of the game's byte
text and the block a room pack names in its directory word 8.

Written from the text code alone:
- A letter is one byte, the cell of the dialogue font: 0-9 the digits, 10
  '+', 11 '-', 14 '%', 15 space, 16-41 'A'-'Z', 42 '&', 43 '!', 44 '?', 45
  '"', 46 "'", 47 '.', 48-73 'a'-'z', 74 ':', 75 ',', 76 '/'.
- Controls: 0xF7 new line, 0xF8 page break (wait for the button), 0xF9 end
  of the message that closes the box, 0xFA the player's name; 0xFB xx:
  0-3 a button icon, 4 red text, 5 normal text, 6 wait for the button,
  7 c a pause of c frames, 8 the next number slot, 9 n a choice of n
  options, 10 and above an extra glyph; 0xFF ends a text.
- A message block holds its messages one after another, each preceded by
  a header: the end byte of the one before (0xFF, or 0xF9 for a message
  that closes its box; the block starts with 0xFF) then 0xFE and the page
  number. The block has no length of its own: whoever reads it scans from
  its start for the page's header.

Text markup taken by encode(): letters as themselves, '\\n' a new line, and
{page} (page break), {close} (only at the end: the message closes its box),
{name}, {icon N}, {red}, {normal}, {wait}, {pause N}, {number},
{choice N}, {glyph N}, {byte N} (any letter cell). Anything else is refused.

Importing this module registers the fixture "messages" with room_build.
Run alone it prints a block in hex: room_messages.py 'PAGE=TEXT' ...
"""
import re
import sys

import room_build as rb

NEW_LINE, PAGE_BREAK, CLOSE, NAME, ESCAPE, HEADER, END = 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFE, 0xFF

LETTERS = {}
for _cell, _ch in enumerate('0123456789+-'):
    LETTERS[_ch] = _cell
LETTERS.update({'%': 14, ' ': 15, '&': 42, '!': 43, '?': 44, '"': 45, "'": 46, '.': 47,
                ':': 74, ',': 75, '/': 76})
for _k in range(26):
    LETTERS[chr(ord('A') + _k)] = 16 + _k
    LETTERS[chr(ord('a') + _k)] = 48 + _k

# Markup names: (bytes before the operand, operand range or None).
CONTROLS = {
    'page': ([PAGE_BREAK], None),
    'name': ([NAME], None),
    'icon': ([ESCAPE], range(0, 4)),
    'red': ([ESCAPE, 4], None),
    'normal': ([ESCAPE, 5], None),
    'wait': ([ESCAPE, 6], None),
    # An operand byte of 0xF9 or 0xFF would read as an end byte to the scan
    # for headers, which then skips the real header that follows it.
    'pause': ([ESCAPE, 7], [c for c in range(256) if c not in (CLOSE, END)]),
    'number': ([ESCAPE, 8], None),
    'choice': ([ESCAPE, 9], range(1, 8)),
    'glyph': ([ESCAPE], [c for c in range(10, 256) if c not in (CLOSE, END)]),
    'byte': ([], range(0, 0xF7)),
}

TOKEN = re.compile(r'\{([a-z]+)(?: (\d+))?\}')


def encode(text):
    """The byte text of one message without its terminator; ValueError for
    markup or characters that the game's text cannot hold."""
    out = bytearray()
    at = 0
    while at < len(text):
        ch = text[at]
        if ch == '{':
            m = TOKEN.match(text, at)
            if not m:
                raise ValueError('unclosed markup at %d: %r' % (at, text[at:at + 12]))
            name, operand = m.group(1), m.group(2)
            if name == 'close':
                if m.end() != len(text) or operand is not None:
                    raise ValueError('{close} ends a message: it may only come last')
                out.append(CLOSE)
            elif name in CONTROLS:
                lead, allowed = CONTROLS[name]
                out += bytes(lead)
                if allowed is None:
                    if operand is not None:
                        raise ValueError('{%s} takes no number' % name)
                else:
                    if operand is None or int(operand) not in allowed:
                        raise ValueError('{%s N}: N out of range (%s)' % (name, operand))
                    out.append(int(operand))
            else:
                raise ValueError('unknown markup {%s}' % name)
            at = m.end()
        elif ch == '\n':
            out.append(NEW_LINE)
            at += 1
        elif ch in LETTERS:
            out.append(LETTERS[ch])
            at += 1
        else:
            raise ValueError('no letter for %r' % ch)
    return bytes(out)


def message_block(pages):
    """The message block of {page: text} in page order; a text that does not
    close its box ends with 0xFF. Pages are one byte."""
    out = bytearray([END])
    for page in sorted(pages):
        if not 0 <= page <= 255:
            raise ValueError('page %r: a page number is one byte' % (page,))
        body = encode(pages[page])
        out += bytes([HEADER, page]) + body
        if not body.endswith(bytes([CLOSE])):
            out.append(END)
    return bytes(out)


def find_page(block, page):
    """Where the text of `page` starts in `block`, or None: the scan for an end
    byte, 0xFE and the page, resuming three bytes further after a miss."""
    at = 0
    while at + 2 < len(block):
        if block[at] in (END, CLOSE) and block[at + 1] == HEADER and block[at + 2] == page:
            return at + 3
        at += 3 if block[at] in (END, CLOSE) else 1
    return None


# The "messages" fixture: room 431 with three pages (the first of two parts)
# and an alternate block of one page.
FIXTURE_PAGES = {1: 'AB{page}CD', 2: 'Fine day.\nGo on?{choice 2}', 7: 'Bye{close}'}
FIXTURE_ALTERNATE = {1: 'Alt'}


def fixture_messages():
    block = message_block(FIXTURE_PAGES)
    rooms = {431: rb.room_parts(scripts=[], messages=[block, message_block(FIXTURE_ALTERNATE)])}
    facts = {'room': 431, 'block': block.hex(),
             'pages': {str(p): find_page(block, p) for p in FIXTURE_PAGES}}
    return rooms, facts


# Opcodes of the dialogue fixture.
OPEN_BOX, WAIT_PAGE, BOX_RECT, OPEN_FRAMED, FADE_TO_BLACK, WAIT_FADE = 13, 34, 208, 209, 133, 156


def fixture_dialogue():
    """Room 431 whose actor of type 1 opens a bottom box on page 1 ("AB", a
    page break, "CD"), waits until it closes, sets var[130], opens a framed
    box on page 2 in the rectangle (40, 40, 200, 60), fades to black over
    10 frames, waits for the fade, sets var[131] and sleeps."""
    t1 = (rb.Script()
          .op(OPEN_BOX, 1)
          .op(WAIT_PAGE, 1)
          .op('assign', (rb.VAR, 130), 1)
          .op(BOX_RECT, 40, 40, 200, 60)
          .op(OPEN_FRAMED, 2)
          .op(FADE_TO_BLACK, 10)
          .op(WAIT_FADE)
          .op('assign', (rb.VAR, 131), 1)
          .label('sleep')
          .op('wait', 1)
          .op('jump', 'sleep'))
    block = message_block({1: 'AB{page}CD', 2: 'EF'})
    # The menus' start-up selects the alternate block; both hold the same pages.
    rooms = {431: rb.room_parts(scripts=[None, t1], spawn=[(1, 0)], messages=[block, block])}
    facts = {'room': 431, 'status': 0, 'variables': {'130': 1, '131': 1},
             'box_rect': [40, 40, 200, 60], 'first_letters': [20, 174],
             'picture': DIALOGUE_PICTURE}
    return rooms, facts


# 16 clear bytes of the dialogue font page that the boot reads: the start of
# texel row 250, below every letter cell and above the CLUT. disc_build.py
# turns the archive entry and byte position into a sector and an offset; in
# VRAM the bytes are the 8 units from (320, 250).
DIALOGUE_PICTURE = {'entry': 10, 'at': 8 + 12 + 2 * 16 + 12 + 128 * 250, 'length': 16,
                    'vram': [320, 250]}


rb.FIXTURES['messages'] = fixture_messages
rb.FIXTURES['dialogue'] = fixture_dialogue


def self_test():
    """Checks against hand-made bytes; returns the failures."""
    failures = []

    def check(name, got, want):
        if got != want:
            failures.append('%s: %r != %r' % (name, got, want))

    check('letters', encode("Ay0 .z/"), bytes([16, 72, 0, 15, 47, 73, 76]))
    check('controls', encode('A\n{page}{name}{red}{normal}{wait}{number}'),
          bytes([16, 0xF7, 0xF8, 0xFA, 0xFB, 4, 0xFB, 5, 0xFB, 6, 0xFB, 8]))
    check('operands', encode('{pause 30}{choice 3}{icon 2}{glyph 10}{byte 77}'),
          bytes([0xFB, 7, 30, 0xFB, 9, 3, 0xFB, 2, 0xFB, 10, 77]))
    check('block', message_block({1: 'AB{page}CD', 2: 'E{close}', 3: 'F'}),
          bytes([0xFF, 0xFE, 1, 16, 17, 0xF8, 18, 19, 0xFF, 0xFE, 2, 20, 0xF9,
                 0xFE, 3, 21, 0xFF]))
    block = message_block({1: 'AB{page}CD', 2: 'E{close}', 3: 'F'})
    check('find page 1', find_page(block, 1), 3)
    check('find page 3 after a closing message', find_page(block, 3), 15)
    check('absent page', find_page(block, 4), None)
    for bad in ['#', '{close}A', '{pause 255}', '{pause 249}', '{choice 0}', '{glyph 9}',
                '{byte 247}', '{wait 1}', '{bogus}', '{pause}', 'A{']:
        try:
            encode(bad)
            failures.append('accepted %r' % bad)
        except ValueError:
            pass
    try:
        message_block({256: 'A'})
        failures.append('accepted page 256')
    except ValueError:
        pass
    return failures


def main(argv):
    if argv[1:] == ['--self-test']:
        failures = self_test()
        for f in failures:
            print('FAIL', f)
        print('%d passed, %d failed' % (1 if not failures else 0, 1 if failures else 0))
        return 1 if failures else 0
    pages = {}
    for arg in argv[1:]:
        page, _, text = arg.partition('=')
        pages[int(page)] = text
    try:
        print(message_block(pages).hex())
    except ValueError as e:
        print('room_messages: %s' % e, file=sys.stderr)
        return 2
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
