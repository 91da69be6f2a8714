#!/usr/bin/env python3
"""Checks that the libraries of the build depend one way.

Configures the source tree into a scratch folder with `cmake --graphviz`, then
checks the link graph: no cycle, the game libraries reach no host library, the
mod host reaches no game library and no built-in mod, Lumo's core reaches not
its platform layer, and the editor reaches nothing of the game. Lumo's core
sources must not include platform headers either.

The includes follow the same order: a file under game/<area>/ (any depth)
includes only headers of its own area and of the areas it links (GAME_BELOW),
and the mod host includes nothing of the game or the built-in mods.
`--includes` runs only that part, without configuring (it needs no build).

usage: check_layers.py SOURCE_DIR SCRATCH_DIR
       check_layers.py --includes SOURCE_DIR
"""
import os
import re
import subprocess
import sys


def load_graph(source, scratch):
    dot = os.path.join(scratch, 'graph.dot')
    subprocess.run(['cmake', '-S', source, '-B', os.path.join(scratch, 'build'), '-G', 'Ninja',
                    '-DVQ_BUILD_TESTS=OFF', '--graphviz=' + dot],
                   check=True, stdout=subprocess.DEVNULL)
    names, edges = {}, {}
    with open(dot) as f:
        for line in f:
            m = re.match(r'\s*"(node\d+)" \[ label = "([^"]+)"', line)
            if m:
                names[m.group(1)] = m.group(2)
            m = re.match(r'\s*"(node\d+)" -> "(node\d+)"', line)
            if m:
                edges.setdefault(m.group(1), set()).add(m.group(2))
    graph = {name: set() for name in names.values()}
    for a, targets in edges.items():
        graph[names[a]].update(names[b] for b in targets)
    return graph


def find_cycle(graph):
    state, stack = {}, []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def reach(graph, start):
    seen, todo = set(), [start]
    while todo:
        for nxt in graph.get(todo.pop(), ()):
            if nxt not in seen:
                seen.add(nxt)
                todo.append(nxt)
    return seen


# The game areas each game area may include besides its own, as
# game/CMakeLists.txt links them: the sound driver, then the runtime, at the
# bottom; the rooms on top.
GAME_BELOW = {
    'sound': set(),
    'runtime': {'sound'},
    'render': {'runtime', 'sound'},
    'gameplay': {'render', 'runtime', 'sound'},
    'title': {'gameplay', 'render', 'runtime', 'sound'},
    'effects': {'gameplay', 'render', 'runtime', 'sound'},
    'rooms': {'effects', 'gameplay', 'render', 'runtime', 'sound'},
}
# Includes of the game the mod host still has, by file name: the pointers and
# records these name are bound at start. No other may be added.
MODHOST_GAME_INCLUDES = {
    ('vq_checkpoint.cpp', 'game/runtime/game_state.h'),
    ('vq_disc_model.h', 'game/runtime/loading/archive.h'),
    ('vq_equip_sync.cpp', 'game/gameplay/battle/combat_record.h'),
    ('vq_game_api.cpp', 'game/runtime/game_state.h'),
    ('vq_main_menu.cpp', 'game/gameplay/menus/menu_widget.h'),
    ('vq_screen.cpp', 'game/gameplay/menus/menu_widget.h'),
}
SOURCE_SUFFIXES = ('.h', '.hpp', '.c', '.cpp', '.def', '.inc')
INCLUDE = re.compile(r'\s*#\s*include\s*["<]([^">]+)[">]')


def game_area(path):
    """The game area of a repository path (game/<area>/...), or None."""
    parts = path.split('/')
    if len(parts) > 2 and parts[0] == 'game' and parts[1] in GAME_BELOW:
        return parts[1]
    return None


def include_target(source, rel, name):
    """The repository path an include names: beside the including file when
    such a file exists there, else from the repository root."""
    beside = os.path.normpath(os.path.join(os.path.dirname(rel), name))
    if not beside.startswith('..') and os.path.isfile(os.path.join(source, beside)):
        return beside
    return os.path.normpath(name)


def check_includes(source):
    """Every include that runs against the game's order, one line each."""
    problems = []
    for top in ('game', os.path.join('mods', 'host')):
        for folder, dirs, files in os.walk(os.path.join(source, top)):
            dirs.sort()
            for entry in sorted(files):
                if not entry.endswith(SOURCE_SUFFIXES):
                    continue
                rel = os.path.relpath(os.path.join(folder, entry), source).replace(os.sep, '/')
                area = game_area(rel)
                with open(os.path.join(source, rel), errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = include_target(source, rel, m.group(1)).replace(os.sep, '/')
                        where = f'{rel}:{number}: includes {m.group(1)}'
                        if area:
                            other = game_area(target)
                            if other and other != area and other not in GAME_BELOW[area]:
                                problems.append(f'{where}: game/{area} sits below game/{other}')
                            elif target.startswith('mods/builtin/'):
                                problems.append(f'{where}: the game sits below the built-in mods')
                        elif (rel.startswith('mods/host/') and target.startswith(('game/', 'mods/builtin/'))
                              and (entry, target) not in MODHOST_GAME_INCLUDES):
                            problems.append(f'{where}: the mod host includes nothing of the game '
                                            'or the built-in mods')
    return problems


def report(problems, passed):
    for problem in problems:
        print(problem)
    if not problems:
        print(passed)
    return 1 if problems else 0


def main():
    if sys.argv[1] == '--includes':
        return report(check_includes(sys.argv[2]), 'every include keeps the game\'s order')
    source, scratch = sys.argv[1], sys.argv[2]
    graph = load_graph(source, scratch)
    problems = []
    cycle = find_cycle(graph)
    if cycle:
        problems.append('library cycle: ' + ' -> '.join(cycle))

    game = sorted(n for n in graph if n.startswith('game_'))
    rules = [(lib, 'vq_host', 'the game links no host library') for lib in game]
    rules += [('vq_modhost', lib, 'the mod host links no game library') for lib in game]
    rules += [('vq_modhost', 'vq_mods', 'the mod host links no built-in mod')]
    rules += [('lumo_core', 'lumo_platform', "Lumo's core stands below its platform layer")]
    for editor in ('vq_editor_core', 'vq_editor_gui', 'vq_editor_front', 'vq_save_editor'):
        for lib in game + ['lumo_core', 'vq_host', 'vq_modhost', 'vq_mods']:
            rules.append((editor, lib, 'the editor links nothing of the game'))
    rules += [('vq_editor_gui', 'vq_editor_front', 'the GUI includes no command-line parser')]
    rules += [('vq_editor_core', 'vq_editor_gui', 'the editor core knows no GUI')]
    for lib, bad, why in rules:
        if lib in graph and bad in reach(graph, lib):
            problems.append(f'{lib} reaches {bad}: {why}')
    for name in ('lumo_core', 'lumo_platform', 'vq_host', 'vq_modhost', 'game_runtime', 'vq_editor_core'):
        if name not in graph:
            problems.append(f'{name} is missing from the build graph')

    core = os.path.join(source, 'lumo', 'src', 'lumo')
    for entry in sorted(os.listdir(core)):
        with open(os.path.join(core, entry), errors='replace') as f:
            for number, line in enumerate(f, 1):
                if re.match(r'\s*#\s*include\s*"platform/', line):
                    problems.append(f'lumo/src/lumo/{entry}:{number}: the core includes a platform header')

    for area, below in GAME_BELOW.items():
        for other in sorted(below):
            if f'game_{area}' in graph and f'game_{other}' not in reach(graph, f'game_{area}'):
                problems.append(f'game_{area} does not link game_{other}, whose headers it may include')

    problems += check_includes(source)
    return report(problems, f'{len(graph)} targets, no cycle, every layer rule holds')


if __name__ == '__main__':
    sys.exit(main())
