#!/usr/bin/env python3
"""Checks that the libraries of the build depend one way.

Configures the source tree into a scratch folder with `cmake --graphviz`, then
checks the link graph: no cycle, the game libraries reach no host library, the
mod host reaches no game library and no built-in mod, Lumo's core reaches not
its platform layer, and the editor reaches nothing of the game. Lumo's core
sources must not include platform headers either.

usage: check_layers.py SOURCE_DIR SCRATCH_DIR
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


def main():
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

    for problem in problems:
        print(problem)
    if not problems:
        print(f'{len(graph)} targets, no cycle, every layer rule holds')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
