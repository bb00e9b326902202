"""Minimal PNG reading and writing (8-bit RGB/RGBA, non-interlaced) with the standard library only.

Used by make_art.py to re-encode what rsvg-convert renders: drop the alpha channel of opaque
pictures, drop every ancillary chunk (so the files are byte-stable), and put tEXt chunks in front
of the image data.
"""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
COLOUR_RGB = 2
COLOUR_RGBA = 6
_BYTES_PER_PIXEL = {COLOUR_RGB: 3, COLOUR_RGBA: 4}


class Image:
    """Pixels as one bytearray of RGBA rows."""

    def __init__(self, width, height, rgba=None):
        self.width = width
        self.height = height
        self.rgba = rgba if rgba is not None else bytearray(width * height * 4)

    def is_opaque(self):
        return all(a == 255 for a in self.rgba[3::4])


def iter_chunks(data):
    """Yields (type, payload) for every chunk of a PNG file."""
    if data[:8] != SIGNATURE:
        raise ValueError("not a PNG file")
    pos = 8
    while pos + 12 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        yield kind.decode("latin-1"), data[pos + 8:pos + 8 + length]
        pos += length + 12


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(raw, stride, height, bpp):
    out = bytearray(stride * height)
    prev = bytearray(stride)
    pos = 0
    for y in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += stride + 1
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif kind == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, prev))
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                if i >= bpp:
                    line[i] = (line[i] + _paeth(line[i - bpp], prev[i], prev[i - bpp])) & 255
                else:
                    line[i] = (line[i] + prev[i]) & 255
        elif kind != 0:
            raise ValueError("bad PNG filter type %d" % kind)
        out[y * stride:(y + 1) * stride] = line
        prev = line
    return out


def read_png(data):
    """Decodes an 8-bit RGB or RGBA PNG into an Image."""
    idat = bytearray()
    header = None
    for kind, payload in iter_chunks(data):
        if kind == "IHDR":
            header = struct.unpack(">IIBBBBB", payload)
        elif kind == "IDAT":
            idat += payload
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in _BYTES_PER_PIXEL or interlace:
        raise ValueError("unsupported PNG layout")
    bpp = _BYTES_PER_PIXEL[colour]
    pixels = _unfilter(zlib.decompress(bytes(idat)), width * bpp, height, bpp)
    if colour == COLOUR_RGBA:
        return Image(width, height, pixels)
    rgba = bytearray(width * height * 4)
    for i in range(3):
        rgba[i::4] = pixels[i::3]
    rgba[3::4] = b"\xff" * (width * height)
    return Image(width, height, rgba)


def _chunk(kind, payload):
    body = kind.encode("latin-1") + payload
    return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _filter_rows(pixels, stride, height, bpp):
    """Filters each row with Sub, Up or Paeth, whichever gives the smallest sum of signed residues."""
    out = bytearray()
    prev = bytes(stride)
    for y in range(height):
        line = pixels[y * stride:(y + 1) * stride]
        sub = bytes(line[:bpp]) + bytes((line[i] - line[i - bpp]) & 255 for i in range(bpp, stride))
        up = bytes((a - b) & 255 for a, b in zip(line, prev))
        paeth = bytes(((line[i] - (_paeth(line[i - bpp], prev[i], prev[i - bpp]) if i >= bpp else prev[i])) & 255)
                      for i in range(stride))
        candidates = [(0, bytes(line)), (1, sub), (2, up), (4, paeth)]

        def cost(candidate):
            return sum(v if v < 128 else 256 - v for v in candidate[1])

        kind, best = min(candidates, key=cost)
        out.append(kind)
        out += best
        prev = line
    return bytes(out)


def write_png(image, alpha=True, texts=()):
    """Encodes an Image; texts are (keyword, text) pairs written as tEXt chunks before the image data."""
    colour = COLOUR_RGBA if alpha else COLOUR_RGB
    bpp = _BYTES_PER_PIXEL[colour]
    if alpha:
        pixels = image.rgba
    else:
        pixels = bytearray(image.width * image.height * 3)
        for i in range(3):
            pixels[i::3] = image.rgba[i::4]
    raw = _filter_rows(pixels, image.width * bpp, image.height, bpp)
    out = SIGNATURE + _chunk("IHDR", struct.pack(">IIBBBBB", image.width, image.height, 8, colour, 0, 0, 0))
    for keyword, text in texts:
        out += _chunk("tEXt", keyword.encode("latin-1") + b"\0" + text.encode("latin-1"))
    out += _chunk("IDAT", zlib.compress(raw, 9))
    out += _chunk("IEND", b"")
    return out


def downsample(image, factor):
    """Box-filters an Image down by an integer factor, averaging with premultiplied alpha."""
    width, height = image.width // factor, image.height // factor
    src, stride = image.rgba, image.width * 4
    out = bytearray(width * height * 4)
    area = factor * factor
    for y in range(height):
        for x in range(width):
            r = g = b = a = 0
            for sy in range(y * factor, (y + 1) * factor):
                base = sy * stride + x * factor * 4
                for i in range(base, base + factor * 4, 4):
                    alpha = src[i + 3]
                    r += src[i] * alpha
                    g += src[i + 1] * alpha
                    b += src[i + 2] * alpha
                    a += alpha
            o = (y * width + x) * 4
            if a:
                out[o:o + 4] = bytes((min(255, round(r / a)), min(255, round(g / a)), min(255, round(b / a)),
                                      round(a / area)))
    return Image(width, height, out)
