#!/usr/bin/env python3
"""Joins test sources into one translation unit.

Most of a test source's compile time goes to the headers it shares with the
others (GoogleTest, the JSON library, the standard library) and to the
template code they instantiate; compiled together, a batch pays for them
once. Each source keeps to itself: its leading preprocessor lines (the
includes) come first, with quoted includes made absolute so they resolve as
they would beside the source, and the rest is wrapped in a namespace of its
own, so helpers of the same name in two sources do not meet. Line markers
keep compiler messages and test failure reports on the source's own lines,
and the macros a source defines are undefined after it.

    unity_source.py <output.cpp> <source.cpp>...
"""

import os
import re
import sys

_DEFINE = re.compile(r"^\s*#\s*define\s+([A-Za-z_][A-Za-z0-9_]*)")
_QUOTED = re.compile(r'^(\s*#\s*include\s*)"([^"]+)"(.*)$')
_NAMESPACE = re.compile(r"^namespace ([A-Za-z_][A-Za-z0-9_:]*)\s*(\{)?\s*$")


def _head_length(lines):
    """Number of leading lines that are blank, comments or preprocessor."""
    in_comment = False
    continued = False
    for index, line in enumerate(lines):
        text = line.strip()
        if in_comment:
            if "*/" in text:
                in_comment = False
            continue
        if continued:
            continued = text.endswith("\\")
            continue
        if not text or text.startswith("//"):
            continue
        if text.startswith("/*"):
            in_comment = "*/" not in text
            continue
        if text.startswith("#"):
            continued = text.endswith("\\")
            continue
        return index
    return len(lines)


def _absolute_include(line, folder):
    match = _QUOTED.match(line)
    if not match:
        return line
    candidate = os.path.join(folder, match.group(2))
    if not os.path.isfile(candidate):
        return line
    return '%s"%s"%s' % (match.group(1), os.path.abspath(candidate), match.group(3))


def _reopened(body):
    """A source that reopens a namespace of the headers (to put its fixtures
    beside the support code) opens one of its own inside the wrapper: it
    sees the headers' one through a using-directive."""
    lines = list(body)
    for index, line in enumerate(lines):
        match = _NAMESPACE.match(line)
        if not match:
            continue
        name = match.group(1)
        if match.group(2):
            lines[index] = line + " using namespace ::%s;" % name
        elif index + 1 < len(lines) and lines[index + 1].strip() == "{":
            lines[index + 1] += " using namespace ::%s;" % name
    return lines


def _quoted(path):
    return path.replace("\\", "\\\\").replace('"', '\\"')


def join(sources):
    out = ["// Generated from %d test sources; edit the sources instead.\n" % len(sources)]
    for number, path in enumerate(sources):
        path = os.path.abspath(path)
        folder = os.path.dirname(path)
        with open(path, encoding="utf-8") as source:
            lines = source.read().split("\n")
        head = _head_length(lines)
        macros = []
        for line in lines:
            match = _DEFINE.match(line)
            if match and match.group(1) not in macros:
                macros.append(match.group(1))
        out.append('#line 1 "%s"\n' % _quoted(path))
        out.extend(_absolute_include(line, folder) + "\n" for line in lines[:head])
        out.append("namespace vq_unity_%d\n{\n" % number)
        out.append('#line %d "%s"\n' % (head + 1, _quoted(path)))
        out.extend(line + "\n" for line in _reopened(lines[head:]))
        out.append("} // namespace vq_unity_%d\n" % number)
        out.extend("#undef %s\n" % name for name in macros)
    return "".join(out)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write("usage: unity_source.py <output.cpp> <source.cpp>...\n")
        return 2
    text = join(argv[2:])
    output = argv[1]
    # Leave an unchanged output alone so its object is not compiled again.
    try:
        with open(output, encoding="utf-8") as existing:
            if existing.read() == text:
                return 0
    except OSError:
        pass
    temporary = output + ".tmp"
    with open(temporary, "w", encoding="utf-8") as stream:
        stream.write(text)
    os.replace(temporary, output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
