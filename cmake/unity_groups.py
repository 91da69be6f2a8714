#!/usr/bin/env python3
"""Groups each product library's C++ sources into joined translation units.

A joined unit parses the headers its sources share once, most of the compile
time of this code base. Two sources may share a unit only if nothing file-local
of one (a static or anonymous-namespace function, type, constant or macro)
meets a name of the other: a static function or variable, a macro or a
namespace used whole (`using namespace`) of one would silently take the place
of what the other means by that name. Sources whose file-local names (read
from their objects), macros or used namespaces meet the other's names are
never joined; the groups are then checked by trial: each candidate
unit is compiled with every build's flags, and a source that breaks it moves
on to a later group.

    cmake/unity_groups.py <build dir>... > cmake/unity_groups.cmake

Give the release and the sanitizer build (their compile commands are read;
each group is compiled with both compilers' flags). A source not in any group is compiled on its own, so a new source
never breaks the build; run this again after adding sources to group them.
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

# The libraries whose sources are joined, and the largest group. Joined
# sources share one archive member, which a program links whole: libraries
# whose test programs link only the part they test (the title's, which leave
# out the game it calls into) or replace part of (the sound tests' kernel)
# are not joined, and the mod table, which a test program defines in its own
# way, stays on its own.
TARGETS = [
    "vq_mods", "game_rooms", "game_gameplay", "vq_modhost", "game_runtime", "lumo_platform",
    "vq_host", "sdl3layer", "game_render", "game_effects", "game_sound", "vq_chd",
]
GROUP = 20
ALONE = {"mods/builtin/vq_mods.cpp"}

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def commands(build):
    """Per target: {source: argument list} of the build's C++ compiles."""
    out = {}
    for c in json.load(open(os.path.join(build, "compile_commands.json"))):
        src = c["file"]
        if not src.endswith(".cpp") or not src.startswith(ROOT + "/"):
            continue
        args = shlex.split(c["command"])
        obj = args[args.index("-o") + 1]
        m = re.search(r"CMakeFiles/([A-Za-z0-9_]+)\.dir/", obj)
        if not m or m.group(1) not in TARGETS:
            continue
        out.setdefault(m.group(1), {})[src] = (args, c["directory"])
    return out


def flags(args):
    """The compile flags without the source and the object."""
    keep = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-MD", "-MMD"):
            continue
        keep.append(a)
    return keep


def plain(name):
    """A demangled symbol's own name, without scope, template or parameters."""
    name = name.split("(anonymous namespace)::")[-1]
    return name.split("(", 1)[0].split("<", 1)[0].rsplit("::", 1)[-1]


def symbols(args, directory, source):
    """What a source keeps to itself and what it names of others: its file-
    local functions and data, the names it defines for others or uses, the
    macros it leaves defined, its identifiers and its exported symbols.
    Compiled without optimisation, so that nothing is inlined away; None if
    it does not compile on its own."""
    with tempfile.TemporaryDirectory() as tmp:
        obj = os.path.join(tmp, "o.o")
        r = subprocess.run(flags(args) + ["-O0", "-g0", "-c", source, "-o", obj], cwd=directory,
                           capture_output=True)
        if r.returncode != 0:
            return None
        listed = subprocess.run(["nm", obj], capture_output=True, text=True).stdout
        demangled = subprocess.run(["nm", "-C", obj], capture_output=True, text=True).stdout
    exported = set()
    for line in listed.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "TDBR":
            exported.add(parts[2])
    local, named, scoped = set(), set(), {}
    for line in demangled.splitlines():
        kind, name = line[17:18], line[19:]
        if not name or name.startswith("_") or "." in name.split("(")[0]:
            continue
        if kind in "tbdr" or "(anonymous namespace)::" in name:
            local.add(plain(name))
        else:
            named.add(plain(name))
        scope = name.split("(", 1)[0].split("<", 1)[0].rsplit("::", 1)
        if len(scope) == 2:
            scoped.setdefault(scope[0].split("(anonymous namespace)::")[-1], set()).add(scope[1])
    text = open(source).read()
    macros = set()
    for m in re.finditer(r"^\s*#\s*(define|undef)\s+(\w+)", text, re.M):
        (macros.add if m.group(1) == "define" else macros.discard)(m.group(2))
    words = set(re.findall(r"\b[A-Za-z_]\w*\b", text))
    # A macro the source defines as well is its own, unless it asks first
    # whether one is defined.
    tested = set()
    for line in re.findall(r"^\s*#\s*(?:if|ifdef|ifndef|elif)\b(.*)$", text, re.M):
        tested |= set(re.findall(r"\b[A-Za-z_]\w*\b", line))
    words -= macros - tested
    usings = set(re.findall(r"^using namespace ([\w:]+);", text, re.M))
    return {"local": local, "named": named, "macros": macros, "words": words,
            "usings": usings, "scoped": scoped, "exported": exported}


def meet(a, b, scopes):
    """Whether something one source keeps to itself meets a name of the other:
    a file-local function or variable one of the other's symbols, a macro or
    a name of a namespace it uses whole (`scopes`: namespace -> names) any
    identifier of the other."""
    def leaks(x, y):
        return x["macros"] & y["words"] or any(
            scopes.get(n, set()) & y["words"] for n in x["usings"] - y["usings"])
    return bool(a["local"] & (b["local"] | b["named"]) or b["local"] & a["named"] or
                leaks(a, b) or leaks(b, a))


def wrapped_symbols():
    """The symbols test programs replace at link time (--wrap): a call from
    a joined neighbour of their source would not be replaced."""
    found = set()
    for folder, _, files in os.walk(os.path.join(ROOT, "tests")):
        if "CMakeLists.txt" in files:
            text = open(os.path.join(folder, "CMakeLists.txt")).read()
            found |= set(re.findall(r"\b_Z\w+", text))
    return found


def check(sources, builds, target):
    """None if the joined unit compiles with every build's flags, else the
    index of the first source that breaks it."""
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as f:
        for s in sources:
            f.write('#include "%s"\n' % s)
        unit = f.name
    try:
        for cmds in builds:
            args, directory = cmds[target][sources[0]]
            # A full compile: some warnings need the optimiser (inlining
            # across the joined sources).
            r = subprocess.run(flags(args) + ["-c", unit, "-o", unit + ".o"], cwd=directory,
                               capture_output=True, text=True)
            if r.returncode == 0:
                continue
            m = re.search(re.escape(unit) + r":(\d+)", r.stderr)
            if m:
                return int(m.group(1)) - 1
            for i, s in enumerate(sources):
                if s + ":" in r.stderr:
                    return i
            return len(sources) - 1
        return None
    finally:
        for path in (unit, unit + ".o"):
            if os.path.exists(path):
                os.unlink(path)


def group_target(target, builds, pool):
    first = builds[0][target]
    base = flags(next(iter(first.values()))[0])
    # Sources with flags of their own stay on their own.
    sources = sorted(s for s, (a, _) in first.items()
                     if all(s in b.get(target, {}) for b in builds) and flags(a) == base and
                     os.path.relpath(s, ROOT) not in ALONE)
    found = pool.map(lambda s: symbols(first[s][0], first[s][1], s), sources)
    wrapped = wrapped_symbols()
    names = {s: got for s, got in zip(sources, found)
             if got is not None and not got["exported"] & wrapped}
    pending = [s for s in sources if s in names]
    scopes = {}
    for got in names.values():
        for scope, members in got["scoped"].items():
            scopes.setdefault(scope, set()).update(members)
    groups = []
    # Each round starts a group with the first source left; the ones that
    # do not fit wait for a later round.
    while pending:
        group, later = [], []
        for s in pending:
            if len(group) >= GROUP or any(meet(names[s], names[g], scopes) for g in group):
                later.append(s)
                continue
            group.append(s)
        while len(group) > 1:
            bad = check(group, builds, target)
            if bad is None:
                break
            later.append(group.pop(max(bad, 1)))
        if len(group) > 1:
            groups.append(group)
        pending = sorted(later)
    return target, groups


def main():
    builds = [commands(b) for b in sys.argv[1:]]
    if not builds:
        sys.exit("usage: unity_groups.py <build dir>...")
    targets = [t for t in TARGETS if all(t in b for b in builds)]
    jobs = len(os.sched_getaffinity(0))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool, \
            concurrent.futures.ThreadPoolExecutor(jobs) as inner:
        results = dict(pool.map(lambda t: group_target(t, builds, inner), targets))
    print("# Joined translation units of the product libraries (cmake/unity_groups.py).")
    print("# Written by the tool: a source not named here is compiled on its own.")
    for target in targets:
        groups = results[target]
        if not groups:
            continue
        print("vq_unity_groups(%s" % target)
        for i, group in enumerate(groups):
            print("  GROUP")
            for s in group:
                print("    %s" % os.path.relpath(s, ROOT))
        print(")")


if __name__ == "__main__":
    main()
