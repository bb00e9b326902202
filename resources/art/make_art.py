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


def mix(c0, c1, t):
    a = [int(c0[i:i + 2], 16) for i in (1, 3, 5)]
    b = [int(c1[i:i + 2], 16) for i in (1, 3, 5)]
    return "#%02x%02x%02x" % tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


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
    ww, wh = (min(w, 40), 17) if spot.text_box[3] == 20 else (min(w, 40), 17)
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


def main():
    IMAGES.mkdir(exist_ok=True)
    ICONS.mkdir(exist_ok=True)
    make_knob_strip()
    make_plate()


if __name__ == "__main__":
    main()
