#!/usr/bin/env python3
"""The house rules of src/, read from the sources themselves.

Floors, from the ground up (machine, display, pictures, scenes, frame, platform,
apps): a file includes headers of its own folder and of
folders below it, never above, so no two folders include each other. Scene
sources keep all their code inside namespace treize and never name the C
library's trigonometry, generators or clock, so every such call they make is
the machine's own service and charges the machine clock.

Usage: check_includes.py SRC_DIR; prints every breach and exits 1 if any.
"""
import pathlib
import re
import sys

FLOORS = ["machine", "display", "pictures", "scenes", "frame", "platform", "apps"]
SERVICES = r"(sin|cos|tan|rand|srand|random|srandom|time)"
C_LIBRARY_HEADERS = {"cmath", "math.h", "cstdlib", "stdlib.h", "ctime", "time.h"}
# The core (every floor below platform/) builds for any target: no platform
# library, and nothing of a terminal's encoding.
CORE = FLOORS[: FLOORS.index("platform")]
PLATFORM_HEADERS = re.compile(r"(zlib|png|gif_lib|SDL2?/.*|SDL.*|libav\w*/.*|libswscale/.*|iconv|langinfo|locale|CLI/.*)\.h(pp)?$")


def floor_of(folder):
    return FLOORS.index(folder) if folder in FLOORS else None


def check_includes(src, path, breaches):
    folder = path.relative_to(src).parts[0]
    own = floor_of(folder)
    if own is None:
        breaches.append(f"{path}: folder {folder}/ is on no floor")
        return
    for number, line in enumerate(path.read_text().splitlines(), 1):
        system = re.match(r"\s*#\s*include\s+<([^>]+)>", line)
        if system and folder in CORE and PLATFORM_HEADERS.match(system.group(1)):
            breaches.append(f"{path}:{number}: the core includes <{system.group(1)}>, a platform library")
        m = re.match(r'\s*#\s*include\s+"([^/"]+)/', line)
        if not m:
            continue
        target = floor_of(m.group(1))
        if target is None:
            breaches.append(f"{path}:{number}: includes {m.group(1)}/, which is on no floor")
        elif target > own:
            breaches.append(f"{path}:{number}: {folder}/ includes {m.group(1)}/, a floor above it")


def check_scene(path, breaches):
    text = path.read_text()
    for number, line in enumerate(text.splitlines(), 1):
        m = re.match(r"\s*#\s*include\s+<([^>]+)>", line)
        if m and m.group(1) in C_LIBRARY_HEADERS:
            breaches.append(f"{path}:{number}: includes <{m.group(1)}>; scenes use the machine's services")
        if re.search(r"(std)?::\s*" + SERVICES + r"\s*\(", line):
            breaches.append(f"{path}:{number}: names a C library service; call the machine's own")
    if path.suffix == ".cpp":
        code = [l for l in text.splitlines() if l.strip() and not l.lstrip().startswith(("#", "//"))]
        if code and (code[0] != "namespace treize {" or code[-1] != "}  // namespace treize"):
            breaches.append(f"{path}: code outside namespace treize would call the C library's services")


def main():
    src = pathlib.Path(sys.argv[1])
    breaches = []
    for path in sorted(src.rglob("*")):
        if path.suffix in (".h", ".cpp"):
            check_includes(src, path, breaches)
            if path.relative_to(src).parts[0] == "scenes":
                check_scene(path, breaches)
    for breach in breaches:
        print(breach)
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
