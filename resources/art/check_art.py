#!/usr/bin/env python3
"""Checks the generated art against the resource table's sizes and rules:

    python3 resources/art/check_art.py

PNG sizes and alpha, the film strip's frame-size text chunks ahead of the image data (read the way the
plug-in reads them), SVG icon sizes, single-colour icons painted only in opaque black, and the two
open-folder ids sharing one file. Exits non-zero with a list of problems.
"""

import re
import struct
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import pngtool  # noqa: E402

RESOURCES = Path(__file__).resolve().parent.parent

# id: (kind, width, height, alpha) from the resource table
EXPECTED = {
    1: ("png", 728, 90, False), 2: ("png", 728, 90, False), 3: ("png", 728, 90, False),
    7: ("png", 134, 128, True), 8: ("zlib", 1024, 1024, None), 9: ("zlib", 1024, 1024, None),
    10: ("zlib", 1024, 1024, None), 11: ("zlib", 1024, 1024, None), 12: ("zlib", 512, 512, None),
    14: ("png", 189, 14, False), 15: ("png", 189, 14, False), 16: ("png", 63, 74, True),
    17: ("zlib", 1024, 1024, None), 21: ("zlib", 512, 512, None), 22: ("zlib", 1024, 1024, None),
    23: ("zlib", 1024, 1024, None), 24: ("zlib", 1024, 1024, None), 26: ("zlib", 1024, 1024, None),
    27: ("zlib", 1024, 1024, None), 28: ("zlib", 512, 512, None), 29: ("png", 512, 512, True),
    31: ("png", 64, 8128, True), 32: ("png", 2133, 514, False),
}
USED_IDS = {1, 2, 3, 7, 8, 10, 11, 12, 15, 16, 17, 21, 22, 24, 26, 27, 28, 29, 31, 32}
MULTI_COLOUR_ICONS = {28}


def frame_size_from_text_chunks(data):
    """The plug-in's walk: tEXt chunks up to the first IDAT; 'frame_w'/'frame_h' with the number at the end of
    the text before its first zero byte."""
    width = height = -1
    pos = 8
    while pos <= len(data) - 1 and pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if pos + 12 + length > len(data) or kind.lower() == b"idat":
            break
        if kind.lower() == b"text":
            text = data[pos + 8:pos + 8 + length].split(b"\0")[0].decode("latin-1")
            match = re.search(r"(-?)(\d*)$", text)
            number = int(match.group(2)) * (-1 if match.group(1) else 1) if match.group(2) else 0
            if "frame_w" in text.lower():
                width = number
            elif "frame_h" in text.lower():
                height = number
        if width > 0 and height > 0:
            break
        pos += length + 12
    return width, height


def check_png(resource_id, path, width, height, alpha, problems):
    data = path.read_bytes()
    header = dict(pngtool.iter_chunks(data))["IHDR"]
    w, h, depth, colour = struct.unpack(">IIBB", header[:10])
    if (w, h) != (width, height):
        problems.append("%d: %s is %dx%d, wants %dx%d" % (resource_id, path.name, w, h, width, height))
    if depth != 8 or colour != (6 if alpha else 2):
        problems.append("%d: %s has colour type %d, wants %s" % (resource_id, path.name, colour,
                                                                  "RGBA" if alpha else "RGB"))
    if resource_id == 31:
        if frame_size_from_text_chunks(data) != (64, 64):
            problems.append("31: frame size chunks read as %r" % (frame_size_from_text_chunks(data),))
        kinds = [kind for kind, _ in pngtool.iter_chunks(data)]
        if kinds.index("IDAT") < max(i for i, k in enumerate(kinds) if k == "tEXt"):
            problems.append("31: a tEXt chunk follows the image data")


def check_svg(resource_id, path, width, height, problems):
    root = ElementTree.fromstring(path.read_text())
    if root.tag.split("}")[-1].lower() != "svg":
        problems.append("%d: %s has no svg root" % (resource_id, path.name))
    if (root.get("width"), root.get("height")) != (str(width), str(height)):
        problems.append("%d: %s declares %sx%s" % (resource_id, path.name, root.get("width"), root.get("height")))
    if resource_id in MULTI_COLOUR_ICONS:
        return
    for element in root.iter():
        for attribute in ("fill", "stroke", "stop-color", "style", "opacity", "fill-opacity", "stroke-opacity"):
            value = element.get(attribute)
            if value is None or (attribute in ("fill", "stroke") and value in ("#000000", "none")):
                continue
            problems.append("%d: %s paints with %s=%s" % (resource_id, path.name, attribute, value))


def main():
    entries = {}
    for line in (RESOURCES / "resources.txt").read_text().splitlines():
        resource_id, kind, path = line.split()
        entries[int(resource_id)] = (kind, RESOURCES / path)
    problems = ["%d: missing from resources.txt" % i for i in sorted(USED_IDS - entries.keys())]
    for resource_id, (kind, path) in sorted(entries.items()):
        expected_kind, width, height, alpha = EXPECTED[resource_id]
        if kind != expected_kind:
            problems.append("%d: kind %s, wants %s" % (resource_id, kind, expected_kind))
        elif kind == "png":
            check_png(resource_id, path, width, height, alpha, problems)
        else:
            check_svg(resource_id, path, width, height, problems)
    if 9 in entries and 23 in entries and entries[9][1].read_bytes() != entries[23][1].read_bytes():
        problems.append("9 and 23 differ")
    for problem in problems:
        print("PROBLEM", problem)
    print("%d entries checked, %d problems" % (len(entries), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
