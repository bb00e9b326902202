#!/usr/bin/env python3
"""Draws all of Quorvex's own art: the PNG images and the SVG icons of the embedded resource table.

Needs (Debian packages): python3, librsvg2-bin (rsvg-convert), fonts-urw-base35 (Nimbus Sans Narrow,
URW Gothic) and fonts-dejavu-core (fallback).
    apt-get install -y python3 librsvg2-bin fonts-urw-base35 fonts-dejavu-core

Regenerate everything (from any folder):
    python3 resources/art/make_art.py

Writes resources/images/*.png, resources/icons/*.svg and resources/resources.txt (one line per
resource id: "id kind path", kind png or zlib, path relative to resources/). Every picture is drawn
as SVG here, rendered by rsvg-convert and re-encoded by pngtool.py, so the files carry no time
stamps and regenerate byte for byte on the same package versions.
"""

import base64
import math
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import pngtool  # noqa: E402

RESOURCES = Path(__file__).resolve().parent.parent
IMAGES = RESOURCES / "images"
ICONS = RESOURCES / "icons"

LABEL_FONT = "Nimbus Sans Narrow, DejaVu Sans Condensed, sans-serif"
NAME_FONT = "URW Gothic, DejaVu Sans, sans-serif"
TEXT_FONT = "Nimbus Sans, DejaVu Sans, sans-serif"

# Warm palette of the hardware art.
CREAM = "#efe4cc"
COPPER = "#c98a4b"
AMBER_TOP = "#f7c877"
AMBER_BOTTOM = "#dc9838"

# Film strip: 127 frames of 64 x 64; the pointer sweeps 270 degrees, from 7:30 (value 0) to 4:30 (value 1).
FRAME_SIZE = 64
FRAME_COUNT = 127
SWEEP_START_DEG = -135.0
SWEEP_DEG = 270.0

# The control panel shows the plate at 853 x 206; the plate is drawn in those units and rendered 2.5 times larger.
PANEL_W, PANEL_H = 853, 206
PLATE_W, PLATE_H = 2133, 514


def fmt(value):
    text = ("%.3f" % value).rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def knob_angle(frame):
    """Pointer angle in degrees, clockwise from 12 o'clock, of film-strip frame `frame`."""
    return SWEEP_START_DEG + SWEEP_DEG * frame / (FRAME_COUNT - 1)


def polar(cx, cy, radius, degrees):
    rad = math.radians(degrees)
    return cx + radius * math.sin(rad), cy - radius * math.cos(rad)


def mix(c0, c1, t):
    """Blends two #rrggbb colours: t = 0 gives c0, t = 1 gives c1."""
    a = [int(c0[i:i + 2], 16) for i in (1, 3, 5)]
    b = [int(c1[i:i + 2], 16) for i in (1, 3, 5)]
    return "#%02x%02x%02x" % tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def svg_document(width, height, body, view_box=None, stretch=False):
    view_box = view_box or (0, 0, width, height)
    aspect = ' preserveAspectRatio="none"' if stretch else ""
    return ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            'width="%d" height="%d" viewBox="%s"%s>\n%s\n</svg>\n'
            % (width, height, " ".join(fmt(v) for v in view_box), aspect, body))


def render(svg, width, height):
    """Renders SVG text to an Image of exactly width x height pixels."""
    result = subprocess.run(["rsvg-convert", "-f", "png", "-w", str(width), "-h", str(height)],
                            input=svg.encode("utf-8"), stdout=subprocess.PIPE, check=True)
    image = pngtool.read_png(result.stdout)
    if (image.width, image.height) != (width, height):
        raise RuntimeError("rendered %dx%d, wanted %dx%d" % (image.width, image.height, width, height))
    return image


def save_png(name, svg, width, height, alpha, texts=()):
    image = render(svg, width, height)
    (IMAGES / name).write_bytes(pngtool.write_png(image, alpha=alpha, texts=texts))
    print("wrote images/%s (%d x %d)" % (name, width, height))


def supersampled_image(body, x, y, width, height, factor=4):
    """Renders a small static piece of art with 4x4 supersampling and returns it as an embedded <image>.

    Fine radial detail (the spun-metal cap) aliases when rsvg draws it straight at 64 pixels."""
    svg = svg_document(width * factor, height * factor, body, view_box=(x, y, width, height))
    image = pngtool.downsample(render(svg, width * factor, height * factor), factor)
    data = base64.b64encode(pngtool.write_png(image, alpha=True)).decode("ascii")
    return ('<image x="%s" y="%s" width="%d" height="%d" xlink:href="data:image/png;base64,%s"/>'
            % (fmt(x), fmt(y), width, height, data))


# ---------------------------------------------------------------------------------------------------
# Knob film strip


def brushed_disc(radius, dark, light, steps=90, lobes=2, phase=-40.0):
    """A disc of spun metal: the brightness follows the angle, as the light catches the circular grain."""
    parts = []
    step = 360.0 / steps
    for i in range(steps):
        a0, a1 = i * step, (i + 1) * step + 0.6
        t = 0.5 + 0.5 * math.cos(math.radians(lobes * ((a0 + step / 2) - phase)))
        t = t ** 1.6
        colour = mix(dark, light, t)
        x0, y0 = polar(0, 0, radius, a0)
        x1, y1 = polar(0, 0, radius, a1)
        parts.append('<path d="M0 0L%s %sA%s %s 0 0 1 %s %sZ" fill="%s"/>'
                     % (fmt(x0), fmt(y0), fmt(radius), fmt(radius), fmt(x1), fmt(y1), colour))
    return "\n".join(parts)


KNOB_SKIRT_R = 27.0
KNOB_CAP_R = 17.5


def knob_defs():
    ridges = []
    for i in range(60):
        for offset, colour, opacity in ((0.0, "#000000", 0.55), (2.4, "#ffffff", 0.13)):
            x0, y0 = polar(0, 0, KNOB_SKIRT_R - 3.4, i * 6.0 + offset)
            x1, y1 = polar(0, 0, KNOB_SKIRT_R - 0.3, i * 6.0 + offset)
            ridges.append('<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="%s" stroke-opacity="%s"/>'
                          % (fmt(x0), fmt(y0), fmt(x1), fmt(y1), colour, opacity))
    ridge_lines = "\n".join(ridges)
    return """<defs>
<radialGradient id="kShadow2" cx="0.5" cy="0.5" r="0.5">
  <stop offset="0" stop-color="#000" stop-opacity="0.75"/>
  <stop offset="0.8" stop-color="#000" stop-opacity="0.5"/>
  <stop offset="1" stop-color="#000" stop-opacity="0"/>
</radialGradient>
<linearGradient id="kSkirt" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0" stop-color="#4b4540"/>
  <stop offset="0.5" stop-color="#25211e"/>
  <stop offset="1" stop-color="#0e0c0b"/>
</linearGradient>
<linearGradient id="kShoulder" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0" stop-color="#3d3733"/>
  <stop offset="1" stop-color="#161413"/>
</linearGradient>
<linearGradient id="kRim" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0" stop-color="#ffffff" stop-opacity="0.45"/>
  <stop offset="0.45" stop-color="#ffffff" stop-opacity="0.05"/>
  <stop offset="1" stop-color="#ffffff" stop-opacity="0"/>
</linearGradient>
<radialGradient id="kDome" cx="0.42" cy="0.32" r="0.75">
  <stop offset="0" stop-color="#ffffff" stop-opacity="0.28"/>
  <stop offset="0.55" stop-color="#ffffff" stop-opacity="0"/>
  <stop offset="1" stop-color="#000000" stop-opacity="0.35"/>
</radialGradient>
<linearGradient id="kCapEdge" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0" stop-color="#fff6e6" stop-opacity="0.7"/>
  <stop offset="0.5" stop-color="#fff6e6" stop-opacity="0.1"/>
  <stop offset="1" stop-color="#000000" stop-opacity="0.4"/>
</linearGradient>
<g id="kBase">
  <circle cx="0" cy="2" r="29.8" fill="url(#kShadow2)"/>
  <circle cx="0" cy="0" r="%(skirt)s" fill="url(#kSkirt)"/>
</g>
<g id="kRidges" stroke-width="0.9" stroke-linecap="round">
%(ridges)s
</g>
<g id="kTop">
  <circle cx="0" cy="0" r="%(skirt)s" fill="none" stroke="url(#kRim)" stroke-width="0.9"/>
  <circle cx="0" cy="0" r="%(shoulder)s" fill="url(#kShoulder)" stroke="#000" stroke-opacity="0.6" stroke-width="0.7"/>
  <circle cx="0" cy="0.8" r="%(capshadow)s" fill="#000" fill-opacity="0.45"/>
  %(cap)s
  <circle cx="0" cy="0" r="%(cap_r)s" fill="url(#kDome)"/>
  <circle cx="0" cy="0" r="%(cap_edge)s" fill="none" stroke="url(#kCapEdge)" stroke-width="0.9"/>
  <circle cx="0" cy="0" r="%(cap_r)s" fill="none" stroke="#1a1715" stroke-width="0.8"/>
</g>
<g id="kPointer" stroke-linecap="round">
  <line x1="0" y1="-%(p0)s" x2="0" y2="-%(p1)s" stroke="#000" stroke-opacity="0.5" stroke-width="3.2"/>
  <line x1="0" y1="-%(p0)s" x2="0" y2="-%(p1)s" stroke="%(cream)s" stroke-width="2.2"/>
  <line x1="0" y1="-5.5" x2="0" y2="-%(g1)s" stroke="#1c1917" stroke-width="2.3"/>
  <line x1="0.9" y1="-5.5" x2="0.9" y2="-%(g1)s" stroke="#ffffff" stroke-opacity="0.25" stroke-width="0.5"/>
</g>
</defs>""" % {
        "skirt": fmt(KNOB_SKIRT_R), "shoulder": fmt(KNOB_SKIRT_R - 3.6), "capshadow": fmt(KNOB_CAP_R + 0.6),
        "cap": supersampled_image(brushed_disc(KNOB_CAP_R, "#6b604f", "#f0e6d0", steps=180), -20, -20, 40, 40), "cap_r": fmt(KNOB_CAP_R),
        "cap_edge": fmt(KNOB_CAP_R - 0.7), "ridges": ridge_lines, "cream": CREAM,
        "p0": fmt(KNOB_CAP_R + 1.8), "p1": fmt(KNOB_SKIRT_R - 1.3), "g1": fmt(KNOB_CAP_R - 1.6),
    }


def knob_strip_svg():
    frames = []
    for k in range(FRAME_COUNT):
        angle = fmt(knob_angle(k))
        frames.append('<g transform="translate(32 %d)"><use xlink:href="#kBase"/>'
                      '<use xlink:href="#kRidges" transform="rotate(%s)"/><use xlink:href="#kTop"/>'
                      '<use xlink:href="#kPointer" transform="rotate(%s)"/></g>'
                      % (32 + FRAME_SIZE * k, angle, angle))
    return svg_document(FRAME_SIZE, FRAME_SIZE * FRAME_COUNT, knob_defs() + "\n" + "\n".join(frames))


def make_knob_strip():
    # The frame size goes into two tEXt chunks ahead of the image data; the reader takes each chunk's
    # text up to its first zero byte and the number at its end, so "frame_w=64" is the keyword itself.
    texts = (("frame_w=%d" % FRAME_SIZE, ""), ("frame_h=%d" % FRAME_SIZE, ""))
    save_png("knob_strip.png", knob_strip_svg(), FRAME_SIZE, FRAME_SIZE * FRAME_COUNT, True, texts)


# ---------------------------------------------------------------------------------------------------
# Control-panel front plate (drawn in the panel's own 853 x 206 units)


class KnobSpot:
    """Where a knob of the control panel appears: its film-strip frame centre and size, and its value text box."""

    def __init__(self, label, rel, offset, text_below):
        self.label = label
        x, y, w, h = rel
        left, top = math.floor(x * PANEL_W), math.floor(y * PANEL_H)
        right, bottom = math.ceil(w * PANEL_W + x * PANEL_W), math.ceil(h * PANEL_H + y * PANEL_H)
        bw, bh = right - left, bottom - top
        # The frame is fitted, centred, into the knob's whole bounds, then shifted by the offset (in frame pixels).
        size = min(bw, bh)
        fx = (bw - size) / 2 + offset[0] * size / FRAME_SIZE
        fy = (bh - size) / 2 + offset[1] * size / FRAME_SIZE
        self.size = size
        self.cx = left + fx + size / 2
        self.cy = top + fy + size / 2
        # Value text box of the knob's slider (80 x 20 wanted, shrunk to the knob).
        if text_below:
            tbh = min(20, bh - 15)
            tw = round(min(80, bw) * 0.75)
            self.text_box = (left + (bw - tw) // 2, top + bh - tbh, tw, tbh)
        else:
            tbw, tbh = min(80, bw - 30), min(20, bh)
            tw = round(round(tbw * 0.75) * 0.75)
            self.text_box = (left + bw - tw - (bw - bh - tw) // 2, top + (bh - tbh) // 2, tw, tbh)

    @property
    def scale(self):
        return self.size / FRAME_SIZE


KNOB_SPOTS = [
    KnobSpot("DRIVE", (0.0644783, 0.34466, 0.0855803, 0.504854), (0, -14), True),
    KnobSpot("BLEND", (0.196952, 0.436893, 0.0656506, 0.417476), (0, -15), True),
    KnobSpot("BASS", (0.328253, 0.606796, 0.10551, 0.237864), (-25, 0), False),
    KnobSpot("MIDDLE", (0.445487, 0.606796, 0.10551, 0.237864), (-25, 0), False),
    KnobSpot("TREBLE", (0.563892, 0.606796, 0.10551, 0.237864), (-25, 0), False),
    KnobSpot("PRESENCE", (0.681125, 0.606796, 0.10551, 0.237864), (-25, 0), False),
    KnobSpot("LEVEL", (0.851114, 0.34466, 0.0855803, 0.504854), (0, -14), True),
]


def knob_scale(spot):
    """Printed scale around a knob: eleven ticks over the pointer's sweep, the ends and the middle longer."""
    skirt = KNOB_SKIRT_R * spot.scale
    inner = skirt + 2.4
    parts = []
    for i in range(11):
        angle = SWEEP_START_DEG + SWEEP_DEG * i / 10
        major = i in (0, 5, 10)
        outer = inner + (4.6 if major else 2.8) * min(1.0, spot.scale + 0.1)
        x0, y0 = polar(spot.cx, spot.cy, inner, angle)
        x1, y1 = polar(spot.cx, spot.cy, outer, angle)
        parts.append('<line x1="%s" y1="%s" x2="%s" y2="%s" stroke-width="%s"/>'
                     % (fmt(x0), fmt(y0), fmt(x1), fmt(y1), "1.3" if major else "0.9"))
    return ('<g stroke="%s" stroke-opacity="0.8" stroke-linecap="round">%s</g>' % (CREAM, "".join(parts)),
            inner + 4.6 * min(1.0, spot.scale + 0.1))


def value_window(spot):
    """Amber read-out behind the knob's black value text."""
    x, y, w, h = spot.text_box
    cx, cy = x + w / 2, y + h / 2
    ww, wh = min(w, 40), 17
    wx, wy = cx - ww / 2, cy - wh / 2
    return ('<rect x="%(x1)s" y="%(y1)s" width="%(w1)s" height="%(h1)s" rx="3.2" fill="#000" fill-opacity="0.65"/>'
            '<rect x="%(x1)s" y="%(y2)s" width="%(w1)s" height="%(h1)s" rx="3.2" fill="#fff" fill-opacity="0.07"/>'
            '<rect x="%(x)s" y="%(y)s" width="%(w)s" height="%(h)s" rx="2.4" fill="url(#amber)"/>'
            '<rect x="%(x)s" y="%(y)s" width="%(w)s" height="%(h)s" rx="2.4" fill="url(#amberGlass)"/>'
            '<rect x="%(x)s" y="%(y)s" width="%(w)s" height="%(h)s" rx="2.4" fill="none" stroke="#3a2408" '
            'stroke-opacity="0.55" stroke-width="0.6"/>'
            % {"x": fmt(wx), "y": fmt(wy), "w": fmt(ww), "h": fmt(wh),
               "x1": fmt(wx - 1.3), "y1": fmt(wy - 1.3), "y2": fmt(wy - 0.3), "w1": fmt(ww + 2.6),
               "h1": fmt(wh + 2.6)})


def label(x, y, text, size, colour=CREAM, spacing=1.1, anchor="middle", font=LABEL_FONT, weight="bold",
          opacity=1.0):
    return ('<text x="%s" y="%s" font-family="%s" font-weight="%s" font-size="%s" letter-spacing="%s" '
            'text-anchor="%s" fill="%s" fill-opacity="%s">%s</text>'
            % (fmt(x), fmt(y), font, weight, fmt(size), fmt(spacing), anchor, colour, fmt(opacity), text))


def screw(x, y, angle):
    x0, y0 = polar(x, y, 2.6, angle)
    x1, y1 = polar(x, y, 2.6, angle + 180)
    return ('<circle cx="%(x)s" cy="%(y2)s" r="4.6" fill="#000" fill-opacity="0.6"/>'
            '<circle cx="%(x)s" cy="%(y)s" r="4" fill="url(#screw)" stroke="#0b0a09" stroke-width="0.5"/>'
            '<line x1="%(x0)s" y1="%(y0)s" x2="%(x1)s" y2="%(y1)s" stroke="#1a1816" stroke-width="1.1" '
            'stroke-linecap="round"/>'
            % {"x": fmt(x), "y": fmt(y), "y2": fmt(y + 0.6), "x0": fmt(x0), "y0": fmt(y0), "x1": fmt(x1),
               "y1": fmt(y1)})


def groove(x0, y0, x1, y1):
    return ('<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="#000" stroke-opacity="0.55" stroke-width="1"/>'
            '<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="#fff" stroke-opacity="0.07" stroke-width="1"/>'
            % (fmt(x0), fmt(y0), fmt(x1), fmt(y1), fmt(x0 + 0.9), fmt(y0 + 0.9), fmt(x1 + 0.9), fmt(y1 + 0.9)))


def plate_svg():
    defs = """<defs>
<linearGradient id="face" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0" stop-color="#332e2a"/>
  <stop offset="0.5" stop-color="#272320"/>
  <stop offset="1" stop-color="#1b1816"/>
</linearGradient>
<radialGradient id="vignette" cx="0.5" cy="0.45" r="0.75" gradientTransform="translate(0.5 0.45) scale(1 4.1) translate(-0.5 -0.45)">
  <stop offset="0.55" stop-color="#000" stop-opacity="0"/>
  <stop offset="1" stop-color="#000" stop-opacity="0.45"/>
</radialGradient>
<linearGradient id="chassis" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0" stop-color="#4a443e"/>
  <stop offset="0.06" stop-color="#1d1a18"/>
  <stop offset="0.94" stop-color="#141210"/>
  <stop offset="1" stop-color="#050404"/>
</linearGradient>
<filter id="brush" x="0" y="0" width="1" height="1">
  <feTurbulence type="fractalNoise" baseFrequency="0.004 0.9" numOctaves="3" seed="7"/>
  <feColorMatrix type="matrix" values="0 0 0 0 1  0 0 0 0 1  0 0 0 0 1  1.2 0 0 0 -0.45"/>
</filter>
<linearGradient id="amber" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0" stop-color="%(amber_top)s"/>
  <stop offset="1" stop-color="%(amber_bottom)s"/>
</linearGradient>
<linearGradient id="amberGlass" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0" stop-color="#fff" stop-opacity="0.35"/>
  <stop offset="0.45" stop-color="#fff" stop-opacity="0.06"/>
  <stop offset="0.5" stop-color="#fff" stop-opacity="0"/>
  <stop offset="1" stop-color="#000" stop-opacity="0.08"/>
</linearGradient>
<radialGradient id="screw" cx="0.38" cy="0.32" r="0.8">
  <stop offset="0" stop-color="#d9d2c6"/>
  <stop offset="0.6" stop-color="#8a8276"/>
  <stop offset="1" stop-color="#3d3832"/>
</radialGradient>
<linearGradient id="badge" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0" stop-color="#1a1715"/>
  <stop offset="1" stop-color="#0c0b0a"/>
</linearGradient>
<linearGradient id="badgeRim" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0" stop-color="#e9dcc0"/>
  <stop offset="0.5" stop-color="#8c7a5c"/>
  <stop offset="1" stop-color="#3b3226"/>
</linearGradient>
<linearGradient id="gold" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0" stop-color="#f6e2b4"/>
  <stop offset="0.5" stop-color="#d8a75c"/>
  <stop offset="0.52" stop-color="#c08a42"/>
  <stop offset="1" stop-color="#e6bf7a"/>
</linearGradient>
</defs>""" % {"amber_top": AMBER_TOP, "amber_bottom": AMBER_BOTTOM}

    face_x, face_y, face_w, face_h = 6, 6, PANEL_W - 12, PANEL_H - 12
    parts = [defs,
             '<rect width="%d" height="%d" fill="url(#chassis)"/>' % (PANEL_W, PANEL_H),
             '<rect x="%d" y="%d" width="%d" height="%d" rx="4" fill="#000" fill-opacity="0.7"/>'
             % (face_x - 1, face_y - 1, face_w + 2, face_h + 2),
             '<rect x="%d" y="%d" width="%d" height="%d" rx="3.5" fill="url(#face)"/>'
             % (face_x, face_y, face_w, face_h),
             '<rect x="%d" y="%d" width="%d" height="%d" rx="3.5" filter="url(#brush)" opacity="0.10"/>'
             % (face_x, face_y, face_w, face_h),
             '<rect x="%d" y="%d" width="%d" height="%d" rx="3.5" fill="url(#vignette)"/>'
             % (face_x, face_y, face_w, face_h),
             '<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="#fff" stroke-opacity="0.14" stroke-width="0.8"/>'
             % (fmt(face_x + 3), fmt(face_y + 0.5), fmt(face_x + face_w - 3), fmt(face_y + 0.5))]

    for x, y, angle in ((16, 16, 20), (PANEL_W - 16, 16, 75), (16, PANEL_H - 16, 130), (PANEL_W - 16, PANEL_H - 16, 45)):
        parts.append(screw(x, y, angle))

    # Section grooves: gain | tone | output.
    parts.append(groove(254, 40, 254, 186))
    parts.append(groove(693, 40, 693, 186))

    for spot in KNOB_SPOTS:
        ticks, reach = knob_scale(spot)
        parts.append(ticks)
        size = 12.5 if spot.size > 60 else (11.5 if spot.size > 52 else 10.5)
        parts.append(label(spot.cx, spot.cy - reach - 4.5, spot.label, size))
        parts.append(value_window(spot))

    parts.append(nameplate(474, 58))
    parts.append(label(474, 193, "VANTREL", 8, colour=COPPER, spacing=4, font=NAME_FONT, opacity=0.9))
    return svg_document(PLATE_W, PLATE_H, "\n".join(parts), view_box=(0, 0, PANEL_W, PANEL_H), stretch=True)


def nameplate(cx, cy):
    w, h = 230, 50
    x, y = cx - w / 2, cy - h / 2
    return "\n".join([
        '<rect x="%s" y="%s" width="%d" height="%d" rx="6" fill="#000" fill-opacity="0.6"/>'
        % (fmt(x - 1), fmt(y + 0.5), w + 2, h + 2),
        '<rect x="%s" y="%s" width="%d" height="%d" rx="5.5" fill="url(#badgeRim)"/>' % (fmt(x), fmt(y), w, h),
        '<rect x="%s" y="%s" width="%s" height="%s" rx="4.4" fill="url(#badge)"/>'
        % (fmt(x + 1.6), fmt(y + 1.6), fmt(w - 3.2), fmt(h - 3.2)),
        '<text x="%s" y="%s" font-family="%s" font-weight="600" font-size="31" letter-spacing="1.5" '
        'text-anchor="middle" fill="url(#gold)">Quorvex</text>' % (fmt(cx), fmt(cy + 6), NAME_FONT),
        label(cx, cy + 18.5, "BASS  OVERDRIVE", 7.2, colour=CREAM, spacing=3.4, opacity=0.85),
    ])


def make_plate():
    save_png("ctrl_panel_bg.png", plate_svg(), PLATE_W, PLATE_H, alpha=False)


# ---------------------------------------------------------------------------------------------------
# Status bar: bypass switch, level bars, level-slider thumb


def switch_half(y, on):
    """One 134 x 64 half of the bypass switch: a pill track with its knob at the left (off) or right (on)."""
    track = "url(#trackOn)" if on else "url(#trackOff)"
    knob_x = 105 if on else 29
    return "\n".join([
        '<rect x="4" y="%s" width="126" height="52" rx="26" fill="#000" fill-opacity="0.45"/>' % fmt(y + 7),
        '<rect x="5" y="%s" width="124" height="48" rx="24" fill="%s"/>' % (fmt(y + 8), track),
        '<rect x="5" y="%s" width="124" height="48" rx="24" fill="url(#trackShade)"/>' % fmt(y + 8),
        '<rect x="5.5" y="%s" width="123" height="47" rx="23.5" fill="none" stroke="#000" stroke-opacity="0.5"/>'
        % fmt(y + 8.5),
        '<circle cx="%d" cy="%s" r="21" fill="#000" fill-opacity="0.45"/>' % (knob_x, fmt(y + 34)),
        '<circle cx="%d" cy="%s" r="19.5" fill="url(#%s)"/>' % (knob_x, fmt(y + 32), "knobOn" if on else "knobOff"),
        '<circle cx="%d" cy="%s" r="19" fill="none" stroke="url(#knobRim)" stroke-width="1.2"/>'
        % (knob_x, fmt(y + 32)),
    ])


def bypass_switch_svg():
    defs = """<defs>
<linearGradient id="trackOff" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#2a323b"/><stop offset="1" stop-color="#3c4650"/></linearGradient>
<linearGradient id="trackOn" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#a8161c"/><stop offset="1" stop-color="#e0323a"/></linearGradient>
<linearGradient id="trackShade" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#000" stop-opacity="0.35"/><stop offset="0.35" stop-color="#000" stop-opacity="0"/><stop offset="1" stop-color="#fff" stop-opacity="0.08"/></linearGradient>
<linearGradient id="knobOff" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#b4bcc4"/><stop offset="1" stop-color="#6e7780"/></linearGradient>
<linearGradient id="knobOn" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#d3d6da"/></linearGradient>
<linearGradient id="knobRim" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#fff" stop-opacity="0.7"/><stop offset="1" stop-color="#000" stop-opacity="0.25"/></linearGradient>
</defs>"""
    return svg_document(134, 128, defs + "\n" + switch_half(0, False) + "\n" + switch_half(64, True))


LEVEL_SEGMENTS = 27          # 7 pixels each: 6 lit, 1 gap
LEVEL_YELLOW_FROM = 15       # about -6 dBFS on the meter's position scale (e^((dB - 6) / 20))
LEVEL_RED_FROM = 20          # 0 dBFS sits at 0.7408 of the bar, the start of segment 20


def level_bar_svg(lit):
    colours = {True: (("#2fbf4f", "#7ef08f"), ("#e6b91e", "#ffe47a"), ("#e0302a", "#ff8a7a")),
               False: (("#1c3323", "#26432e"), ("#3a3318", "#4a4220"), ("#3a1c1a", "#4a2522"))}[lit]
    defs = ["<defs>"]
    for name, (dark, light) in zip(("g", "y", "r"), colours):
        defs.append('<linearGradient id="%s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s"/>'
                    '<stop offset="0.45" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
                    % (name, light, dark, mix(dark, "#000000", 0.25)))
    defs.append("</defs>")
    parts = ["\n".join(defs), '<rect width="189" height="14" fill="#11161b"/>']
    for i in range(LEVEL_SEGMENTS):
        colour = "r" if i >= LEVEL_RED_FROM else ("y" if i >= LEVEL_YELLOW_FROM else "g")
        parts.append('<rect x="%d" y="1" width="6" height="12" rx="1" fill="url(#%s)"/>' % (i * 7, colour))
    return svg_document(189, 14, "\n".join(parts))


def thumb_svg():
    defs = """<defs>
<linearGradient id="cap" x1="0" y1="0" x2="1" y2="0">
  <stop offset="0" stop-color="#7d8791"/><stop offset="0.18" stop-color="#dfe4e8"/>
  <stop offset="0.5" stop-color="#aab3bb"/><stop offset="0.82" stop-color="#dfe4e8"/><stop offset="1" stop-color="#6c767f"/>
</linearGradient>
<linearGradient id="capShade" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0" stop-color="#fff" stop-opacity="0.45"/><stop offset="0.12" stop-color="#fff" stop-opacity="0"/>
  <stop offset="0.88" stop-color="#000" stop-opacity="0"/><stop offset="1" stop-color="#000" stop-opacity="0.35"/>
</linearGradient>
<filter id="soft" x="-0.3" y="-0.3" width="1.6" height="1.6"><feGaussianBlur stdDeviation="2"/></filter>
</defs>"""
    ridges = "".join('<line x1="%d" y1="12" x2="%d" y2="62" stroke="#2b3238" stroke-opacity="0.35" stroke-width="1.6"/>'
                     '<line x1="%s" y1="12" x2="%s" y2="62" stroke="#fff" stroke-opacity="0.45" stroke-width="1"/>'
                     % (x, x, fmt(x + 1.3), fmt(x + 1.3)) for x in (17, 22, 40, 45))
    body = "\n".join([
        defs,
        '<rect x="9" y="5" width="45" height="67" rx="7" fill="#000" fill-opacity="0.6" filter="url(#soft)"/>',
        '<rect x="9" y="3" width="45" height="67" rx="7" fill="url(#cap)"/>',
        '<rect x="9" y="3" width="45" height="67" rx="7" fill="url(#capShade)"/>',
        ridges,
        '<rect x="29.5" y="6" width="4" height="61" rx="1.5" fill="#141a20"/>',
        '<rect x="9.5" y="3.5" width="44" height="66" rx="6.5" fill="none" stroke="#20262c" stroke-width="1"/>',
    ])
    return svg_document(63, 74, body)


def make_status_bar_art():
    save_png("bypass_switch.png", bypass_switch_svg(), 134, 128, alpha=True)
    save_png("level_bar_unlit.png", level_bar_svg(False), 189, 14, alpha=False)
    save_png("level_bar_lit.png", level_bar_svg(True), 189, 14, alpha=False)
    save_png("level_thumb.png", thumb_svg(), 63, 74, alpha=True)


# ---------------------------------------------------------------------------------------------------
# Product logo: a gold "Q" ring whose tail is a knob pointer, around a clipped bass wave


def clipped_wave_path(x0, x1, cy, amplitude, clip, cycles, samples=96):
    """A sine wave of `cycles` periods flattened at +-clip: the overdriven wave of the emblem."""
    points = []
    for i in range(samples + 1):
        t = i / samples
        v = math.sin(2 * math.pi * cycles * t)
        v = max(-clip, min(clip, 1.35 * v)) / clip
        points.append("%s %s" % (fmt(x0 + (x1 - x0) * t), fmt(cy - amplitude * v)))
    return "M" + "L".join(points)


def logo_svg():
    defs = """<defs>
<linearGradient id="tile" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#3a332d"/><stop offset="1" stop-color="#14110f"/></linearGradient>
<linearGradient id="tileRim" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#f3dfb0"/><stop offset="0.5" stop-color="#a77a3f"/><stop offset="1" stop-color="#5a3f1f"/></linearGradient>
<linearGradient id="ring" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#fbe7b8"/><stop offset="0.45" stop-color="#dca65a"/><stop offset="0.55" stop-color="#c48a3e"/><stop offset="1" stop-color="#f0c780"/></linearGradient>
<radialGradient id="glow" cx="0.5" cy="0.42" r="0.6"><stop offset="0" stop-color="#ffd89a" stop-opacity="0.22"/><stop offset="1" stop-color="#ffd89a" stop-opacity="0"/></radialGradient>
<clipPath id="inside"><circle cx="248" cy="248" r="118"/></clipPath>
</defs>"""
    tail_x0, tail_y0 = polar(248, 248, 96, 135)
    tail_x1, tail_y1 = polar(248, 248, 218, 135)
    body = "\n".join([
        defs,
        '<rect x="16" y="16" width="480" height="480" rx="104" fill="url(#tileRim)"/>',
        '<rect x="26" y="26" width="460" height="460" rx="95" fill="url(#tile)"/>',
        '<rect x="26" y="26" width="460" height="460" rx="95" fill="url(#glow)"/>',
        '<path d="%s" fill="none" stroke="%s" stroke-width="26" stroke-linejoin="round" clip-path="url(#inside)"/>'
        % (clipped_wave_path(118, 378, 248, 62, 0.8, 1.5), CREAM),
        '<circle cx="248" cy="252" r="148" fill="none" stroke="#000" stroke-opacity="0.45" stroke-width="48"/>',
        '<circle cx="248" cy="248" r="148" fill="none" stroke="url(#ring)" stroke-width="46"/>',
        '<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="#000" stroke-opacity="0.45" stroke-width="50" stroke-linecap="round"/>'
        % (fmt(tail_x0), fmt(tail_y0 + 4), fmt(tail_x1), fmt(tail_y1 + 4)),
        '<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="url(#ring)" stroke-width="46" stroke-linecap="round"/>'
        % (fmt(tail_x0), fmt(tail_y0), fmt(tail_x1), fmt(tail_y1)),
    ])
    return svg_document(512, 512, body)


def make_logo():
    save_png("logo.png", logo_svg(), 512, 512, alpha=True)


# ---------------------------------------------------------------------------------------------------
# Promo banners for Vantrel's other (fictional) products


BANNERS = [
    # file, product, kind, tagline, accent, face colours, knob count
    ("promo_tarnwick.png", "Tarnwick", "OPTICAL BASS COMPRESSOR", "Smooth, even, punchy: the glue under every groove.",
     "#5cc3b6", ("#1f3a37", "#12211f"), 3),
    ("promo_harvane.png", "Harvane", "SUB OCTAVE GENERATOR", "Tracks every note, down to the low B string.",
     "#a58ce0", ("#2c2540", "#17132a"), 2),
    ("promo_skellow.png", "Skellow", "SPRING REVERB TANK", "Drip, splash and room for your bass to breathe.",
     "#e0925a", ("#3f2a1c", "#21160f"), 3),
]


def mini_plate(x, y, w, h, accent, face, knobs):
    """A small drawing of the product's own front plate."""
    parts = ['<rect x="%s" y="%s" width="%s" height="%s" rx="6" fill="#000" fill-opacity="0.55"/>'
             % (fmt(x - 1), fmt(y + 1.5), fmt(w + 2), fmt(h + 2)),
             '<linearGradient id="mp%s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s"/>'
             '<stop offset="1" stop-color="%s"/></linearGradient>' % (accent[1:], face[0], face[1]),
             '<rect x="%s" y="%s" width="%s" height="%s" rx="5" fill="url(#mp%s)" stroke="#000" stroke-opacity="0.6"/>'
             % (fmt(x), fmt(y), fmt(w), fmt(h), accent[1:]),
             '<rect x="%s" y="%s" width="%s" height="1" fill="#fff" fill-opacity="0.15"/>'
             % (fmt(x + 4), fmt(y + 1), fmt(w - 8))]
    spacing = (w - 24) / knobs
    for i in range(knobs):
        cx, cy = x + 12 + spacing * (i + 0.5), y + h * 0.56
        angle = (-60, 30, 100)[i % 3]
        px, py = polar(cx, cy, 10.5, angle)
        parts += ['<circle cx="%s" cy="%s" r="13" fill="#000" fill-opacity="0.5"/>' % (fmt(cx), fmt(cy + 1.5)),
                  '<circle cx="%s" cy="%s" r="12.5" fill="url(#miniKnob)"/>' % (fmt(cx), fmt(cy)),
                  '<circle cx="%s" cy="%s" r="7.5" fill="url(#miniCap)"/>' % (fmt(cx), fmt(cy)),
                  '<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="%s" stroke-width="2.2" stroke-linecap="round"/>'
                  % (fmt(cx), fmt(cy), fmt(px), fmt(py), CREAM)]
    parts.append('<circle cx="%s" cy="%s" r="2.6" fill="%s"/>' % (fmt(x + w - 9), fmt(y + 9), accent))
    parts.append('<circle cx="%s" cy="%s" r="6" fill="%s" fill-opacity="0.25"/>' % (fmt(x + w - 9), fmt(y + 9), accent))
    return "\n".join(parts)


def banner_motif(product, accent):
    """A light line drawing of what the product does, between the text and the button."""
    x0, x1, cy = 505, 580, 42
    if product == "Tarnwick":   # a compressor's transfer curve with its soft knee
        path = "M%s %sL%s %sQ%s %s %s %sL%s %s" % (x0 + 8, cy + 22, x0 + 36, cy - 6, x0 + 44, cy - 13,
                                                   x0 + 56, cy - 16, x1 - 4, cy - 22)
        extra = '<path d="M%d %dL%d %dL%d %d" fill="none" stroke="%s" stroke-opacity="0.35" stroke-width="1.2"/>' % (
            x0 + 8, cy - 26, x0 + 8, cy + 22, x1 - 4, cy + 22, CREAM)
        return extra + '<path d="%s" fill="none" stroke="%s" stroke-width="3" stroke-linecap="round"/>' % (path, accent)
    if product == "Skellow":    # a reverb spring
        points = []
        for i in range(241):
            t = i / 240
            a = 2 * math.pi * 6 * t
            points.append("%s %s" % (fmt(x0 + 8 + (x1 - x0 - 16) * t + 5 * math.cos(a)), fmt(cy + 14 * math.sin(a))))
        return '<path d="M%s" fill="none" stroke="%s" stroke-width="2" stroke-opacity="0.9"/>' % ("L".join(points), accent)
    # Harvane: a note and its octave below
    upper = "L".join("%s %s" % (fmt(x0 + (x1 - x0) * i / 120), fmt(cy - 13 + 6 * math.sin(2 * math.pi * 3 * i / 120)))
                     for i in range(121))
    lower = "L".join("%s %s" % (fmt(x0 + (x1 - x0) * i / 120), fmt(cy + 10 + 12 * math.sin(2 * math.pi * 1.5 * i / 120)))
                     for i in range(121))
    return ('<path d="M%s" fill="none" stroke="%s" stroke-opacity="0.45" stroke-width="1.6"/>'
            '<path d="M%s" fill="none" stroke="%s" stroke-width="3" stroke-linecap="round"/>' % (upper, CREAM, lower, accent))


def banner_svg(product, kind, tagline, accent, face, knobs):
    defs = """<defs>
<linearGradient id="bg" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="%(face0)s"/><stop offset="0.55" stop-color="#14110f"/><stop offset="1" stop-color="#0e0c0b"/></linearGradient>
<linearGradient id="sheen" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#fff" stop-opacity="0.07"/><stop offset="0.5" stop-color="#fff" stop-opacity="0"/><stop offset="1" stop-color="#000" stop-opacity="0.3"/></linearGradient>
<radialGradient id="miniKnob" cx="0.5" cy="0.3" r="0.7"><stop offset="0" stop-color="#4a4440"/><stop offset="1" stop-color="#0d0b0a"/></radialGradient>
<radialGradient id="miniCap" cx="0.4" cy="0.3" r="0.8"><stop offset="0" stop-color="#f3ebdc"/><stop offset="1" stop-color="#7a705f"/></radialGradient>
<linearGradient id="cta" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%(accent_light)s"/><stop offset="1" stop-color="%(accent)s"/></linearGradient>
</defs>""" % {"face0": mix(face[0], "#000000", 0.2), "accent": accent, "accent_light": mix(accent, "#ffffff", 0.25)}
    body = "\n".join([
        defs,
        '<rect width="728" height="90" fill="url(#bg)"/>',
        '<rect width="728" height="90" fill="url(#sheen)"/>',
        '<rect x="0" y="0" width="728" height="2" fill="%s" fill-opacity="0.8"/>' % accent,
        mini_plate(18, 14, 132, 62, accent, face, knobs),
        '<text x="176" y="28" font-size="10.5" fill="%s"><tspan font-family="%s" font-weight="600" letter-spacing="3.5">'
        'VANTREL</tspan><tspan dx="10" font-family="%s" font-weight="bold" letter-spacing="1.6" fill="%s" '
        'fill-opacity="0.8">%s</tspan></text>' % (accent, NAME_FONT, LABEL_FONT, CREAM, kind),
        '<text x="174" y="62" font-family="%s" font-weight="600" font-size="34" fill="%s">%s</text>'
        % (NAME_FONT, CREAM, product),
        label(176, 80, tagline, 14, colour=CREAM, spacing=0.2, anchor="start", font=TEXT_FONT, weight="normal",
              opacity=0.75),
        banner_motif(product, accent),
        '<rect x="594" y="30" width="116" height="32" rx="16" fill="url(#cta)"/>',
        '<rect x="594.5" y="30.5" width="115" height="31" rx="15.5" fill="none" stroke="#fff" stroke-opacity="0.25"/>',
        label(652, 51.5, "Learn more", 15, colour="#15110e", spacing=0.3, font=TEXT_FONT),
    ])
    return svg_document(728, 90, body)


def make_banners():
    for name, product, kind, tagline, accent, face, knobs in BANNERS:
        save_png(name, banner_svg(product, kind, tagline, accent, face, knobs), 728, 90, alpha=False)


# ---------------------------------------------------------------------------------------------------
# Icons: black shapes on transparent ground (the editor recolours black per button state)

BLACK = "#000000"


def icon_document(size, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s\n</svg>\n'
            % (size, size, size, size, body))


def stroke_path(d, width, cap="round"):
    return ('<path d="%s" fill="none" stroke="%s" stroke-width="%d" stroke-linecap="%s" stroke-linejoin="round"/>'
            % (d, BLACK, width, cap))


def fill_path(d, evenodd=False):
    rule = ' fill-rule="evenodd"' if evenodd else ""
    return '<path d="%s" fill="%s"%s/>' % (d, BLACK, rule)


def rounded_rect_path(x, y, w, h, r):
    """A rounded rectangle as path data (so it can be one subpath of an even-odd shape)."""
    return ("M %s %s H %s A %s %s 0 0 1 %s %s V %s A %s %s 0 0 1 %s %s H %s A %s %s 0 0 1 %s %s V %s "
            "A %s %s 0 0 1 %s %s Z" % tuple(fmt(v) for v in (
                x + r, y, x + w - r, r, r, x + w, y + r, y + h - r, r, r, x + w - r, y + h, x + r, r, r, x,
                y + h - r, y + r, r, r, x + r, y)))


def floppy_path(x, y, s):
    """A floppy disk in a square of side s at (x, y): the body with the shutter and the label cut out."""
    def p(u, v):
        return "%s %s" % (fmt(x + u * s), fmt(y + v * s))
    body = ("M %s L %s L %s L %s A %s %s 0 0 1 %s L %s A %s %s 0 0 1 %s L %s A %s %s 0 0 1 %s Z"
            % (p(0.1, 0), p(0.78, 0), p(1, 0.22), p(1, 0.9), fmt(0.1 * s), fmt(0.1 * s), p(0.9, 1), p(0.1, 1),
               fmt(0.1 * s), fmt(0.1 * s), p(0, 0.9), p(0, 0.1), fmt(0.1 * s), fmt(0.1 * s), p(0.1, 0)))
    shutter = rounded_rect_path(x + 0.22 * s, y - 1, 0.46 * s, 0.3 * s + 1, 0.03 * s)
    label_hole = rounded_rect_path(x + 0.16 * s, y + 0.5 * s, 0.68 * s, 0.38 * s, 0.05 * s)
    tab = rounded_rect_path(x + 0.5 * s, y + 0.05 * s, 0.11 * s, 0.18 * s, 0.02 * s)
    return body + " " + shutter + " " + label_hole + " " + tab


def pencil_path(tip, cone, body, gap, eraser, width):
    """A pencil lying from its tip at the lower left up to the right at 45 degrees: the point and shaft, then the
    eraser as a separate piece."""
    ux, uy = math.sqrt(0.5), -math.sqrt(0.5)
    nx, ny = math.sqrt(0.5), math.sqrt(0.5)
    half = width / 2

    def p(d, o):
        return "%s %s" % (fmt(tip[0] + d * ux + o * nx), fmt(tip[1] + d * uy + o * ny))
    end = cone + body
    return ("M %s L %s L %s L %s L %s Z M %s L %s L %s L %s Z"
            % (p(0, 0), p(cone, -half), p(end, -half), p(end, half), p(cone, half),
               p(end + gap, -half), p(end + gap + eraser, -half), p(end + gap + eraser, half), p(end + gap, half)))


def undo_arrow():
    return (stroke_path("M 300 400 H 620 A 216 216 0 0 1 620 832 H 400", 104) + "\n"
            + fill_path("M 112 400 L 352 184 Q 384 160 384 208 V 592 Q 384 640 352 616 Z"))


ICON_SETS = {}


def icon_bodies():
    speaker = fill_path("M 96 400 Q 96 368 128 368 H 272 L 480 192 Q 528 160 528 208 V 816 Q 528 864 480 832 "
                        "L 272 656 H 128 Q 96 656 96 624 Z")
    pencil = fill_path(pencil_path((560, 952), 110, 420, 24, 76, 150))
    return {
        "icon_menu.svg": (512, "\n".join(fill_path(rounded_rect_path(64, y, 384, 56, 28)) for y in (112, 228, 344))),
        "icon_close.svg": (512, stroke_path("M 136 136 L 376 376 M 376 136 L 136 376", 60)),
        "icon_previous.svg": (1024, stroke_path("M 640 176 L 304 512 L 640 848", 120)),
        "icon_next.svg": (1024, stroke_path("M 384 176 L 720 512 L 384 848", 120)),
        "icon_undo.svg": (1024, undo_arrow()),
        "icon_redo.svg": (1024, '<g transform="matrix(-1 0 0 1 1024 0)">\n%s\n</g>' % undo_arrow()),
        "icon_save.svg": (1024, fill_path(floppy_path(128, 128, 768), evenodd=True)),
        "icon_save_as.svg": (1024, fill_path(floppy_path(96, 96, 576), evenodd=True) + "\n" + pencil),
        "icon_delete.svg": (1024, "\n".join([
            fill_path(rounded_rect_path(160, 200, 704, 80, 36)),
            fill_path("M 384 216 V 176 Q 384 112 448 112 H 576 Q 640 112 640 176 V 216 H 568 V 184 H 456 V 216 Z"),
            fill_path("M 224 336 H 800 L 760 856 Q 756 912 700 912 H 324 Q 268 912 264 856 Z "
                      + rounded_rect_path(360, 424, 64, 384, 32) + " " + rounded_rect_path(480, 424, 64, 384, 32)
                      + " " + rounded_rect_path(600, 424, 64, 384, 32), evenodd=True)])),
        "icon_input_muted.svg": (1024, speaker + "\n" + stroke_path("M 664 376 L 936 648 M 936 376 L 664 648", 96)),
        "icon_open_folder.svg": (1024, "\n".join([
            fill_path("M 96 240 Q 96 176 160 176 H 384 L 472 264 H 800 Q 864 264 864 328 V 400 H 320 "
                      "Q 264 400 240 452 L 96 784 Z"),
            fill_path("M 312 456 H 936 Q 984 456 968 504 L 840 824 Q 824 864 776 864 H 136 Q 88 864 104 816 "
                      "L 240 496 Q 256 456 312 456 Z")])),
    }


def info_icon():
    return """<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">
<defs>
<linearGradient id="disc" gradientUnits="userSpaceOnUse" x1="256" y1="16" x2="256" y2="496">
<stop offset="0" stop-color="#62b4f7"/><stop offset="1" stop-color="#1a5bb0"/></linearGradient>
<linearGradient id="rim" gradientUnits="userSpaceOnUse" x1="256" y1="16" x2="256" y2="496">
<stop offset="0" stop-color="#2a6fc0"/><stop offset="1" stop-color="#0e3f80"/></linearGradient>
<linearGradient id="gloss" gradientUnits="userSpaceOnUse" x1="256" y1="40" x2="256" y2="260">
<stop offset="0" stop-color="#ffffff" stop-opacity="0.55"/><stop offset="1" stop-color="#ffffff" stop-opacity="0"/></linearGradient>
</defs>
<circle cx="256" cy="256" r="240" fill="url(#rim)"/>
<circle cx="256" cy="256" r="222" fill="url(#disc)"/>
<ellipse cx="256" cy="150" rx="176" ry="110" fill="url(#gloss)"/>
<circle cx="256" cy="142" r="38" fill="#ffffff"/>
<path d="M 200 216 H 290 V 372 H 318 V 404 H 196 V 372 H 224 V 248 H 200 Z" fill="#ffffff"/>
</svg>
"""


# resource id -> icon file; 9 and 23 are the same open-folder icon.
ICON_IDS = {8: "icon_input_muted.svg", 9: "icon_open_folder.svg", 10: "icon_delete.svg", 11: "icon_save.svg",
            12: "icon_close.svg", 17: "icon_next.svg", 21: "icon_menu.svg", 22: "icon_previous.svg",
            23: "icon_open_folder.svg", 24: "icon_redo.svg", 26: "icon_save_as.svg", 27: "icon_undo.svg",
            28: "icon_info.svg"}


def make_icons():
    for name, (size, body) in icon_bodies().items():
        (ICONS / name).write_text(icon_document(size, body))
        print("wrote icons/%s" % name)
    (ICONS / "icon_info.svg").write_text(info_icon())
    print("wrote icons/icon_info.svg")


# ---------------------------------------------------------------------------------------------------
# The list the resource-table generator reads

# resource id -> picture file. The ids that no component uses (4, 5, 6, 13, 18, 19, 20, 25, 30, 33) are left out;
# the unlit level bar (14) and the second open-folder id (23) are unused too but cheap, so they are kept.
# The promo bar shows ids 1, 3, 2 in that order.
IMAGE_IDS = {1: "promo_tarnwick.png", 2: "promo_skellow.png", 3: "promo_harvane.png", 7: "bypass_switch.png",
             14: "level_bar_unlit.png", 15: "level_bar_lit.png", 16: "level_thumb.png", 29: "logo.png",
             31: "knob_strip.png", 32: "ctrl_panel_bg.png"}


def write_resource_list():
    lines = []
    entries = {i: ("png", "images/" + name) for i, name in IMAGE_IDS.items()}
    entries.update({i: ("zlib", "icons/" + name) for i, name in ICON_IDS.items()})
    for resource_id in sorted(entries):
        kind, path = entries[resource_id]
        if not (RESOURCES / path).is_file():
            raise RuntimeError("missing " + path)
        lines.append("%d %s %s" % (resource_id, kind, path))
    (RESOURCES / "resources.txt").write_text("\n".join(lines) + "\n")
    print("wrote resources.txt (%d entries)" % len(entries))


def main():
    IMAGES.mkdir(exist_ok=True)
    ICONS.mkdir(exist_ok=True)
    make_knob_strip()
    make_plate()
    make_status_bar_art()
    make_logo()
    make_banners()
    make_icons()
    write_resource_list()


if __name__ == "__main__":
    main()
