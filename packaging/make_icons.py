#!/usr/bin/python3
"""The icons of treize, made from its title picture.

    make_icons.py TREIZE_TOOL TITLE_PCX OUT_DIR SIZE...

OUT_DIR/title-card.png is the title card as the monitor shows it, 1600 x 1200,
the screenshot the AppStream metainfo names.

The picture is decoded by the program's own reader (`treize-tool decode`),
shown as the monitor shows it (each pixel 5 wide by 6 tall, 4:3), and the band
that holds the word with both of its bars is scaled to each size from 48 up
and centred on a transparent square: OUT_DIR/NxN/treize.png, as the hicolor
theme lays its folders out. Below 48 the banner's letters blur away, so those
sizes are the mark the window shows as its icon (src/platform/window/
window_icon.cpp): "13" in a block font of whole pixels on a rounded square.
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


# The mark: the digits 1 and 3, three cells wide and five tall, one cell apart.
MARK = ['.X.-XXX',
        'XX.-..X',
        '.X.-.XX',
        '.X.-..X',
        'XXX-XXX']
SMALLEST_BANNER = 48
TOP, BOTTOM = (0x00, 0x00, 0xAA), (0xAA, 0x00, 0xAA)  # the VGA's blue and magenta
DIGIT, SHADOW = (0xFF, 0xFF, 0x55, 255), (0, 0, 0, 255)


def mark(size):
    """The window's icon at `size`, pixel for pixel as window_icon() draws it."""
    cell = max(1, (size - 2) // len(MARK[0]))
    left, upper = (size - cell * len(MARK[0])) // 2, (size - cell * len(MARK)) // 2
    shift = max(1, cell // 2)

    def inked(x, y):
        if x < left or y < upper:
            return False
        col, row = (x - left) // cell, (y - upper) // cell
        return row < len(MARK) and col < len(MARK[0]) and MARK[row][col] == 'X'

    square = Image.new('RGBA', (size, size), (0, 0, 0, 0))
    for y in range(size):
        t = y * 255 // (size - 1) if size > 1 else 0
        back = tuple((a * (255 - t) + b * t) // 255 for a, b in zip(TOP, BOTTOM)) + (255,)
        for x in range(size):
            cx, cy = min(x, size - 1 - x), min(y, size - 1 - y)
            if cx < cell and cy < cell and (cell - cx - 0.5) ** 2 + (cell - cy - 0.5) ** 2 > cell * cell:
                continue
            square.putpixel((x, y), DIGIT if inked(x, y) else SHADOW if inked(x - shift, y - shift) else back)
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
        picture = icon(shown, size) if size >= SMALLEST_BANNER else mark(size)
        save(picture, os.path.join(out_dir, f'{size}x{size}', 'treize.png'))


if __name__ == '__main__':
    if len(sys.argv) < 5:
        raise SystemExit('usage: make_icons.py TREIZE_TOOL TITLE_PCX OUT_DIR SIZE...')
    main(*sys.argv[1:])
