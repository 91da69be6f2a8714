#!/usr/bin/env python3
"""The include part of the layer check: a planted tree with one include that
runs against the game's order fails, naming the file, the line and the
include; the same tree without it passes, and so does the real tree.

usage: include_order_test.py CHECK_LAYERS_PY SOURCE_DIR
"""
import os
import subprocess
import sys
import tempfile

# The clean planted tree: each game area including one below it, and the
# mod host including only its own headers.
CLEAN = {
    'game/sound/driver.h': '#pragma once\n',
    'game/runtime/game_state.h': '#pragma once\n#include "game/sound/driver.h"\n',
    'game/runtime/scripts/script_flow_ops.cpp': '#include "game/runtime/game_state.h"\n',
    'game/render/view_state.h': '#pragma once\n#include "game/runtime/game_state.h"\n',
    'game/gameplay/battle/battle.h': '#pragma once\n#include "game/render/view_state.h"\n',
    'game/title/title_screen.cpp': '#include "game/gameplay/battle/battle.h"\n',
    'game/effects/fx_math.h': '#pragma once\n#include "game/gameplay/battle/battle.h"\n',
    'game/rooms/m273/room_m273.cpp': '#include "../../effects/fx_math.h"\n',
    'mods/host/lifecycle/vq_hook.h': '#pragma once\n',
    'mods/host/lifecycle/vq_hook.cpp': '#include "mods/host/lifecycle/vq_hook.h"\n',
}

# {name, file, line planted at its end, words the failure must name}
PLANTED = [
    ('runtime script includes a battle header', 'game/runtime/scripts/script_flow_ops.cpp',
     '#include "game/gameplay/battle/battle.h"',
     ['game/runtime/scripts/script_flow_ops.cpp:2', 'game/gameplay/battle/battle.h', 'game/gameplay']),
    ('renderer includes an effects header by a relative path', 'game/render/view_state.h',
     '#include "../effects/fx_math.h"', ['game/render/view_state.h:3', '../effects/fx_math.h']),
    ('gameplay includes a room module', 'game/gameplay/battle/battle.h',
     '#include "game/rooms/m273/room_m273.cpp"', ['game/gameplay/battle/battle.h:3', 'game/rooms']),
    ('sound driver includes the runtime', 'game/sound/driver.h', '#include <game/runtime/game_state.h>',
     ['game/sound/driver.h:2', 'game/runtime/game_state.h']),
    ('runtime includes a built-in mod', 'game/runtime/game_state.h', '#include "mods/builtin/cheats/cheats.h"',
     ['game/runtime/game_state.h:3', 'mods/builtin/cheats/cheats.h', 'built-in mods']),
    ('mod host includes the game state', 'mods/host/lifecycle/vq_hook.cpp', '#include "game/runtime/game_state.h"',
     ['mods/host/lifecycle/vq_hook.cpp:2', 'game/runtime/game_state.h', 'mod host']),
]


def plant(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as f:
            f.write(text)


def run(check, source):
    done = subprocess.run([sys.executable, check, '--includes', source], capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def main():
    check, source = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as root:
        plant(root, CLEAN)
        code, out = run(check, root)
        if code != 0:
            failures.append(f'clean planted tree: expected a pass, got {code}:\n{out}')
    for name, path, line, words in PLANTED:
        with tempfile.TemporaryDirectory() as root:
            files = dict(CLEAN)
            files[path] = files[path] + line + '\n'
            plant(root, files)
            code, out = run(check, root)
            lines = out.strip().splitlines()
            if code != 1 or len(lines) != 1 or not all(w in lines[0] for w in words):
                failures.append(f'{name}: expected one failure naming {words}, got {code}:\n{out}')
    code, out = run(check, source)
    if code != 0:
        failures.append(f'real tree: expected a pass, got {code}:\n{out}')
    for failure in failures:
        print(failure)
    print(f'{len(PLANTED) + 2 - len(failures)} of {len(PLANTED) + 2} cases hold')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
