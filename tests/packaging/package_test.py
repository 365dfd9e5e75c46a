#!/usr/bin/python3
"""The Debian package, made from this build and unpacked as dpkg would unpack it.

    package_test.py CPACK CPACK_CONFIG VERSION BUILD_TOOL SOURCE_PICTURES INSTALL_PAGE SOURCE_DIR BUILD_DIR

- CPack makes the package in a scratch folder (the build's own package file is
  left alone); its control fields name the version and the libraries found by
  dpkg-shlibdeps;
- `dpkg-deb -x` unpacks it; the files of a Debian demo are there: the two
  programs, the modules of the window and the encoders, the pictures, the
  compressed manual pages, the desktop entry and its icons at their sizes, the
  AppStream metainfo, copyright and changelog;
- the unpacked programs run: `treize-tool --version` says the package's
  version; `record --trace` with the unpacked pictures traces exactly what the
  build's own tool traces with the source tree's; `record` to a GIF loads the
  unpacked encoders; run from an empty folder, `treize-tool record` and
  `treize` (whose window comes from the unpacked module) name the unpacked
  pictures folder;
- no installed file holds the name of the source or the build folder (the
  programs find their pictures from their own folder and the prefix only, so
  no one who can make such a folder on the machine chooses what they show);
  compressed files are looked into;
- lintian finds no error, and each warning it gives is explained in the
  install page, docs/install.md (skipped, with a line, where lintian is not
  installed).
"""

import configparser
import gzip
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from pathlib import Path

ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 192, 256, 512]
INSTALLED_PICTURES = 'usr/share/games/treize/pictures'
# Beyond the help: what both manual pages hold.
MANUAL_SECTIONS = ('EXAMPLES', 'FILES', 'ENVIRONMENT', 'EXIT STATUS', 'SEE ALSO')


class Failures:
    def __init__(self):
        self.lines = []

    def check(self, ok, line):
        if not ok:
            self.lines.append(line)
        return ok


def run(command, **options):
    return subprocess.run([str(part) for part in command], capture_output=True, text=True, timeout=300,
                          **options)


def make_package(cpack, config, out):
    made = run([cpack, '-G', 'DEB', '--config', config, '-B', out])
    if made.returncode != 0:
        raise SystemExit(f'cpack failed:\n{made.stdout}{made.stderr}')
    packages = sorted(Path(out).glob('*.deb'))
    if len(packages) != 1:
        raise SystemExit(f'cpack made {[p.name for p in packages]}, not one package')
    return packages[0]


def png_size(path):
    data = path.read_bytes()[:24]
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        return None
    return struct.unpack('>II', data[16:24])


def check_control(failures, package, version):
    fields = {}
    for name in ('Package', 'Version', 'Architecture', 'Section', 'Depends', 'Maintainer'):
        fields[name] = run(['dpkg-deb', '-f', package, name]).stdout.strip()
    failures.check(package.name == f'treize_{version}_{fields["Architecture"]}.deb',
                   f'the package file is {package.name}')
    failures.check(fields['Package'] == 'treize', f'Package: {fields["Package"]}')
    failures.check(fields['Version'] == version, f'Version: {fields["Version"]}, the project is {version}')
    failures.check(fields['Section'] == 'games', f'Section: {fields["Section"]}')
    # What the programs and their modules link, found by dpkg-shlibdeps.
    depends = [d.strip().split(' ')[0] for d in fields['Depends'].split(',') if d.strip()]
    for prefix in ('libc6', 'libsdl2', 'libavcodec', 'libavformat', 'libpng', 'libgif', 'libdeflate'):
        failures.check(any(d.startswith(prefix) for d in depends), f'Depends names no {prefix}: {depends}')


def picture_names(build_tool, source_pictures):
    """The ten names the demo reads, as the build's `treize-tool check` lists them."""
    listed = run([build_tool, 'check', source_pictures])
    if listed.returncode != 0:
        raise SystemExit(f'treize-tool check {source_pictures} failed: {listed.stderr}')
    return [line.split(':', 1)[0] for line in listed.stdout.splitlines()]


def check_files(failures, root, version, pictures):
    expected = [
        ('usr/games/treize', 'program'), ('usr/bin/treize-tool', 'program'),
        ('usr/lib/games/treize/treize-window.so', 'module'), ('usr/lib/games/treize/treize-record.so', 'module'),
        ('usr/share/man/man6/treize.6.gz', 'manual'), ('usr/share/man/man1/treize-tool.1.gz', 'manual'),
        ('usr/share/doc/treize/copyright', 'file'), ('usr/share/doc/treize/changelog.gz', 'gzip'),
        ('usr/share/applications/treize.desktop', 'file'), ('usr/share/metainfo/treize.metainfo.xml', 'file'),
    ]
    expected += [(f'{INSTALLED_PICTURES}/{name}', 'file') for name in pictures]
    expected += [(f'usr/share/icons/hicolor/{n}x{n}/apps/treize.png', ('icon', n)) for n in ICON_SIZES]
    for relative, kind in expected:
        path = root / relative
        if not failures.check(path.is_file(), f'{relative} is not in the package'):
            continue
        if kind == 'program':
            failures.check(os.access(path, os.X_OK), f'{relative} is not executable')
        elif kind == 'module':
            failures.check(path.read_bytes()[:4] == b'\x7fELF' and path.stat().st_mode & 0o777 == 0o644,
                           f'{relative} is not a shared object of mode 644')
        elif kind in ('manual', 'gzip'):
            try:
                text = gzip.decompress(path.read_bytes()).decode('utf-8', 'replace')
            except OSError:
                failures.check(False, f'{relative} is not gzip')
                continue
            if kind == 'manual':
                section = relative.split('.')[-2]
                failures.check(f'.TH {Path(relative).name.split(".")[0].upper()} "{section}"' in text
                               or f'.TH {Path(relative).name.split(".")[0].upper()} {section}' in text,
                               f'{relative} is not a section {section} manual page')
                for heading in MANUAL_SECTIONS:
                    failures.check(f'.SH {heading}' in text or f'.SH "{heading}"' in text,
                                   f'{relative} has no {heading} section')
            else:
                failures.check(f'treize ({version})' in text, f'{relative} has no entry for {version}')
        elif kind[0] == 'icon':
            n = kind[1]
            failures.check(png_size(path) == (n, n), f'{relative} is {png_size(path)}, not {n} x {n}')
    outside = [str(p.relative_to(root)) for p in root.rglob('*')
               if not p.is_dir() and not str(p.relative_to(root)).startswith('usr/')]
    failures.check(not outside, f'files outside /usr: {outside}')

    desktop = configparser.ConfigParser(interpolation=None)
    desktop.optionxform = str
    desktop.read(root / 'usr/share/applications/treize.desktop', encoding='utf-8')
    entry = desktop['Desktop Entry'] if desktop.has_section('Desktop Entry') else {}
    failures.check(entry.get('Exec') == f'/usr/bin/treize-tool play --pictures /{INSTALLED_PICTURES}',
                   f'the desktop entry runs {entry.get("Exec")!r}')
    failures.check(entry.get('Icon') == 'treize', f'the desktop entry shows the icon {entry.get("Icon")!r}')
    # The class the window gives itself (WM_CLASS, the Wayland app id).
    failures.check(entry.get('StartupWMClass') == 'treize',
                   f'the desktop entry knows its window by {entry.get("StartupWMClass")!r}')
    failures.check('Game' in entry.get('Categories', '').split(';'),
                   f'the desktop entry is in {entry.get("Categories")!r}, not Game')

    metainfo = ElementTree.parse(root / 'usr/share/metainfo/treize.metainfo.xml').getroot()
    failures.check(metainfo.findtext('launchable') == 'treize.desktop', 'the metainfo launches no treize.desktop')
    failures.check(len(metainfo.findall('description/p')) >= 1, 'the metainfo has no description')
    image = metainfo.findtext('screenshots/screenshot/image') or ''
    failures.check(image.endswith('/title-card.png'), f'the metainfo names the screenshot {image!r}')
    release = metainfo.find('releases/release')
    failures.check(release is not None and release.get('version') == version,
                   f'the metainfo\'s release is not {version}')


def check_no_build_folders(failures, root, folders):
    needles = sorted({os.fsencode(f) for folder in folders for f in (folder, os.path.realpath(folder))})
    for path in sorted(p for p in root.rglob('*') if p.is_file() and not p.is_symlink()):
        data = path.read_bytes()
        if path.suffix == '.gz':
            data = gzip.decompress(data)
        found = [n.decode(errors='replace') for n in needles if n in data]
        failures.check(not found, f'{path.relative_to(root)} holds the build machine\'s {found}')


def check_programs(failures, root, version, build_tool, source_pictures, scratch):
    tool = root / 'usr/bin/treize-tool'
    pictures = root / INSTALLED_PICTURES
    said = run([tool, '--version'])
    failures.check(said.returncode == 0 and said.stdout.startswith(f'treize-tool {version}'),
                   f'treize-tool --version says {said.stdout.strip()!r} (status {said.returncode})')

    # A short run: the title card and the suns, by the unpacked tool and by the build's.
    traces = {}
    for name, program, folder in (('unpacked', tool, pictures), ('build', build_tool, source_pictures)):
        trace = scratch / f'{name}.jsonl'
        made = run([program, 'record', '--seed', '1', '--to', '2', '--pictures', folder, '--trace', trace])
        failures.check(made.returncode == 0, f'{name} record --trace: status {made.returncode}: {made.stderr}')
        traces[name] = trace.read_text() if trace.exists() else ''
    failures.check(traces['unpacked'] and traces['unpacked'] == traces['build'],
                   f'the unpacked tool traces\n{traces["unpacked"]}\nthe build\'s\n{traces["build"]}')

    # A GIF: the encoders come from the unpacked module.
    gif = scratch / 'title.gif'
    made = run([tool, 'record', '--seed', '1', '--to', '1', '--pictures', pictures, gif])
    failures.check(made.returncode == 0 and gif.is_file() and gif.read_bytes()[:6] == b'GIF89a',
                   f'record to a GIF: status {made.returncode}: {made.stderr}')

    # From a folder without pictures, both programs reach the unpacked set.
    empty = scratch / 'empty'
    empty.mkdir()
    made = run([tool, 'record', '--seed', '1', '--to', '1', '--trace', scratch / 'default.jsonl'], cwd=empty)
    failures.check(made.returncode == 0 and str(pictures) in made.stderr,
                   f'record from an empty folder: status {made.returncode}, says {made.stderr!r}')
    xvfb_run = shutil.which('xvfb-run')
    if not xvfb_run:
        print('xvfb-run not installed: treize from an empty folder not run')
        return
    demo = run([xvfb_run, '-a', root / 'usr/games/treize'], cwd=empty)
    failures.check(demo.returncode == 1 and str(pictures) in demo.stderr,
                   f'treize from an empty folder: status {demo.returncode}, says {demo.stderr!r}')


def explained_in(readme, tag):
    return f'`{tag}`' in readme


def check_lintian(failures, package, readme):
    lintian = shutil.which('lintian')
    if not lintian:
        print('lintian not installed: the package is not checked by lintian (skipped)')
        return
    said = run([lintian, '--pedantic', '--no-tag-display-limit', package])
    # Pedantic: the hints Debian's policy only suggests (P:) are held to the
    # same rule as the warnings.
    hints = [line for line in said.stdout.splitlines() if line[:2] in ('E:', 'W:', 'P:')]
    print('lintian:', *(hints or ['no error, no warning']), sep='\n  ')
    for line in hints:
        tag = line.split(': ', 2)[2].split(' ')[0]
        if line.startswith('E:'):
            failures.check(False, f'lintian: {line}')
        else:
            failures.check(explained_in(readme, tag), f'lintian says {tag}, which docs/install.md does not explain')
    failures.check(said.returncode == 0 or hints, f'lintian failed: {said.stderr}')


def check_metainfo(failures, root):
    appstreamcli = shutil.which('appstreamcli')
    if not appstreamcli:
        print('appstreamcli not installed: the metainfo is not validated')
        return
    said = run([appstreamcli, 'validate', '--no-net', root / 'usr/share/metainfo/treize.metainfo.xml'])
    errors = [line for line in said.stdout.splitlines() if line.startswith('E:')]
    failures.check(not errors, f'appstreamcli: {errors}')


def main(cpack, config, version, build_tool, source_pictures, readme, source_dir, build_dir):
    for program in ('dpkg-deb', 'dpkg-shlibdeps'):
        if not shutil.which(program):
            print(f'{program} not installed (Debian package dpkg-dev): no package to check')
            return 77
    readme_text = Path(readme).read_text(encoding='utf-8')
    failures = Failures()
    with tempfile.TemporaryDirectory(prefix='treize-package-') as folder:
        scratch = Path(folder)
        package = make_package(cpack, config, scratch / 'out')
        print(f'package: {package.name}, {package.stat().st_size} bytes')
        root = scratch / 'root'
        unpacked = run(['dpkg-deb', '-x', package, root])
        if unpacked.returncode != 0:
            raise SystemExit(f'dpkg-deb -x failed: {unpacked.stderr}')
        check_control(failures, package, version)
        check_files(failures, root, version, picture_names(build_tool, source_pictures))
        check_no_build_folders(failures, root, [source_dir, build_dir])
        check_programs(failures, root, version, Path(build_tool), Path(source_pictures), scratch)
        check_lintian(failures, package, readme_text)
        check_metainfo(failures, root)
    for line in failures.lines:
        print('FAIL:', line)
    return 1 if failures.lines else 0


if __name__ == '__main__':
    if len(sys.argv) != 9:
        raise SystemExit(__doc__)
    sys.exit(main(*sys.argv[1:]))
