#!/usr/bin/python3
"""The icons of treize, made from its title picture.

    make_icons.py TREIZE_TOOL TITLE_PCX OUT_DIR SIZE...

OUT_DIR/title-card.png is the title card as the monitor shows it, 1600 x 1200,
the screenshot the AppStream metainfo names.

The picture is decoded by the program's own reader (`treize-tool decode`),
shown as the monitor shows it (each pixel 5 wide by 6 tall, 4:3), and the band
that holds the word with both of its bars is scaled to each size and centred
on a transparent square: OUT_DIR/NxN/treize.png, as the hicolor theme lays
its folders out.
"""

import os
import subprocess
import sys
import tempfile

from PIL import Image

# The band of the title picture that holds the word and its two bars, in rows.
BAND_TOP, BAND_BOTTOM = 22, 134


def shown_picture(tool, pcx):
    if not os.access(tool, os.X_OK):
        raise SystemExit(f'make_icons.py: no treize-tool at {tool}: the icons need the native build '
                         '(cmake --preset release && cmake --build --preset release --target treize-tool)')
    with tempfile.TemporaryDirectory(prefix='treize-icons-') as scratch:
        decoded = os.path.join(scratch, 'title.png')
        subprocess.run([tool, 'decode', pcx, decoded], check=True, stdout=subprocess.DEVNULL)
        with Image.open(decoded) as picture:
            if picture.size != (320, 200):
                raise SystemExit(f'make_icons.py: {pcx} is {picture.size[0]} x {picture.size[1]}, not 320 x 200')
            return picture.convert('RGB').resize((1600, 1200), Image.NEAREST)


def icon(shown, size):
    band = shown.crop((0, BAND_TOP * 6, 1600, BAND_BOTTOM * 6))
    height = max(1, round(size * band.height / band.width))
    scaled = band.resize((size, height), Image.LANCZOS).convert('RGBA')
    square = Image.new('RGBA', (size, size), (0, 0, 0, 0))
    square.paste(scaled, (0, (size - height) // 2))
    return square


def save(picture, target):
    # Written under a temporary name and renamed: never half a picture.
    os.makedirs(os.path.dirname(target), exist_ok=True)
    picture.save(target + '.part', format='PNG', optimize=True)
    os.replace(target + '.part', target)


def main(tool, pcx, out_dir, *sizes):
    shown = shown_picture(tool, pcx)
    save(shown, os.path.join(out_dir, 'title-card.png'))
    for size in map(int, sizes):
        save(icon(shown, size), os.path.join(out_dir, f'{size}x{size}', 'treize.png'))


if __name__ == '__main__':
    if len(sys.argv) < 5:
        raise SystemExit('usage: make_icons.py TREIZE_TOOL TITLE_PCX OUT_DIR SIZE...')
    main(*sys.argv[1:])
