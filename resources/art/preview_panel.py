#!/usr/bin/env python3
"""Composes a look at the control panel as the editor shows it: the front plate at 853 x 206 with each
knob's film-strip frame placed where the knob draws it, and black value texts in the knobs' text boxes.

    python3 resources/art/preview_panel.py OUT.png [SCALE] [VALUE ...]

SCALE (default 1) renders the whole mock larger; up to seven VALUEs (0..100) set the knobs in table
order, the parameters' defaults otherwise. Needs the same Debian packages as make_art.py.
"""

import base64
import math
import subprocess
import sys

import make_art
import pngtool

DEFAULT_VALUES = [50, 100, 50, 50, 50, 0, 50]


def frame_png(strip, index):
    size = make_art.FRAME_SIZE
    start = index * size * size * 4
    frame = pngtool.Image(size, size, strip.rgba[start:start + size * size * 4])
    return base64.b64encode(pngtool.write_png(frame)).decode("ascii")


def preview_svg(values):
    plate = (make_art.IMAGES / "ctrl_panel_bg.png").read_bytes()
    strip = pngtool.read_png((make_art.IMAGES / "knob_strip.png").read_bytes())
    parts = ['<image x="0" y="0" width="%d" height="%d" preserveAspectRatio="none" xlink:href="data:image/png;base64,%s"/>'
             % (make_art.PANEL_W, make_art.PANEL_H, base64.b64encode(plate).decode("ascii"))]
    for spot, value in zip(make_art.KNOB_SPOTS, values):
        index = math.ceil(value / 100 * (make_art.FRAME_COUNT - 1))
        parts.append('<image x="%s" y="%s" width="%s" height="%s" xlink:href="data:image/png;base64,%s"/>'
                     % (make_art.fmt(spot.cx - spot.size / 2), make_art.fmt(spot.cy - spot.size / 2),
                        spot.size, spot.size, frame_png(strip, index)))
        x, y, w, h = spot.text_box
        parts.append('<text x="%s" y="%s" font-family="DejaVu Sans" font-size="14" text-anchor="middle" '
                     'fill="#000">%d</text>' % (make_art.fmt(x + w / 2), make_art.fmt(y + h / 2 + 5), value))
    return make_art.svg_document(make_art.PANEL_W, make_art.PANEL_H, "\n".join(parts))


def main():
    out = sys.argv[1]
    scale = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
    values = [int(v) for v in sys.argv[3:]] + DEFAULT_VALUES[len(sys.argv[3:]):]
    width, height = round(make_art.PANEL_W * scale), round(make_art.PANEL_H * scale)
    svg = preview_svg(values[:7])
    subprocess.run(["rsvg-convert", "-f", "png", "-w", str(width), "-h", str(height), "-o", out],
                   input=svg.encode("utf-8"), check=True)


if __name__ == "__main__":
    main()
