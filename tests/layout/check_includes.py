#!/usr/bin/env python3
"""The house rules of src/, tests/ and bench/, read from the sources themselves.

Floors, from the ground up (machine, display, pictures, scenes, demo, platform,
apps): a file includes headers of its own folder and of
folders below it, never above, so no two folders include each other. Within
platform/, the rooms (record/, web/, window/) stand on its shared top: a room
includes the top and itself, never another room, and the top includes no room.
The player (platform/player.*, with the pacer it keeps) decides for the window
and the page alike: it includes the C++ library, the machine's header and the
pacer only, and never names the current machine, so it runs headless.
Scene sources keep all their code inside namespace treize and never name the C
library's trigonometry, generators or clock, so every such call they make is
the machine's own service and charges the machine clock.

The tests of a floor (tests/<floor>/) include that floor and the floors below
it; test support (tests/support/) stays below platform/; the benchmarks stand on
the platform floor. Test headers live in tests/support/ under names that no
header of src/ has, so a search of src/ for a header finds the only one. No
include climbs out of its folder with "../".

Usage: check_includes.py ROOT (the repository's top); prints every breach and
exits 1 if any.
"""
import pathlib
import re
import sys

FLOORS = ["machine", "display", "pictures", "scenes", "demo", "platform", "apps"]
SERVICES = r"(sin|cos|tan|rand|srand|random|srandom|time)"
C_LIBRARY_HEADERS = {"cmath", "math.h", "cstdlib", "stdlib.h", "ctime", "time.h"}
# The core (every floor below platform/) builds for any target: no platform
# library, and nothing of a terminal's encoding.
CORE = FLOORS[: FLOORS.index("platform")]
PLATFORM_HEADERS = re.compile(r"(zlib|png|gif_lib|SDL2?/.*|SDL.*|libav\w*/.*|libswscale/.*|iconv|langinfo|locale|CLI/.*)\.h(pp)?$")


ROOMS = ["record", "web", "window"]
# The player at platform's top, and what it may include besides the C++ library.
PLAYER = {"platform/player.h", "platform/player.cpp", "platform/pacer.h", "platform/pacer.cpp"}
PLAYER_INCLUDES = {"machine/machine.h", "machine/moment.h", "platform/pacer.h", "platform/player.h"}
# Where the files outside src/ stand: tests of a floor on that floor, the
# fuzzing harnesses with what they fuzz (the picture reader, and the moment
# grammar of the run options in apps/), support below the platform floor.
TEST_FLOORS = {"fuzz": "apps", "support": "demo"}


def floor_of(folder):
    return FLOORS.index(folder) if folder in FLOORS else None


def room_of(parts):
    """The room of platform/ that a path inside it (without platform/) is in; None for the top."""
    return parts[0] if len(parts) > 1 and parts[0] in ROOMS else None


def check_includes(folder, room, path, breaches, core=False, support=False, rooms=True):
    own = floor_of(folder)
    for number, line in enumerate(path.read_text().splitlines(), 1):
        system = re.match(r"\s*#\s*include\s+<([^>]+)>", line)
        if system and core and PLATFORM_HEADERS.match(system.group(1)):
            breaches.append(f"{path}:{number}: the core includes <{system.group(1)}>, a platform library")
        quoted = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
        if not quoted:
            continue
        name = quoted.group(1)
        if name.startswith("../") or "/../" in name:
            breaches.append(f'{path}:{number}: includes "{name}", climbing out of its folder')
            continue
        parts = name.split("/")
        if len(parts) < 2:
            continue
        if parts[0] == "support":
            if not support:
                breaches.append(f"{path}:{number}: includes support/, which only tests and benchmarks use")
            continue
        target = floor_of(parts[0])
        if target is None:
            breaches.append(f"{path}:{number}: includes {parts[0]}/, which is on no floor")
        elif target > own:
            breaches.append(f"{path}:{number}: {folder}/ includes {parts[0]}/, a floor above it")
        elif parts[0] == "platform" and folder == "platform" and rooms:
            theirs = room_of(parts[1:])
            if theirs and theirs != room:
                where = f"platform/{room}/" if room else "the top of platform/"
                breaches.append(f"{path}:{number}: {where} includes platform/{theirs}/, another room")


def check_source_tree(src, breaches):
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        parts = path.relative_to(src).parts
        folder = parts[0]
        if floor_of(folder) is None:
            breaches.append(f"{path}: folder {folder}/ is on no floor")
            continue
        room = room_of(parts[1:]) if folder == "platform" else None
        check_includes(folder, room, path, breaches, core=folder in CORE)
        if folder == "scenes":
            check_scene(path, breaches)
        if "/".join(parts) in PLAYER:
            check_player(path, breaches)


def check_tests_and_bench(root, breaches):
    source_headers = {p.name for p in (root / "src").rglob("*.h")}
    tests = root / "tests"
    for path in sorted(tests.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        area = path.relative_to(tests).parts[0]
        floor = TEST_FLOORS.get(area, area)
        if floor_of(floor) is None:
            breaches.append(f"{path}: folder tests/{area}/ is on no floor")
            continue
        if path.suffix == ".h" and area != "support":
            breaches.append(f"{path}: a test header outside tests/support/")
        if path.suffix == ".h" and path.name in source_headers:
            breaches.append(f"{path}: a test header named as a header of src/")
        check_includes(floor, None, path, breaches, support=True, rooms=False)
    for path in sorted((root / "bench").rglob("*")):
        if path.suffix in (".h", ".cpp"):
            check_includes("platform", None, path, breaches, support=True, rooms=False)


def check_player(path, breaches):
    for number, line in enumerate(path.read_text().splitlines(), 1):
        system = re.match(r"\s*#\s*include\s+<([^>]+)>", line)
        if system and (PLATFORM_HEADERS.match(system.group(1)) or system.group(1).startswith("emscripten")):
            breaches.append(f"{path}:{number}: the player includes <{system.group(1)}>; it stays headless")
        quoted = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
        if quoted and quoted.group(1) not in PLAYER_INCLUDES:
            breaches.append(f'{path}:{number}: the player includes "{quoted.group(1)}"; it takes the machine\'s '
                            "samples and the host's time, nothing else")
        if re.search(r"\b(current_machine|machine)\s*\(\s*\)", line):
            breaches.append(f"{path}:{number}: the player reaches the current machine; it is handed what it needs")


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
    root = pathlib.Path(sys.argv[1])
    breaches = []
    check_source_tree(root / "src", breaches)
    check_tests_and_bench(root, breaches)
    for breach in breaches:
        print(breach)
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
