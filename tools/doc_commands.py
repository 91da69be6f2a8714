#!/usr/bin/env python3
"""Keeps the commands of README.md and docs/ true.

Every command sits in a fenced block whose info string says who runs it:
  sh          run here, by `check` (the DocCommands test)
  sh ci       run by CI, by `ci`, on the real tree (they build programs or test everything)
  sh disc     needs the user's own disc image: checked, not run
  sh display  needs a display or a GPU: checked, not run
Blocks of other languages (text, toml, json, ini) are listings, not commands.

Usage:
  doc_commands.py check SOURCE_DIR BINARY_DIR   runs the sh blocks in a scratch
      folder (the source tree linked in, build/ holding the built programs) and
      checks the others: shell syntax, scripts, make targets, program options;
      in every block, that the programs of build/ a command uses were built
      by a command before it.
  doc_commands.py ci [SOURCE_DIR]               runs the `sh ci` blocks in
      SOURCE_DIR, but the lines .ci/run runs itself (and `make fuzz`,
      which `make test` runs).
  doc_commands.py self-test SOURCE_DIR          checks the check of the build
      order (a command that uses a program of build/ that no command before it
      built) on small pages, then on SOURCE_DIR's.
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


# What each CMake target leaves in build/ that the pages' commands use. A build
# without a target leaves all of it; the make targets are read from make's own
# dry run, so a new one needs no entry here.
BUILD_OUTPUTS = {
    'VantorQel': ('VantorQel',),
    'vq_save_editor': ('vq_save_editor',),
    'vq_sample_card': ('samples',),
}
ALL_OUTPUTS = frozenset(o for outputs in BUILD_OUTPUTS.values() for o in outputs)
SEPARATORS = ('|', '||', '&', '&&', ';')


def simple_commands(command):
    """The words of each simple command of a line (split at pipes, && and ;)."""
    lexer = shlex.shlex(command, posix=True, punctuation_chars=True)
    lexer.whitespace_split = True
    found, words = [], []
    for word in lexer:
        if word in SEPARATORS:
            found.append(words)
            words = []
        else:
            words.append(word)
    return [w for w in found + [words] if w]


def cmake_builds(words):
    """(outputs, whole) of `cmake --build build ...`; None for any other command."""
    at = next((i for i in range(len(words) - 1)
               if words[i] == 'cmake' and words[i + 1] == '--build'), None)
    if at is None or at + 2 >= len(words) or words[at + 2].rstrip('/') not in ('build', './build'):
        return None
    targets, naming = [], False
    for w in words[at + 3:]:
        if w.startswith('--target='):
            targets.append(w.split('=', 1)[1])
        elif w in ('--target', '-t'):
            naming = True
        elif w.startswith('-'):
            naming = False
        elif naming:
            targets.append(w)
    if not targets or 'all' in targets:
        return set(ALL_OUTPUTS), True
    return {o for t in targets for o in BUILD_OUTPUTS.get(t, ())}, False


def command_builds(source, words, dry_runs):
    """(outputs, whole, cleans) of one simple command: what it leaves in build/,
    whether that is a build of everything, and whether it first removes build/."""
    if words[0] != 'make':
        found = cmake_builds(words)
        return (found[0], found[1], False) if found else (set(), False, False)
    settings = [w for w in words[1:] if '=' in w]
    outputs, whole, cleans = set(), False, False
    for target in [w for w in words[1:] if '=' not in w and not w.startswith('-')]:
        if target == 'clean':
            outputs, whole, cleans = set(), False, True
            continue
        key = tuple(settings + [target])
        if key not in dry_runs:
            env = {k: v for k, v in os.environ.items()
                   if k not in ('MAKEFLAGS', 'MFLAGS', 'MAKELEVEL', 'MAKEOVERRIDES')}
            r = subprocess.run(['make', '-n', '--no-print-directory', '-C', source] + list(key),
                               capture_output=True, text=True, env=env, timeout=60)
            # An unknown target builds nothing; check_words names it.
            dry_runs[key] = r.stdout.replace('\\\n', ' ').split('\n') if r.returncode == 0 else []
        for line in dry_runs[key]:
            try:
                lines = simple_commands(line)
            except ValueError:
                continue
            for line_words in lines:
                found = cmake_builds(line_words)
                if found:
                    outputs |= found[0]
                    whole = whole or found[1]
    return outputs, whole, cleans


def build_order_errors(source, paths, root):
    """Commands that use a program of build/ that no command before them built.

    The pages are read in order, as a reader meets them. A build of everything
    (`make test`, `cmake --build build`) serves only the lines after it in its
    own block: the pages offer it as the long way, and a reader who takes the
    short one (`make run`, `make editor`) skips it.
    """
    errors, built, dry_runs = [], set(), {}
    for page in paths:
        found, _ = blocks(page)
        shown = os.path.relpath(page, root)
        for _, line, commands in found:
            in_block = set()
            for command in commands:
                try:
                    simple = simple_commands(command)
                except ValueError:
                    continue
                for words in simple:
                    missing = []
                    for w in words:
                        parts = (w[2:] if w.startswith('./') else w).split('/')
                        if parts[0] == 'build' and len(parts) > 1 and parts[1] in ALL_OUTPUTS \
                                and parts[1] not in built | in_block and parts[1] not in missing:
                            missing.append(parts[1])
                    if missing:
                        errors.append('%s:%d: %s: no command before it builds %s'
                                      % (shown, line, command,
                                         ', '.join('build/' + m for m in missing)))
                        built.update(missing)
                    outputs, whole, cleans = command_builds(source, words, dry_runs)
                    if cleans:
                        built.clear()
                        in_block.clear()
                    (in_block if whole else built).update(outputs)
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
        errors += build_order_errors(source, pages(source), source)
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


EDITOR_COMMAND = 'build/vq_save_editor inspect build/samples/Vantor_Qel_Console_Sample_Card.srm'
NO_EDITOR = 'no command before it builds build/vq_save_editor'
# (what, README.md, docs/a.md, the errors expected)
ORDER_CASES = (
    ('the editor built after the game, its commands after both, on a later page too',
     '```sh disc\nmake run ARGS="--game d.cue"\n```\n\n```sh ci\nmake editor\n```\n\n'
     '```sh\n%s\n```\n' % EDITOR_COMMAND,
     '```sh\nbuild/VantorQel --help\ncp build/samples/x.srm build/card.srm\n```\n', []),
    ('the editor used after make run alone',
     '```sh disc\nmake run ARGS="--game d.cue"\n```\n\n```sh\n%s\n```\n' % EDITOR_COMMAND,
     '```sh\nbuild/vq_save_editor --help\n```\n',
     ['README.md:5: %s: %s, build/samples' % (EDITOR_COMMAND, NO_EDITOR)]),
    ('the editor built after its command',
     '```sh\n%s\n```\n\n```sh ci\nmake editor\n```\n' % EDITOR_COMMAND, '',
     ['README.md:1: %s: %s, build/samples' % (EDITOR_COMMAND, NO_EDITOR)]),
    ('a whole build serves its own block, not the next',
     '```sh ci\nmake test\n```\n\n```sh ci\ncmake --build build -j 8\nbuild/VantorQel --help\n```\n',
     '```sh\nbuild/vq_save_editor list-items\n```\n',
     ['docs/a.md:1: build/vq_save_editor list-items: %s' % NO_EDITOR]),
    ('a program after a pipe, the game built and the editor not',
     '```sh disc\nmake game JOBS=2\n```\n\n'
     '```sh\nprintf \'quit\\n\' | ./build/VantorQel --headless && build/vq_save_editor --help\n```\n', '',
     ["README.md:5: printf 'quit\\n' | ./build/VantorQel --headless && build/vq_save_editor --help: %s"
      % NO_EDITOR]),
    ('make clean removes what came before',
     '```sh ci\nmake editor\nmake clean\nbuild/vq_save_editor --help\n```\n', '',
     ['README.md:1: build/vq_save_editor --help: %s' % NO_EDITOR]),
)


def self_test(source):
    """The build-order check on small pages, and on the real ones; returns the failures."""
    source = os.path.abspath(source)
    failures = []
    for what, readme, page, expected in ORDER_CASES:
        with tempfile.TemporaryDirectory(prefix='vq_docs_order_') as root:
            os.makedirs(os.path.join(root, 'docs'))
            for name, text in (('README.md', readme), (os.path.join('docs', 'a.md'), page)):
                with open(os.path.join(root, name), 'w', encoding='utf-8') as f:
                    f.write(text)
            got = build_order_errors(source, pages(root), root)
        if got != expected:
            failures.append('%s: expected %r, got %r' % (what, expected, got))
    got = build_order_errors(source, pages(source), source)
    if got:
        failures.append('the pages of %s: %r' % (source, got))
    return failures


def main():
    if len(sys.argv) == 4 and sys.argv[1] == 'check':
        return check(sys.argv[2], sys.argv[3])
    if len(sys.argv) == 3 and sys.argv[1] == 'self-test':
        failures = self_test(sys.argv[2])
        for f in failures:
            print('FAIL', f)
        print('%d cases, %d failed' % (len(ORDER_CASES) + 1, len(failures)))
        return 1 if failures else 0
    if len(sys.argv) in (2, 3) and sys.argv[1] == 'ci':
        return ci(sys.argv[2] if len(sys.argv) == 3 else os.path.join(os.path.dirname(__file__), '..'))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main())
