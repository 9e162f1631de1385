#!/usr/bin/env python3
"""The building's floors, read from the code's own #include lines.

Each source folder is a room on a floor. A room may include only rooms on its own floor or lower
ones: the layer's floor (formats, the file edit, the runtime) knows nothing above it, the window
layer knows nothing of MFC, and the layer knows nothing of the program. The program sees the layer
only through its public surface, the headers under platform/include (the build gives the
program's targets no other way in; tests/tools/structure proves it). Printed: each floor with its
rooms and the rooms each one includes. Exit status 1 when an include goes up a floor or past the surface, with
the file and line that does it.

Usage: floors.py [--check] [repository root]
  --check   print only what goes up (for the test), nothing when all is well
"""
import os
import re
import sys
from collections import defaultdict

# Bottom to top. A room is a folder, or one file that stands apart from its folder's floor.
FLOORS = [
    ("the floor: formats, the guarded file edit, the C runtime",
     ["platform/formats", "platform/fileedit", "platform/win32/crt"]),
    ("Win32 base: types, kernel, shell, DNS",
     ["platform/win32/windef.h", "platform/win32/winerror.h", "platform/win32/styles.h", "platform/win32/kernel",
      "platform/win32/shell", "platform/win32/dnsapi"]),
    ("drawing", ["platform/win32/gdi"]),
    ("the display seam and its backends; the start-up that opens one",
     ["platform/display", "platform/startup"]),
    ("windows and messages", ["platform/win32/user"]),
    ("resources", ["platform/win32/resources"]),
    ("controls, dialogs, HTTP", ["platform/win32/controls", "platform/win32/dialogs", "platform/win32/winhttp"]),
    ("accessibility", ["platform/accessibility"]),
    ("MFC, and the layer's public surface",
     ["platform/mfc", "platform/win32/windows.h", "platform/mfc.h"]),
    ("the program's facts: product, resource ids", ["app/ProductInfo.h", "app/resource.h"]),
    ("the program's controls", ["controls"]),
    ("blocking", ["blocking"]),
    ("the update check", ["update"]),
    ("the dialogs", ["dialogs"]),
    ("the application", ["app"]),
    ("build tools and packaging", ["tools", "packaging"]),
]
PROGRAM_ROOMS = ["app", "blocking", "controls", "dialogs", "update"]
# The layer's public surface, the only layer headers the program's rooms may include. A header
# there belongs to the room of the same path without this prefix.
PUBLIC_FOLDER = "platform/include/"

SOURCE_FOLDERS = ["platform", "controls", "blocking", "update", "dialogs", "app", "tools", "packaging"]
SUFFIXES = (".h", ".hpp", ".cpp", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def room_of(path):
    """The room holding a repository-relative path: the longest matching room, or None."""
    if path.startswith(PUBLIC_FOLDER):
        path = path[len(PUBLIC_FOLDER):]
    best = None
    for floor, (_, rooms) in enumerate(FLOORS):
        for room in rooms:
            if (path == room or path.startswith(room + "/")) and (best is None or len(room) > len(best[1])):
                best = (floor, room)
    return best


def resolve(root, including, name):
    """The repository-relative path an include names: beside the including file, else from the root or
    the layer's public folder."""
    for base in (os.path.dirname(including), "", PUBLIC_FOLDER):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None  # a generated header or a system one


def includes(root):
    for folder in SOURCE_FOLDERS:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for file in sorted(files):
                if not file.endswith(SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(directory, file), root)
                with open(os.path.join(root, path), errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        target = match and resolve(root, path, match.group(1))
                        if target:
                            yield path, number, target


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    edges = defaultdict(set)
    upwards = []
    for path, number, target in includes(root):
        source, included = room_of(path), room_of(target)
        if source is None or included is None or source[1] == included[1]:
            continue
        edges[source[1]].add(included[1])
        if included[0] > source[0]:
            upwards.append(f"{path}:{number}: {source[1]} (floor {source[0]}) includes {target} "
                           f"(floor {included[0]})")
        elif (source[1].split("/")[0] in PROGRAM_ROOMS and target.startswith("platform/")
              and not target.startswith(PUBLIC_FOLDER)):
            upwards.append(f"{path}:{number}: the program's {source[1]} includes {target}, "
                           "which is not the layer's public surface")
    if not check:
        for floor in reversed(range(len(FLOORS))):
            name, rooms = FLOORS[floor]
            print(f"{floor:2}  {name}")
            for room in rooms:
                below = ", ".join(sorted(edges[room])) or "-"
                print(f"      {room:28} -> {below}")
    for line in upwards:
        print(line, file=sys.stderr)
    if upwards:
        print(f"{len(upwards)} includes go up a floor or past the public surface", file=sys.stderr)
    return 1 if upwards else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
