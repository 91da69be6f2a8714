#!/usr/bin/env python3
"""Keeps the commands of README.md and docs/ true.

Every command sits in a fenced block whose info string says who runs it:
  sh          run here, by `check` (the DocCommands test)
  sh ci       run by CI, by `ci`, on the real tree (they build or test everything)
  sh disc     needs the user's own disc image: checked, not run
  sh display  needs a display or a GPU: checked, not run
Blocks of other languages (text, toml, json, ini) are listings, not commands.

Usage:
  doc_commands.py check SOURCE_DIR BINARY_DIR   runs the sh blocks in a scratch
      folder (the source tree linked in, build/ holding the built programs) and
      checks the others: shell syntax, scripts, make targets, program options.
  doc_commands.py ci [SOURCE_DIR]               runs the `sh ci` blocks in
      SOURCE_DIR, but the lines .ci/run runs itself (and `make fuzz`,
      which `make test` runs).
"""
import glob
import os
import re
import shlex
import subprocess
import sys
import tempfile
import time

TAGS = ('', 'ci', 'disc', 'display')
LISTINGS = ('text', 'toml', 'json', 'ini')
FENCE = re.compile(r'^```(.*)$')


def pages(source):
    """README.md first, then docs/*.md by name."""
    return [os.path.join(source, 'README.md')] + sorted(glob.glob(os.path.join(source, 'docs', '*.md')))


def blocks(path):
    """(tag, first line number, [commands]) of each command block; errors of the page."""
    found, errors = [], []
    lines = open(path, encoding='utf-8').read().split('\n')
    i = 0
    previous_blank = True
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            if previous_blank and lines[i].startswith('    ') and lines[i].strip() \
                    and not re.match(r'\s*([-*]|\d+\.)\s', lines[i]):
                errors.append('%s:%d: an indented code block; use a fence' % (path, i + 1))
            previous_blank = not lines[i].strip()
            i += 1
            continue
        info = m.group(1).split()
        start = i + 1
        body = []
        i += 1
        while i < len(lines) and not lines[i].startswith('```'):
            body.append(lines[i])
            i += 1
        if i == len(lines):
            errors.append('%s:%d: a fence that never closes' % (path, start))
        i += 1
        previous_blank = True
        if info and info[0] in LISTINGS:
            continue
        if not info or info[0] != 'sh' or len(info) > 2 or (info[1:] and info[1] not in TAGS):
            errors.append('%s:%d: fence "%s": use sh, sh ci, sh disc or sh display'
                          % (path, start, m.group(1)))
            continue
        commands, pending = [], ''
        for line in body:
            if line.endswith('\\'):
                pending += line[:-1] + ' '
                continue
            command = (pending + line).strip()
            pending = ''
            if command:
                commands.append(command)
        found.append((info[1] if len(info) > 1 else '', start, commands))
    return found, errors


def make_targets(source):
    targets = set()
    for line in open(os.path.join(source, 'Makefile'), encoding='utf-8'):
        m = re.match(r'^([A-Za-z0-9_.-]+(?:\s+[A-Za-z0-9_.-]+)*)\s*:(?!=)', line)
        if m:
            targets.update(m.group(1).split())
    return targets


def help_text(program, env, subcommands=()):
    """The program's --help, and its subcommands' after it."""
    text = ''
    for sub in ('',) + tuple(subcommands):
        r = subprocess.run([program] + ([sub] if sub else []) + ['--help'], capture_output=True,
                           text=True, env=env, timeout=60)
        text += r.stdout + r.stderr
    return text


def check_words(words, source, targets, helps, where):
    """Errors of one command that is not run: its scripts, targets and options."""
    errors = []
    if not words:
        return errors
    program = words[0]
    if '/' in program and not program.startswith('build/') and \
            not os.path.exists(os.path.join(source, program)):
        errors.append('%s: no such script %s' % (where, program))
    options = []
    if program == 'make':
        for w in words[1:]:
            if '=' in w:
                name, value = w.split('=', 1)
                if name == 'ARGS':
                    options += shlex.split(value)
            elif w not in targets:
                errors.append('%s: no make target %s' % (where, w))
        if 'run' in words[1:]:
            program = 'build/VantorQel'
    else:
        options = words[1:]
    name = os.path.basename(program)
    if name in helps:
        for w in options:
            flag = w.split('=', 1)[0]
            if flag.startswith('--') and flag != '--help' and flag not in helps[name]:
                errors.append('%s: %s has no option %s' % (where, name, flag))
    return errors


def scratch_tree(source, binary, root):
    for entry in os.listdir(source):
        if entry in ('build', '.git') or entry.startswith('build-'):
            continue
        os.symlink(os.path.join(source, entry), os.path.join(root, entry))
    os.makedirs(os.path.join(root, 'build'))
    for entry in ('VantorQel', 'vq_save_editor', 'samples', 'IBMPlexSans-LICENSE.txt'):
        target = os.path.join(binary, entry)
        if os.path.exists(target):
            os.symlink(target, os.path.join(root, 'build', entry))


def check(source, binary):
    source, binary = os.path.abspath(source), os.path.abspath(binary)
    errors = []
    with tempfile.TemporaryDirectory(prefix='vq_docs_') as root:
        scratch_tree(source, binary, root)
        env = {k: v for k, v in os.environ.items()
               if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'SDL_VIDEODRIVER', 'LUMO_HEADLESS')}
        env.update({'VQ_CONFIG_HOME': os.path.join(root, 'config'),
                    'HOME': os.path.join(root, 'home'), 'XDG_DATA_HOME': os.path.join(root, 'data'),
                    'XDG_STATE_HOME': os.path.join(root, 'state'),
                    'SDL_AUDIODRIVER': 'dummy', 'LUMO_AUDIO_CLOCK': 'video'})
        os.makedirs(env['HOME'])
        helps = {'VantorQel': help_text(os.path.join(binary, 'VantorQel'), env)}
        editor = os.path.join(binary, 'vq_save_editor')
        subs = re.findall(r'^  ([a-z][a-z-]+) ', help_text(editor, env), re.M)
        helps['vq_save_editor'] = help_text(editor, env, subs)
        targets = make_targets(source)
        ran = 0
        for page in pages(source):
            found, page_errors = blocks(page)
            errors += page_errors
            shown = os.path.relpath(page, source)
            for tag, line, commands in found:
                for command in commands:
                    where = '%s:%d: %s' % (shown, line, command)
                    syntax = subprocess.run(['bash', '-n', '-c', command], capture_output=True,
                                            text=True)
                    if syntax.returncode != 0:
                        errors.append('%s: %s' % (where, syntax.stderr.strip()))
                        continue
                    try:
                        words = shlex.split(command.split('|')[-1])
                    except ValueError as e:
                        errors.append('%s: %s' % (where, e))
                        continue
                    errors += check_words(words, source, targets, helps, where)
                    if tag:
                        continue
                    started = time.monotonic()
                    r = subprocess.run(['bash', '-e', '-o', 'pipefail', '-c', command], cwd=root,
                                       env=env, capture_output=True, text=True, timeout=300,
                                       stdin=subprocess.DEVNULL)
                    ran += 1
                    print('%.1f s  %s' % (time.monotonic() - started, where), flush=True)
                    if r.returncode != 0:
                        errors.append('%s: exit %d\n%s%s' % (where, r.returncode, r.stdout[-2000:],
                                                              r.stderr[-2000:]))
        print('%d commands run' % ran)
    for e in errors:
        print(e, file=sys.stderr)
    return 1 if errors else 0


def ci(source):
    source = os.path.abspath(source)
    own = set()
    run_file = os.path.join(source, '.ci', 'run')
    for line in open(run_file, encoding='utf-8'):
        own.add(line.strip())
    # `make test`'s graph ends in the fuzz runs.
    if 'make test' in own:
        own.add('make fuzz')
    for page in pages(source):
        found, errors = blocks(page)
        if errors:
            print('\n'.join(errors), file=sys.stderr)
            return 1
        for tag, _, commands in found:
            if tag != 'ci':
                continue
            for command in commands:
                if command in own:
                    print('doc_commands: %s (run by .ci/run)' % command)
                    continue
                print('doc_commands: %s' % command, flush=True)
                if subprocess.run(['bash', '-e', '-o', 'pipefail', '-c', command],
                                  cwd=source).returncode != 0:
                    print('doc_commands: failed: %s (%s)' % (command, os.path.relpath(page, source)),
                          file=sys.stderr)
                    return 1
    return 0


def main():
    if len(sys.argv) == 4 and sys.argv[1] == 'check':
        return check(sys.argv[2], sys.argv[3])
    if len(sys.argv) in (2, 3) and sys.argv[1] == 'ci':
        return ci(sys.argv[2] if len(sys.argv) == 3 else os.path.join(os.path.dirname(__file__), '..'))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main())
