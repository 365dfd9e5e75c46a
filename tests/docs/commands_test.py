#!/usr/bin/python3
"""Every command line the README and docs/ show, run against this build.

    commands_test.py SOURCE_DIR TREIZE_TOOL TREIZE

- Each line of a ```sh block of README.md and docs/*.md that runs `treize` or
  `treize-tool` is run by bash and must end with status 0. The lines of one
  block run in order in a folder of the block's own, as a reader who types them
  one after another runs them; it holds the free pictures as `pictures/` and
  the build's programs as `build/bin/` (also on the PATH). A line that opens a window (`treize`,
  `treize-tool play`) runs on an X server of the test's own and passes when it
  is still playing after a short while, or has ended with status 0.
- Every other line must be one of SHOWN_NOT_RUN, each with the reason it is not
  run here, and each of those must still be in the documents.
- Every example of the moments table (docs/moments.md) is a moment a shot
  takes.
- The README's key table is the one `treize-tool play --help` prints.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

# The lines the documents show and this test does not run, and why.
SHOWN_NOT_RUN = {
    './scripts/play': 'installs packages and builds',
    './scripts/test': 'installs packages and runs every test, this one included',
    'cmake --preset release && cmake --build --preset release --target package': 'a build of its own',
    'sudo apt install ./build/treize_0.1.0_amd64.deb': 'installs on this machine',
    './scripts/web': 'the web build, then a server that runs until stopped',
    './scripts/web --bundle': 'the web build',
    'ctest --preset release -C across_builds -R same_trace_on_every_build': 'needs the other builds',
}

# How long a window's command plays before it counts as playing.
WINDOW_SECONDS = 2.0
# Any other command's limit: the longest shown, a whole lossless recording, takes some seconds.
COMMAND_SECONDS = 60

PROGRAM = re.compile(r'(^|[\s;&|(])(\S*/)?(treize|treize-tool)(\s|$)')
OPENS_WINDOW = re.compile(r'(^|[\s;&|(])(\S*/)?(treize(\s|$)|treize-tool\s+play(\s|$))')


def documents(source):
    return [source / 'README.md'] + sorted((source / 'docs').glob('*.md'))


def shell_lines(path):
    """The command lines of the ```sh blocks of `path`, with their line numbers and the number of their block."""
    lines, inside, block = [], False, 0
    for number, line in enumerate(path.read_text(encoding='utf-8').splitlines(), 1):
        stripped = line.strip()
        if stripped.startswith('```'):
            inside = not inside and stripped == '```sh'
            block += inside
            continue
        if inside and stripped and not stripped.startswith('#'):
            lines.append((number, stripped, block))
    return lines


def without_comment(line):
    return re.sub(r'\s+#.*$', '', line).strip()


class XServer:
    """Xvfb on a free display number, for the lines that open a window."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ['Xvfb', '-displayfd', str(write), '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError('Xvfb did not start (is the xvfb package installed?)')
        self.display = ':' + number

    def stop(self):
        self.process.terminate()
        self.process.wait()


def folder_for_a_block(scratch, pictures, tool, demo, name):
    folder = scratch / name
    (folder / 'build' / 'bin').mkdir(parents=True)
    shutil.copytree(pictures, folder / 'pictures')
    for program in (tool, demo):
        (folder / 'build' / 'bin' / program.name).symlink_to(program)
    return folder


def run_line(line, folder, environment, window):
    """None when `line` did its work, else what went wrong."""
    process = subprocess.Popen(['bash', '-c', line], cwd=folder, env=environment, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, start_new_session=True)
    try:
        out, err = process.communicate(timeout=WINDOW_SECONDS if window else COMMAND_SECONDS)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGTERM)
        out, err = process.communicate()
        if window:
            return None
        return f'still running after {COMMAND_SECONDS} s'
    if process.returncode != 0:
        said = (err or out).decode(errors='replace').strip().splitlines()
        return f'status {process.returncode}: ' + (said[-1] if said else 'nothing said')
    return None


def moment_examples(moments_page):
    """The examples of the moments table: the backquoted words of its second column."""
    examples, in_table = [], False
    for line in moments_page.read_text(encoding='utf-8').splitlines():
        if line.startswith('| form | example |'):
            in_table = True
            continue
        if in_table:
            if not line.startswith('|'):
                break
            cells = [cell.strip() for cell in line.strip('|').split('|')]
            examples += re.findall(r'`([^`]+)`', cells[1])
    return examples


def help_keys(tool):
    """The keys of `play --help` as (key, what it does) pairs, continuation lines joined."""
    text = subprocess.run([str(tool), 'play', '--help'], capture_output=True, text=True, check=True).stdout
    keys, inside = [], False
    for line in text.splitlines():
        if line == 'Keys:':
            inside = True
        elif inside and line.startswith('  '):
            key, _, said = line.strip().partition('  ')
            if line.startswith('   ') and keys:
                keys[-1] = (keys[-1][0], keys[-1][1] + ' ' + line.strip())
            else:
                keys.append((key.strip(), said.strip()))
        elif inside:
            break
    return keys


def readme_keys(readme):
    keys, in_table = [], False
    for line in readme.read_text(encoding='utf-8').splitlines():
        if line.startswith('| key | what it does |'):
            in_table = True
            continue
        if in_table:
            if not line.startswith('|'):
                break
            if line.startswith('|---'):
                continue
            cells = [cell.strip().replace('`', '') for cell in line.strip('|').split('|')]
            keys.append((cells[0], cells[1]))
    return keys


def main(source, tool, demo):
    source, tool, demo = Path(source).resolve(), Path(tool).resolve(), Path(demo).resolve()
    failures = []
    shown = set()
    scratch = Path(tempfile.mkdtemp(prefix='treize-docs-'))
    server = None
    try:
        environment = dict(os.environ)
        environment['PATH'] = f'{tool.parent}{os.pathsep}{environment.get("PATH", "")}'
        environment.pop('WAYLAND_DISPLAY', None)
        environment['SDL_AUDIODRIVER'] = 'dummy'
        blocks = {}
        for document in documents(source):
            for number, line, block in shell_lines(document):
                where = f'{document.relative_to(source)}:{number}'
                command = without_comment(line)
                if command in SHOWN_NOT_RUN:
                    shown.add(command)
                elif PROGRAM.search(command):
                    blocks.setdefault((document, block), []).append(
                        (where, command, bool(OPENS_WINDOW.search(command))))
                else:
                    failures.append(f'{where}: `{command}` runs no treize program and is not listed as shown only')
        runs = [run for block in blocks.values() for run in block]
        if any(window for _, _, window in runs):
            server = XServer()
            environment['DISPLAY'] = server.display

        def run(numbered):
            number, block = numbered
            folder = folder_for_a_block(scratch, source / 'pictures', tool, demo, f'block-{number:03d}')
            said = []
            for where, command, window in block:
                wrong = run_line(command, folder, environment, window)
                if wrong:
                    said.append(f'{where}: `{command}`: {wrong}')
            return said

        # Two blocks at a time: the windows' lines mostly wait, and the machine may have two cores.
        with ThreadPoolExecutor(max_workers=2) as pool:
            failures += [wrong for said in pool.map(run, enumerate(blocks.values())) for wrong in said]
        ran = len(runs)
        for command in sorted(set(SHOWN_NOT_RUN) - shown):
            failures.append(f'`{command}` is listed as shown only, but no document shows it')

        examples = moment_examples(source / 'docs' / 'moments.md')
        if not examples:
            failures.append('docs/moments.md: no moments table found')
        for example in examples:
            folder = scratch / 'moments'
            folder.mkdir(exist_ok=True)
            result = subprocess.run([str(tool), 'shot', '-q', '-y', '--pictures', str(source / 'pictures'),
                                     '--at', example, 'moment.png'], cwd=folder, capture_output=True, text=True)
            if result.returncode != 0:
                failures.append(f'docs/moments.md: the example moment {example}: status {result.returncode}: '
                                f'{result.stderr.strip()}')

        printed, documented = help_keys(tool), readme_keys(source / 'README.md')
        if not printed:
            failures.append('`treize-tool play --help` prints no keys')
        if printed != documented:
            failures.append('the README\'s key table is not the one `treize-tool play --help` prints:\n'
                            + '\n'.join(f'  help:   {key} | {said}' for key, said in printed) + '\n'
                            + '\n'.join(f'  README: {key} | {said}' for key, said in documented))
        print(f'ran {ran} command lines, {len(examples)} example moments, compared {len(printed)} keys')
    finally:
        if server:
            server.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(*sys.argv[1:]))
