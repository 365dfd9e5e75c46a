#!/usr/bin/python3
"""Makes treize's free picture set: ten 320 x 200 PCX pictures of 256 colours,
procedural art drawn from nothing but arithmetic and fixed seeds, so that a
rerun writes the same bytes.

    /usr/bin/python3 tools/make_pictures.py [OUTPUT_FOLDER [NAME ...]]

OUTPUT_FOLDER defaults to pictures/ beside tools/; NAMEs (texte.pcx ...) make
only those pictures.

Needs Python 3 and Pillow (Debian: python3-pil); Pillow only encodes the PCX
files, every pixel is computed here.
"""

import math
import os
import random
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pixel_font import text_cells  # noqa: E402

W, H = 320, 200


# ---------------------------------------------------------------- pictures

def new_pixels(colour=0):
    return bytearray([colour]) * (W * H)


def new_palette():
    return [(0, 0, 0)] * 256


def put(pixels, x, y, colour):
    if 0 <= x < W and 0 <= y < H:
        pixels[y * W + x] = colour


def get(pixels, x, y):
    return pixels[y * W + x]


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def ramp(palette, start, count, stops):
    """Entries start .. start+count-1 run smoothly through the colours `stops`."""
    for i in range(count):
        t = i / max(1, count - 1) * (len(stops) - 1)
        k = min(int(t), len(stops) - 2)
        palette[start + i] = mix(stops[k], stops[k + 1], t - k)


BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def dithered(value, x, y):
    """A real index position, rounded by a 4 x 4 ordered dither."""
    base = math.floor(value)
    return base + (1 if value - base > (BAYER[y & 3][x & 3] + 0.5) / 16 else 0)


def save(pixels, palette, path):
    image = Image.frombytes("P", (W, H), bytes(pixels))
    image.putpalette([c for entry in palette for c in entry])
    image.save(path, format="PCX")


# ---------------------------------------------------------------- lettering

def smooth_text_mask(text, scale, spacing=1):
    """The pixels of `text` in the pixel font magnified `scale` times, with the
    stair steps of its diagonals cut and filled so that large letters look drawn,
    not blown up. Returns the set of (x, y) and the width and height."""
    cells, columns, rows = text_cells(text, spacing)
    mask = set()
    for r in range(-1, rows + 1):
        for c in range(-1, columns + 1):
            here = (c, r) in cells
            for v in range(scale):
                fy = (v + 0.5) / scale
                dy = -1 if fy < 0.5 else 1
                ty = fy if dy < 0 else 1 - fy
                for u in range(scale):
                    fx = (u + 0.5) / scale
                    dx = -1 if fx < 0.5 else 1
                    tx = fx if dx < 0 else 1 - fx
                    side = (c + dx, r) in cells
                    upright = (c, r + dy) in cells
                    diagonal = (c + dx, r + dy) in cells
                    corner = tx + ty < 0.5
                    if here:
                        ink = side or upright or diagonal or not corner
                    else:
                        ink = side and upright and corner
                    if ink:
                        mask.add((c * scale + u, r * scale + v))
    return mask, columns * scale, rows * scale


def block_text_mask(text, scale=1, spacing=1):
    cells, columns, rows = text_cells(text, spacing)
    mask = {(c * scale + u, r * scale + v) for c, r in cells for u in range(scale) for v in range(scale)}
    return mask, columns * scale, rows * scale


def ring(mask, width=1):
    """The pixels around `mask`, within `width` in each direction."""
    around = set()
    for x, y in mask:
        for dy in range(-width, width + 1):
            for dx in range(-width, width + 1):
                if (x + dx, y + dy) not in mask:
                    around.add((x + dx, y + dy))
    return around


def draw_lettering(pixels, mask, height, left, top, colour_of_row, outline=None, shadow=None,
                   shadow_offset=(3, 3)):
    """Draws a text mask at (left, top): a drop shadow, a one-pixel outline, then
    the letters coloured row by row (colour_of_row(t), t from 0 at the top to 1)."""
    if shadow is not None:
        sx, sy = shadow_offset
        for x, y in mask:
            put(pixels, left + x + sx, top + y + sy, shadow)
    if outline is not None:
        for x, y in ring(mask):
            put(pixels, left + x, top + y, outline)
    for x, y in mask:
        put(pixels, left + x, top + y, colour_of_row(y / max(1, height - 1), x, y))


def centred(width):
    return (W - width) // 2


def caption(pixels, text, right, bottom, colour, shadow):
    mask, width, height = block_text_mask(text)
    draw_lettering(pixels, mask, height, right - width, bottom - height,
                   lambda t, x, y: colour, shadow=shadow, shadow_offset=(1, 1))


# ---------------------------------------------------------------- motifs

def stars(pixels, rng, count, top, bottom, first, levels):
    for _ in range(count):
        x, y = rng.randrange(W), rng.randrange(top, bottom)
        level = rng.randrange(levels)
        put(pixels, x, y, first + level)
        if level == levels - 1 and rng.random() < 0.5:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                put(pixels, x + dx, y + dy, first + levels // 2)


def ridge(rng, base, roughness, smooth_steps=8):
    """A mountain skyline: one height per column, by midpoint displacement."""
    size = 512
    heights = [0.0] * (size + 1)
    heights[0], heights[size] = rng.uniform(-1, 1), rng.uniform(-1, 1)
    step, scale = size, 1.0
    while step > 1:
        half = step // 2
        for i in range(half, size, step):
            heights[i] = (heights[i - half] + heights[i + half]) / 2 + rng.uniform(-scale, scale)
        step, scale = half, scale * roughness
    return [base - heights[x * size // W] * smooth_steps for x in range(W)]


def copper_bar(pixels, centre, half_height, first, levels, background=None):
    """A raster bar: brightest on its centre line, fading to both edges."""
    for y in range(centre - half_height, centre + half_height + 1):
        if not 0 <= y < H:
            continue
        level = math.cos((y - centre) / (half_height + 1) * math.pi / 2)
        colour = first + min(levels - 1, int(level * levels))
        for x in range(W):
            if background is None or pixels[y * W + x] in background:
                pixels[y * W + x] = colour


def ellipse_distance(x, y, cx, cy, rx, ry):
    return math.hypot((x - cx) / rx, (y - cy) / ry)


# Pixels on the period screen are 5 wide by 6 tall: a round shape is 1.2 times
# wider in pixels than it is tall.
ASPECT = 1.2


# ---------------------------------------------------------------- 1: title card

def make_title():
    palette = new_palette()
    ramp(palette, 0, 64, [(0, 0, 12), (20, 4, 52), (64, 12, 96), (24, 4, 48)])
    ramp(palette, 64, 32, [(24, 0, 0), (160, 16, 0), (252, 120, 0), (252, 236, 120), (252, 252, 252)])
    ramp(palette, 96, 32, [(0, 0, 40), (0, 64, 160), (40, 180, 252), (200, 252, 252), (252, 252, 252)])
    ramp(palette, 128, 64, [(252, 252, 220), (252, 220, 96), (236, 148, 24), (120, 48, 0),
                            (200, 112, 16), (252, 200, 64), (252, 244, 168)])
    palette[192] = (0, 0, 0)
    palette[193] = (8, 0, 20)
    ramp(palette, 194, 30, [(60, 60, 90), (252, 252, 252)])
    ramp(palette, 224, 32, [(252, 252, 252), (120, 200, 252)])

    pixels = new_pixels()
    for y in range(H):
        for x in range(W):
            pixels[y * W + x] = min(63, dithered(y / (H - 1) * 63, x, y))
    rng = random.Random(1301)
    stars(pixels, rng, 220, 0, H, 194, 30)
    sky = set(range(64)) | set(range(194, 224))
    copper_bar(pixels, 40, 9, 96, 32, background=sky)
    copper_bar(pixels, 118, 9, 64, 32, background=sky)

    mask, width, height = smooth_text_mask("TREIZE", 8)
    draw_lettering(pixels, mask, height, centred(width), 51,
                   lambda t, x, y: 128 + min(63, int(t * 64)), outline=192, shadow=193, shadow_offset=(4, 4))

    for text, top in (("A DEMO IN 320 X 200 AND 256 COLOURS", 146), ("EVERY PICTURE DRAWN BY A SCRIPT", 162)):
        mask, width, height = block_text_mask(text)
        draw_lettering(pixels, mask, height, centred(width), top,
                       lambda t, x, y: 224 + int(t * 31), shadow=193, shadow_offset=(1, 1))
    return pixels, palette


# ---------------------------------------------------------------- 2, 3: sunset and sun

SUN_FIRST, SUN_LEVELS = 200, 40      # the sun's ramp in the sunset palette
SUN_FACE = 240


def sunset_palette():
    palette = new_palette()
    ramp(palette, 0, 96, [(8, 4, 36), (44, 12, 84), (120, 28, 112), (216, 64, 84),
                          (248, 132, 48), (252, 212, 96)])
    ramp(palette, 96, 32, [(4, 4, 28), (20, 16, 64), (96, 40, 96), (232, 120, 72), (252, 220, 140)])
    ramp(palette, 128, 16, [(96, 44, 112), (64, 28, 88)])
    ramp(palette, 144, 16, [(44, 16, 60), (24, 8, 40)])
    ramp(palette, 160, 16, [(12, 4, 20), (4, 0, 8)])
    ramp(palette, 176, 16, [(80, 72, 120), (252, 252, 236)])
    ramp(palette, SUN_FIRST, SUN_LEVELS, [(160, 16, 8), (236, 84, 8), (252, 168, 16), (252, 228, 72),
                                          (252, 252, 200)])
    palette[SUN_FACE] = (120, 32, 8)
    palette[SUN_FACE + 1] = (252, 252, 252)
    return palette


HORIZON = 124


def make_sunset():
    palette = sunset_palette()
    pixels = new_pixels()
    for y in range(HORIZON):
        for x in range(W):
            pixels[y * W + x] = min(95, dithered(y / (HORIZON - 1) * 95, x, y))
    rng = random.Random(1302)
    stars(pixels, rng, 120, 0, 50, 176, 16)

    # The big low sun, striped across its lower half as it sinks.
    cx, cy, ry = 160, HORIZON - 8, 44
    rx = ry * ASPECT
    for y in range(cy - ry, HORIZON):
        band = (y - (cy - 20)) // 6
        if y > cy - 20 and (y - (cy - 20)) % 6 < min(5, 1 + band):
            continue
        for x in range(W):
            d = ellipse_distance(x, y, cx, cy, rx, ry)
            if d <= 1:
                t = (y - (cy - ry)) / (HORIZON - (cy - ry))
                pixels[y * W + x] = SUN_FIRST + SUN_LEVELS - 1 - min(SUN_LEVELS - 1, int(t * 30))

    far = ridge(random.Random(7), HORIZON - 30, 0.55, 14)
    near = ridge(random.Random(11), HORIZON - 8, 0.6, 12)
    for x in range(W):
        for y in range(max(0, int(far[x])), HORIZON):
            pixels[y * W + x] = 128 + min(15, (y - int(far[x])) // 2)
        for y in range(max(0, int(near[x])), HORIZON):
            pixels[y * W + x] = 144 + min(15, (y - int(near[x])) // 2)

    # The sea, with the sun's light broken into ripples.
    for y in range(HORIZON, H):
        depth = (y - HORIZON) / (H - HORIZON)
        for x in range(W):
            pixels[y * W + x] = 96 + dithered((1 - depth) * 6, x, y)
        glow = 1 - depth
        half_width = int(70 * (1 - depth * 0.6))
        for x in range(160 - half_width, 160 + half_width):
            edge = abs(x - 160) / half_width
            wave = math.sin(x * 0.45 + y * 1.7) + math.sin(x * 0.13 - y * 0.9)
            if wave + 1.2 * (1 - edge) - 0.3 > 0.9:
                level = 12 + (1 - edge) * 19 * (0.4 + 0.6 * glow)
                pixels[y * W + x] = 96 + min(31, int(level))

    # A shore and a palm in silhouette on the left.
    shore = [int(146 + x * 0.55 + 5 * math.sin(x / 17)) for x in range(W)]
    for x in range(W):
        for y in range(max(HORIZON, shore[x]), H):
            pixels[y * W + x] = 160 + min(15, (y - shore[x]) // 3)
    palm(pixels, 40, shore[40] + 4, 84, 48, 160)
    return pixels, palette


def palm(pixels, base_x, base_y, crown_x, crown_y, colour):
    """A palm in silhouette: a trunk leaning toward its crown, and fronds thrown
    out from it that arc down under their weight, leaflets hanging from them."""
    steps = base_y - crown_y
    for i in range(steps + 1):
        t = i / steps
        x = base_x + (crown_x - base_x) * t * t
        half = 3.2 - 1.6 * t
        for dx in range(int(-half), int(half) + 1):
            put(pixels, int(x + dx), base_y - i, colour)
    for angle, length, droop in ((-3.0, 46, 30), (-2.6, 40, 30), (-2.1, 28, 22), (-1.3, 26, 24),
                                 (-0.7, 40, 30), (-0.25, 48, 30), (0.3, 38, 28), (2.75, 36, 26)):
        side = 1 if math.cos(angle) >= 0 else -1
        for i in range(length):
            t = i / length
            x = crown_x + math.cos(angle) * i * ASPECT
            y = crown_y + math.sin(angle) * i * 0.6 + droop * t * t
            for d in range(2):
                put(pixels, int(x), int(y) + d, colour)
            leaflet = int(8 * math.sin(math.pi * min(1.0, 0.2 + t))) if i % 2 == 0 else 0
            for k in range(leaflet):
                put(pixels, int(x + side * k * 0.6), int(y + 1 + k), colour)
                put(pixels, int(x - side * k * 0.3), int(y + 1 + k), colour)
    for dx, dy in ((-2, 0), (2, 1), (0, 2)):
        for u in range(-2, 3):
            for v in range(-2, 3):
                if u * u + v * v <= 4:
                    put(pixels, crown_x + dx + u, crown_y + 3 + dy + v, colour)


def draw_sun(pixels, cx, cy, radius, clip=None):
    """A sun seen as in a child's drawing: a glowing disc, a face and rays, drawn in
    the sunset palette's sun ramp. `clip` (x0, y0, x1, y1) bounds what is drawn."""
    rays = 12
    rx, ry = radius, radius / ASPECT
    x0, y0, x1, y1 = clip or (0, 0, W, H)
    for y in range(max(y0, int(cy - 2 * ry) - 1), min(y1, int(cy + 2 * ry) + 2)):
        for x in range(max(x0, int(cx - 2 * rx) - 1), min(x1, int(cx + 2 * rx) + 2)):
            d = ellipse_distance(x + 0.5, y + 0.5, cx, cy, rx, ry)
            angle = math.atan2((y + 0.5 - cy) * ASPECT, x + 0.5 - cx)
            if d <= 1:
                light = 1 - d * d * 0.85
                sx, sy = (x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry
                light += 0.25 * max(0, 1 - math.hypot(sx + 0.35, sy + 0.4) * 2.5)
                pixels[y * W + x] = SUN_FIRST + max(0, min(SUN_LEVELS - 1, int(light * SUN_LEVELS)))
            else:
                phase = (angle / (2 * math.pi) * rays) % 1
                length = 1.5 if round(angle / (2 * math.pi) * rays) % 2 == 0 else 1.3
                reach = 1.12 + (length - 1.12) * (1 - abs(phase - 0.5) * 2) ** 1.5
                if 1.1 < d <= reach:
                    heat = 1 - (d - 1.1) / max(0.01, length - 1.1)
                    pixels[y * W + x] = SUN_FIRST + 4 + int(heat * 18)
    for ex in (-0.38, 0.38):
        for y in range(y0, y1):
            for x in range(x0, x1):
                if ellipse_distance(x + 0.5, y + 0.5, cx + ex * rx, cy - 0.22 * ry,
                                    0.12 * rx, 0.2 * ry) <= 1:
                    pixels[y * W + x] = SUN_FACE
    for i in range(-40, 41):
        a = i / 40 * 1.0
        x = cx + math.sin(a) * 0.52 * rx
        y = cy + 0.1 * ry + math.cos(a) * 0.42 * ry
        for w in range(max(1, int(radius / 12))):
            px, py = int(x), int(y) + w
            if x0 <= px < x1 and y0 <= py < y1:
                pixels[py * W + px] = SUN_FACE


def make_sun_sheet():
    """soleil.pcx: the sprite in its 40 x 50 corner, on index 0, which the intro
    leaves out; the rest of the sheet shows the same sun large, for the moment at
    the end of the intro when the whole sheet is on the screen."""
    palette = sunset_palette()
    pixels = new_pixels(0)
    draw_sun(pixels, 20, 25, 13.5, clip=(0, 0, 40, 50))
    rng = random.Random(1303)
    stars(pixels, rng, 140, 0, H, 176, 16)
    for y in range(50):
        for x in range(40):
            if 176 <= pixels[y * W + x] < 192:
                pixels[y * W + x] = 0
    draw_sun(pixels, 196, 96, 64, clip=(60, 0, W, H))
    mask, width, height = block_text_mask("SOLEIL", 2)
    draw_lettering(pixels, mask, height, 196 - width // 2, 176,
                   lambda t, x, y: SUN_FIRST + 30 - int(t * 14), shadow=SUN_FACE, shadow_offset=(1, 1))
    return pixels, palette


# ---------------------------------------------------------------- 4: plasma

def make_plasma():
    palette = new_palette()
    for i in range(192):
        t = i / 192 * 2 * math.pi
        palette[i] = (round(128 + 120 * math.sin(t)),
                      round(70 + 64 * math.sin(t + 2.3)),
                      round(140 + 110 * math.sin(t + 4.1)))
    ramp(palette, 192, 48, [(252, 252, 252), (140, 200, 252), (24, 60, 140), (252, 252, 252),
                            (180, 220, 252)])
    palette[250] = (0, 0, 0)
    palette[251] = (16, 0, 24)

    pixels = new_pixels()
    for y in range(H):
        for x in range(W):
            v = (math.sin(x / 19.0) + math.sin(y / 11.0) + math.sin((x + y) / 23.0)
                 + math.sin(math.hypot(x - 220, (y - 60) * ASPECT) / 13.0)
                 + math.sin(math.hypot(x - 70, (y - 160) * ASPECT) / 17.0))
            pixels[y * W + x] = int((v + 5) / 10 * 192 * 2) % 192

    mask, width, height = smooth_text_mask("PLASMA", 7)
    draw_lettering(pixels, mask, height, centred(width), 72,
                   lambda t, x, y: 192 + min(47, int(t * 48)), outline=250, shadow=251, shadow_offset=(4, 4))
    caption(pixels, "FIVE SINES, ONE PALETTE", 314, 194, 192, 250)
    return pixels, palette


# ---------------------------------------------------------------- 5: moonlit valley

def make_moonlit_valley():
    palette = new_palette()
    ramp(palette, 0, 64, [(0, 0, 8), (8, 16, 48), (24, 56, 96), (64, 112, 140)])
    ramp(palette, 64, 24, [(200, 220, 236), (252, 252, 240)])      # moon
    ramp(palette, 88, 24, [(40, 80, 112), (12, 28, 56)])           # far range
    ramp(palette, 112, 24, [(20, 44, 72), (4, 16, 32)])            # middle range
    ramp(palette, 136, 24, [(8, 20, 32), (0, 4, 8)])               # near range
    ramp(palette, 160, 32, [(0, 4, 16), (16, 40, 72), (160, 190, 210)])  # lake
    ramp(palette, 192, 32, [(40, 60, 90), (252, 252, 252)])        # stars
    ramp(palette, 224, 32, [(10, 32, 62), (20, 150, 100), (60, 252, 170), (150, 140, 252)])  # aurora
    palette[255] = (0, 0, 0)

    lake_top = 142
    pixels = new_pixels()
    for y in range(lake_top):
        for x in range(W):
            pixels[y * W + x] = min(63, dithered((y / lake_top) ** 1.4 * 63, x, y))
    rng = random.Random(1305)
    stars(pixels, rng, 260, 0, 110, 192, 32)
    # An aurora: curtains of light hanging from a slow wave.
    for x in range(W):
        bottom = 62 + 10 * math.sin(x / 41) + 4 * math.sin(x / 13 + 1)
        strength = max(0.0, 0.35 + 0.65 * math.sin(x / 29 + 2) * (0.6 + 0.4 * math.sin(x / 5.3)))
        tall = 26 + 18 * strength
        for y in range(max(0, int(bottom - tall)), int(bottom)):
            t = min(1.0, (bottom - y) / tall)        # 0 at the lower edge, 1 at the top
            level = strength * (1 - t) ** 0.8 * min(1.0, t * 8) * 31
            if level > 1:
                pixels[y * W + x] = 224 + min(31, dithered(level, x, y))
    cx, cy, ry = 236, 44, 15
    for y in range(cy - ry - 1, cy + ry + 2):
        for x in range(W):
            d = ellipse_distance(x, y, cx, cy, ry * ASPECT, ry)
            crater = math.sin(x * 0.7) * math.sin(y * 0.9) + math.sin(x * 0.23 + y * 0.31)
            if d <= 1:
                pixels[y * W + x] = 64 + max(0, min(23, int(23 - d * 8 - crater * 3)))
    for base, first, seed, rough, height, slope_light in ((lake_top - 46, 88, 21, 0.45, 26, 0.0),
                                                          (lake_top - 24, 112, 22, 0.5, 18, 1.5),
                                                          (lake_top - 6, 136, 23, 0.62, 9, 0.0)):
        line = ridge(random.Random(seed), base, rough, height)
        for x in range(W):
            slope = (line[min(W - 1, x + 4)] - line[max(0, x - 4)]) / 4
            for y in range(max(0, int(line[x])), lake_top):
                # Moonlight catches the slopes that face it; haze lightens the foot.
                level = 12 + slope * slope_light - (y - base) * 0.25
                pixels[y * W + x] = first + max(0, min(23, dithered(level, x, y)))
    # The lake mirrors the sky, darker, and the moon as a broken column of light.
    for y in range(lake_top, H):
        depth = (y - lake_top) / (H - lake_top)
        for x in range(W):
            ripple = math.sin(x * 0.21 + y * 1.3) + math.sin(x * 0.05 - y * 0.7)
            level = 2 + (1 - depth) * 8 + ripple * 1.5
            column = max(0, 1 - abs(x - cx) / (14 + depth * 30))
            if column > 0 and ripple + column * 2.2 > 1.6:
                level = 16 + column * 15
            pixels[y * W + x] = 160 + max(0, min(31, dithered(level, x, y)))
    caption(pixels, "A VALLEY UNDER THE MOON", 314, 194, 216, 255)
    return pixels, palette


# ---------------------------------------------------------------- 6: fractal

def make_fractal():
    palette = new_palette()
    ramp(palette, 0, 240, [(0, 0, 0), (32, 0, 64), (140, 0, 80), (236, 60, 0), (252, 188, 0),
                           (252, 252, 200), (60, 160, 252), (0, 20, 80), (0, 0, 0)])
    palette[240] = (0, 0, 0)
    palette[252] = (252, 252, 252)
    palette[253] = (0, 0, 0)

    pixels = new_pixels()
    cx, cy, span = -0.7453, 0.1127, 0.012
    limit = 400
    for y in range(H):
        ci = cy + (y - H / 2) / H * span / ASPECT * (H / W) * 1.6
        for x in range(W):
            c = complex(cx + (x - W / 2) / W * span, ci)
            z = 0j
            n = 0
            while n < limit and z.real * z.real + z.imag * z.imag < 64:
                z = z * z + c
                n += 1
            if n == limit:
                pixels[y * W + x] = 240
            else:
                smooth = n + 1 - math.log2(max(1e-9, math.log2(abs(z))))
                pixels[y * W + x] = int(smooth * 3.2) % 240
    caption(pixels, "Z = Z * Z + C", 314, 194, 252, 253)
    return pixels, palette


# ---------------------------------------------------------------- 7: chrome ball

def make_chrome_ball():
    palette = new_palette()
    ramp(palette, 0, 64, [(252, 200, 140), (120, 140, 220), (16, 24, 96)])     # sky, horizon up
    ramp(palette, 64, 64, [(24, 8, 8), (236, 220, 200)])                        # light squares, by light
    ramp(palette, 128, 64, [(8, 0, 16), (120, 24, 48)])                         # dark squares, by light
    ramp(palette, 192, 56, [(40, 0, 0), (200, 24, 16), (252, 160, 120), (252, 252, 252)])  # red ball
    palette[250] = (252, 252, 252)
    palette[251] = (0, 0, 0)

    spheres = [((-0.55, 1.0, 4.2), 1.0, "chrome"), ((1.55, 0.62, 5.4), 0.62, "red")]
    light = (-0.5, 0.8, -0.35)
    ln = math.sqrt(sum(c * c for c in light))
    light = tuple(c / ln for c in light)
    eye = (0.0, 1.25, -2.0)

    def hit_sphere(origin, direction):
        best = None
        for centre, radius, kind in spheres:
            oc = [origin[i] - centre[i] for i in range(3)]
            b = sum(oc[i] * direction[i] for i in range(3))
            c = sum(v * v for v in oc) - radius * radius
            disc = b * b - c
            if disc > 0:
                t = -b - math.sqrt(disc)
                if t > 1e-4 and (best is None or t < best[0]):
                    best = (t, centre, radius, kind)
        return best

    def shade_background(origin, direction, x, y):
        if direction[1] < -1e-6:
            t = -origin[1] / direction[1]
            px, pz = origin[0] + direction[0] * t, origin[2] + direction[2] * t
            point = (px, 0.0, pz)
            lit = 0.25 + 0.75 * max(0.0, light[1])
            if hit_sphere(point, light):
                lit *= 0.35
            fog = min(1.0, t / 40)
            level = lit * (1 - fog) + 0.55 * fog
            light_square = (math.floor(px) + math.floor(pz)) % 2 == 0
            first = 64 if light_square else 128
            return first + max(0, min(63, dithered(level * 63, x, y)))
        up = min(1.0, max(0.0, direction[1]) * 2.2)
        return max(0, min(63, dithered(up * 63, x, y)))

    def trace(origin, direction, x, y, depth):
        hit = hit_sphere(origin, direction)
        if hit is None:
            return shade_background(origin, direction, x, y)
        t, centre, radius, kind = hit
        point = [origin[i] + direction[i] * t for i in range(3)]
        normal = [(point[i] - centre[i]) / radius for i in range(3)]
        if kind == "chrome" and depth < 3:
            d = sum(direction[i] * normal[i] for i in range(3))
            bounce = [direction[i] - 2 * d * normal[i] for i in range(3)]
            return trace(point, bounce, x, y, depth + 1)
        diffuse = max(0.0, sum(normal[i] * light[i] for i in range(3)))
        d = sum(direction[i] * normal[i] for i in range(3))
        bounce = [direction[i] - 2 * d * normal[i] for i in range(3)]
        specular = max(0.0, sum(bounce[i] * light[i] for i in range(3))) ** 24
        level = 0.12 + 0.7 * diffuse + 0.6 * specular
        return 192 + max(0, min(55, dithered(level * 55, x, y)))

    pixels = new_pixels()
    for y in range(H):
        for x in range(W):
            dx = (x + 0.5 - W / 2) / (W / 2)
            dy = -(y + 0.5 - H / 2) / (W / 2) * ASPECT
            direction = [dx, dy - 0.12, 1.4]
            n = math.sqrt(sum(c * c for c in direction))
            pixels[y * W + x] = trace(eye, [c / n for c in direction], x, y, 0)
    caption(pixels, "TRACED, ONE RAY A PIXEL", 314, 194, 250, 251)
    return pixels, palette


# ---------------------------------------------------------------- 8: greetings

GREETED = [
    "THE PIXEL PUSHERS", "COPPER CREW", "MODE THIRTEEN", "PALETTE PIRATES",
    "RASTER BLASTERS", "SINE WAVE SURFERS", "THE DAC ATTACK", "BYTE BANDITS",
    "DIAMOND CUTTERS", "HEART OF GOLD", "THE FOUNTAINEERS", "VGA VETERANS",
    "KEYED COPY CLUB", "SEVENTY HERTZ", "PLASMA PEOPLE", "ALL WHO STILL CODE",
]


def make_greetings():
    palette = new_palette()
    ramp(palette, 0, 64, [(0, 0, 0), (24, 0, 40), (0, 0, 0)])
    ramp(palette, 64, 32, [(16, 0, 32), (120, 0, 160), (252, 120, 252), (252, 252, 252)])
    ramp(palette, 96, 32, [(0, 16, 24), (0, 120, 140), (120, 252, 240), (252, 252, 252)])
    ramp(palette, 128, 64, [(252, 252, 252), (120, 236, 252), (24, 96, 200), (252, 160, 40),
                            (252, 240, 200)])
    ramp(palette, 192, 32, [(50, 50, 70), (252, 252, 252)])
    ramp(palette, 224, 16, [(252, 252, 160), (252, 180, 40)])
    ramp(palette, 240, 14, [(200, 252, 252), (80, 180, 252)])
    palette[254] = (0, 0, 0)
    palette[255] = (30, 0, 50)

    pixels = new_pixels()
    for y in range(H):
        for x in range(W):
            pixels[y * W + x] = min(63, dithered(y / (H - 1) * 63, x, y))
    rng = random.Random(1308)
    stars(pixels, rng, 300, 0, H, 192, 32)
    background = set(range(64)) | set(range(192, 224))
    copper_bar(pixels, 14, 8, 96, 32, background=background)
    copper_bar(pixels, 52, 8, 64, 32, background=background)
    mask, width, height = smooth_text_mask("GREETINGS", 4)
    draw_lettering(pixels, mask, height, centred(width), 19,
                   lambda t, x, y: 128 + min(63, int(t * 64)), outline=254, shadow=255, shadow_offset=(3, 3))
    for i, name in enumerate(GREETED):
        column, row = i % 2, i // 2
        mask, width, height = block_text_mask(name)
        left = (W // 4 if column == 0 else 3 * W // 4) - width // 2
        colours = (224, 15) if (row + column) % 2 == 0 else (240, 13)
        draw_lettering(pixels, mask, height, left, 74 + row * 14,
                       lambda t, x, y, c=colours: c[0] + int(t * c[1]), shadow=254, shadow_offset=(1, 1))
    # A star beside a name would read as punctuation: put the sky back there.
    for y in range(70, H):
        for x in range(W):
            if 192 <= pixels[y * W + x] < 224 and any(
                    get(pixels, x + dx, y + dy) >= 224 for dy in range(-3, 4) for dx in range(-3, 4)
                    if 0 <= x + dx < W and 0 <= y + dy < H):
                pixels[y * W + x] = min(63, dithered(y / (H - 1) * 63, x, y))
    return pixels, palette


# ---------------------------------------------------------------- 9: credits

CREDITS = [
    ("CODE", "THE TREIZE TEAM"),
    ("PICTURES", "TOOLS/MAKE_PICTURES.PY"),
    ("COLOURS", "256 OF THEM, 6 BITS EACH"),
    ("SPEED", "ONE 486 OF THE PERIOD"),
]


def make_credits():
    palette = new_palette()
    for i in range(128):
        t = i / 128 * 2 * math.pi
        palette[i] = (round(20 + 18 * math.sin(t)), round(10 + 8 * math.sin(t + 2)), round(48 + 40 * math.sin(t + 4)))
    ramp(palette, 128, 64, [(252, 252, 252), (252, 220, 120), (220, 80, 40), (252, 200, 120),
                            (252, 252, 220)])
    ramp(palette, 192, 24, [(120, 200, 252), (40, 120, 220)])
    ramp(palette, 216, 24, [(252, 252, 252), (200, 200, 240)])
    palette[254] = (0, 0, 0)
    palette[255] = (4, 0, 12)

    pixels = new_pixels()
    for y in range(H):
        for x in range(W):
            a = math.hypot(x - 90, (y - 70) * ASPECT)
            b = math.hypot(x - 250, (y - 140) * ASPECT)
            pixels[y * W + x] = int((math.sin(a / 5) + math.sin(b / 6) + 2) * 32) % 128

    mask, width, height = smooth_text_mask("CREDITS", 5)
    draw_lettering(pixels, mask, height, centred(width), 14,
                   lambda t, x, y: 128 + min(63, int(t * 64)), outline=254, shadow=255, shadow_offset=(3, 3))
    for i, (role, who) in enumerate(CREDITS):
        top = 70 + i * 22
        mask, width, height = block_text_mask(role)
        draw_lettering(pixels, mask, height, 150 - 8 - width, top,
                       lambda t, x, y: 192 + int(t * 23), outline=254)
        mask, width, height = block_text_mask(who)
        draw_lettering(pixels, mask, height, 150 + 8, top, lambda t, x, y: 216 + int(t * 23), outline=254)
    mask, width, height = block_text_mask("THANK YOU FOR WATCHING", 2)
    draw_lettering(pixels, mask, height, centred(width), 166,
                   lambda t, x, y: 128 + 8 + int(t * 40), outline=254, shadow=255, shadow_offset=(2, 2))
    return pixels, palette


# ---------------------------------------------------------------- 10: fountain text

def make_fountain_text():
    """text1.pcx: the fountain lays rows 60 to 159, columns 1 to 319, over its
    particles, leaving out the colour of pixel (0, 0). The text is in colours 192
    to 255, the only entries of this palette that the fountain keeps; the rest of
    the picture is that key colour."""
    palette = new_palette()
    palette[192] = (72, 12, 0)
    ramp(palette, 193, 51, [(252, 252, 255), (252, 232, 120), (252, 140, 20), (180, 40, 8),
                            (252, 160, 60), (252, 248, 200)])
    ramp(palette, 244, 12, [(200, 240, 252), (60, 140, 252)])
    pixels = new_pixels(0)
    # Column c of the picture lands on canvas column c - 1: centre on 160 there.
    mask, width, height = smooth_text_mask("THE END", 7)
    draw_lettering(pixels, mask, height, centred(width) + 1, 68, lambda t, x, y: 193 + min(50, int(t * 51)),
                   outline=192)
    mask, width, height = block_text_mask("THANKS FOR WATCHING", 2)
    draw_lettering(pixels, mask, height, centred(width) + 1, 134,
                   lambda t, x, y: 244 + min(11, int(t * 12)), outline=192)
    return pixels, palette


PICTURES = [
    ("texte.pcx", make_title),
    ("intro.pcx", make_sunset),
    ("soleil.pcx", make_sun_sheet),
    ("great.pcx", make_plasma),
    ("brelunde.pcx", make_moonlit_valley),
    ("tarvo.pcx", make_fractal),
    ("kib.pcx", make_chrome_ball),
    ("groupes.pcx", make_greetings),
    ("nous.pcx", make_credits),
    ("text1.pcx", make_fountain_text),
]


def main(argv):
    folder = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                        "pictures")
    os.makedirs(folder, exist_ok=True)
    only = set(argv[2:])
    for name, make in PICTURES:
        if only and name not in only:
            continue
        pixels, palette = make()
        save(pixels, palette, os.path.join(folder, name))
        print(name)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
