#!/usr/bin/python3
"""Decodes PCX files with treize-tool decode and with Pillow, an encoder and
decoder that are not ours, and compares.

    peer_compare.py --tool TREIZE_TOOL --work DIR PEERS_DIR [OURS_DIR]

Every file that Pillow reads as an 8-bit 320 x 200 picture must decode to the
same indices and to the same palette (shifted to 6 bits, expanded as the PNG
snapshots expand it). Every other file must give a clear result: a PNG, or
exit status 1 with a message, never a crash. Every file of OURS_DIR must be of
the first kind. Exit 0 when all hold, 1 otherwise, 77 when Pillow is missing.
"""

import argparse
import os
import subprocess
import sys

try:
    from PIL import Image
except ImportError:
    print("Pillow is not installed (Debian: python3-pil)")
    sys.exit(77)


def pillow_picture(path):
    """(indices, 768 palette bytes) when Pillow reads `path` as an 8-bit 320 x 200
    picture, else None."""
    try:
        with Image.open(path) as image:
            image.load()
            if image.size != (320, 200) or image.mode not in ("P", "L"):
                return None
            if image.mode == "L":
                palette = bytes(v for i in range(256) for v in (i, i, i))
            else:
                palette = bytes(image.getpalette()[:768]).ljust(768, b"\0")
            return image.tobytes(), palette
    except Exception:
        return None


def expand(six_bit):
    return (six_bit * 255 + 31) // 63


def decode(tool, path, png):
    if os.path.exists(png):
        os.remove(png)
    done = subprocess.run([tool, "decode", path, png], capture_output=True, text=True, errors="replace")
    return done.returncode, done.stderr.strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("peers")
    parser.add_argument("ours", nargs="?")
    args = parser.parse_args()

    files = []
    for folder, strict in ((args.peers, False), (args.ours, True)):
        if not folder:
            continue
        for root, _, names in os.walk(folder):
            for name in sorted(names):
                if os.path.splitext(name)[1].lower() not in (".md", ".txt", ".png"):
                    files.append((os.path.join(root, name), strict))

    failures = 0
    compared = 0
    png = os.path.join(args.work, "decoded.png")
    for path, strict in sorted(files):
        shown = os.path.relpath(path, os.path.dirname(args.peers.rstrip("/")))
        expected = pillow_picture(path)
        status, message = decode(args.tool, path, png)
        if expected is not None:
            compared += 1
            if status != 0:
                print(f"FAIL {shown}: decode exit {status}: {message}")
                failures += 1
                continue
            with Image.open(png) as ours:
                indices = ours.tobytes()
                palette = bytes(ours.getpalette()[:768])
            want_palette = bytes(expand(v >> 2) for v in expected[1])
            differing = sum(1 for a, b in zip(indices, expected[0]) if a != b)
            if ours.mode != "P" or differing or palette != want_palette:
                print(f"FAIL {shown}: {differing} indices differ, palette "
                      f"{'same' if palette == want_palette else 'differs'}")
                failures += 1
            else:
                print(f"same {shown}")
        elif strict:
            print(f"FAIL {shown}: Pillow does not read it as an 8-bit 320 x 200 picture")
            failures += 1
        elif status == 0 and os.path.exists(png):
            print(f"png  {shown}" + (f" ({message.splitlines()[0]} ...)" if message else ""))
        elif status == 1 and message and not os.path.exists(png):
            print(f"no   {shown}: {message.splitlines()[0]}")
        else:
            print(f"FAIL {shown}: exit {status}, message {message!r}")
            failures += 1
    print(f"{compared} compared with Pillow, {len(files) - compared} others, {failures} failures")
    return 1 if failures or compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
