#!/usr/bin/env python3
"""Writes a translation pack (.vqlang): a raw text.bin or a zip holding
text.bin and pictures.bin, from a JSON description. Written apart from the
game's reader so that tests compare two implementations.

usage: vqlang_build.py DESC.json OUT

DESC.json may also hold a list of descriptions: OUT is then a folder that
receives 0.vqlang, 1.vqlang, ... in their order.

DESC keys (all optional but code and name):
  version       1 to 4 (default 1)
  code, name    language code and name (UTF-8)
  texts         {key: hex of the text's bytes, 0xFF included}
  glyphs        [{"cp": n, "pixels": hex of 72 bytes}]            (v2+)
  letters       [{"cp", "code", "advance", "base", "metric" or "flags",
                  "pixels": hex of 72 bytes, "marks": [[fixed, anchor,
                  [[dx, row], ...]], ...]}]                        (v3+)
  stretches     [[code point, ...], ...]                          (v4)
  widths        [byte per glyph] or null                          (v4)
  name_letters  [code point per slot]                             (v4)
  pictures      [{"sector", "offset", "old": hex, "new": hex, "crc"}]
  zip           false, true, or {"text": member name, "pictures": member
                name, "stored": bool}
  letter_pad    bytes between the letters and the stretch index (v4;
                default: what aligns the index to 4)
  patch         [{"at": offset, "u32": value} or {"at": offset, "hex": ..}]
                applied to text.bin last
  append        hex appended to text.bin last
  pictures_patch  the same as patch, for pictures.bin
  raw_hex       the whole output as hex (anything else is ignored)
"""
import io
import json
import os
import struct
import sys
import zipfile
import zlib

HEADER = {1: 64, 2: 80, 3: 88, 4: 112}


def fnv1a(s):
    h = 0x811C9DC5
    for b in s.encode('utf-8'):
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def field(text, size):
    raw = text.encode('utf-8')[:size - 1]
    return raw + b'\0' * (size - len(raw))


def letter_record(l):
    base = l.get('base', 255)
    rec = struct.pack('<IBBBB', l['cp'], l.get('code', 0), l.get('advance', 0), base,
                      l.get('metric', l.get('flags', 0)))
    if base == 255:
        body = bytes.fromhex(l.get('pixels', '00' * 72))
    else:
        body = b''
        marks = l.get('marks', [])
        for m in range(3):
            fixed, anchor, points = marks[m] if m < len(marks) else (0, 0, [])
            b = struct.pack('<BBB', len(points), fixed, anchor)
            for dx, row in points[:8]:
                b += struct.pack('<bb', dx, row)
            body += b + b'\0' * (19 - len(b))
    return rec + body + b'\0' * (72 - len(body))


def text_bin(desc):
    version = desc.get('version', 1)
    texts = sorted(((fnv1a(k), bytes.fromhex(v)) for k, v in desc.get('texts', {}).items()))
    glyphs = desc.get('glyphs', [])
    letters = desc.get('letters', [])
    stretches = desc.get('stretches', [])
    widths = desc.get('widths')
    names = desc.get('name_letters', [])
    head = HEADER[version]
    entry_table = b''
    area = b''
    for key, text in texts:
        entry_table += struct.pack('<II', key, len(area))
        area += text
    text_off = head + len(entry_table)
    body = entry_table + area
    glyph_off = text_off + len(area)
    glyph_bytes = b''.join(struct.pack('<I', g['cp']) + bytes.fromhex(g.get('pixels', '00' * 72))
                           for g in glyphs)
    letter_off = glyph_off + len(glyph_bytes)
    letter_bytes = b''.join(letter_record(l) for l in letters)
    tail = b''
    v4 = b''
    if version >= 2:
        body += glyph_bytes
    if version >= 3:
        body += letter_bytes
    if version == 4:
        end = letter_off + len(letter_bytes)
        pad = desc.get('letter_pad', (-end) % 4)
        index_off = end + pad
        offsets = [0]
        points = []
        for s in stretches:
            points += s
            offsets.append(len(points))
        after = index_off + 4 * len(offsets) + 4 * len(points)
        width_off = after if widths is not None else 0
        width_bytes = bytes(widths) if widths is not None else b''
        after += len(width_bytes)
        names_off = after + (-after) % 4
        tail = (b'\0' * pad + b''.join(struct.pack('<I', o) for o in offsets) +
                b''.join(struct.pack('<I', p) for p in points) + width_bytes +
                b'\0' * (names_off - after) + b''.join(struct.pack('<I', n) for n in names))
        v4 = struct.pack('<IIIIII', index_off, len(stretches), len(points), width_off, names_off,
                         len(names))
    header = b'VQLG' + struct.pack('<III', version, len(texts), text_off)
    header += field(desc['code'], 16) + field(desc['name'], 32)
    if version >= 2:
        header += struct.pack('<IIII', glyph_off, len(glyphs), 76, 0)
    if version >= 3:
        header += struct.pack('<II', letter_off, len(letters))
    header += v4
    assert len(header) == head
    return patched(header + body + tail, desc.get('patch', [])) + bytes.fromhex(desc.get('append', ''))


def patched(data, patches):
    out = bytearray(data)
    for p in patches:
        raw = struct.pack('<I', p['u32']) if 'u32' in p else bytes.fromhex(p['hex'])
        out[p['at']:p['at'] + len(raw)] = raw
    return bytes(out)


def pictures_bin(pieces):
    table = b''
    data = b''
    for p in pieces:
        old = bytes.fromhex(p['old'])
        new = bytes.fromhex(p['new'])
        crc = p.get('crc', zlib.crc32(old) & 0xFFFFFFFF)
        table += struct.pack('<IHHII', p['sector'], p['offset'], len(new), crc, len(data))
        data += new
    return b'VQPX' + struct.pack('<III', 1, len(pieces), 16 + len(table)) + table + data


def build(desc):
    if 'raw_hex' in desc:
        return bytes.fromhex(desc['raw_hex'])
    text = text_bin(desc)
    z = desc.get('zip', False)
    if not z and 'pictures' not in desc:
        return text
    opts = z if isinstance(z, dict) else {}
    method = zipfile.ZIP_STORED if opts.get('stored') else zipfile.ZIP_DEFLATED
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, 'w', method) as out:
        out.writestr(opts.get('text', 'text.bin'), text)
        if 'pictures' in desc:
            pictures = patched(pictures_bin(desc['pictures']), desc.get('pictures_patch', []))
            out.writestr(opts.get('pictures', 'pictures.bin'), pictures)
    return buf.getvalue()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding='utf-8') as f:
        desc = json.load(f)
    if isinstance(desc, list):
        os.makedirs(sys.argv[2], exist_ok=True)
        for i, one in enumerate(desc):
            with open(os.path.join(sys.argv[2], '%d.vqlang' % i), 'wb') as f:
                f.write(build(one))
    else:
        with open(sys.argv[2], 'wb') as f:
            f.write(build(desc))
    print(sys.argv[2])


if __name__ == '__main__':
    main()
