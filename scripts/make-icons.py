#!/usr/bin/env python3
"""Draws the program's icon: a page of text with an arrow across its corner.

Writes app/icons/verdalo.svg and app/icons/verdalo-<size>.png for the sizes
below. One list of shapes on a 64 x 64 canvas makes both, so they always
agree. Plain Python only: the PNGs are drawn with 4 x 4 samples a pixel and
written with zlib. Run it again after changing a shape and commit the files.

    scripts/make-icons.py            # writes into app/icons/ of this tree
    scripts/make-icons.py OUTDIR     # writes into OUTDIR
"""
import os
import struct
import sys
import zlib

SIZES = (16, 32, 48, 64, 128, 256)
CANVAS = 64.0
SAMPLES = 4  # samples a pixel along each axis

# Shapes, drawn in this order, each a polygon (points on the 64 x 64 canvas)
# with a colour (red, green, blue, alpha).
BORDER = (0x45, 0x5a, 0x64, 255)
PAPER = (0xff, 0xff, 0xff, 255)
FOLD = (0xcf, 0xd8, 0xdc, 255)
LINE = (0x78, 0x90, 0x9c, 255)
ARROW = (0x15, 0x65, 0xc0, 255)
HALO = (0xff, 0xff, 0xff, 255)


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def arrow(grow):
    """The arrow pointing right, widened by `grow` on every side."""
    g = grow
    return [(26 - g, 41 - g), (46, 41 - g), (46, 33 - 2 * g), (61 + 1.5 * g, 47),
            (46, 61 + 2 * g), (46, 53 + g), (26 - g, 53 + g)]


SHAPES = [
    # The page with its top right corner folded down.
    ([(8, 3), (40, 3), (52, 15), (52, 61), (8, 61)], BORDER),
    ([(11, 6), (38.8, 6), (49, 16.2), (49, 58), (11, 58)], PAPER),
    ([(40, 3), (52, 15), (40, 15)], BORDER),
    ([(42, 9.24), (45.76, 13), (42, 13)], FOLD),
    # Lines of text.
    (rect(16, 14, 33, 17), LINE),
    (rect(16, 22, 44, 25), LINE),
    (rect(16, 30, 44, 33), LINE),
    (rect(16, 38, 38, 41), LINE),
    # The arrow over the lower part of the page, with a white outline.
    (arrow(2.5), HALO),
    (arrow(0), ARROW),
]


def inside(poly, x, y):
    """Even-odd test of point (x, y) against the polygon."""
    hit = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def render(size):
    """Rows of RGBA bytes of the icon at `size` x `size` pixels."""
    scale = CANVAS / size
    boxes = []
    for poly, colour in SHAPES:
        xs = [p[0] for p in poly]
        ys = [p[1] for p in poly]
        boxes.append((min(xs), min(ys), max(xs), max(ys), poly, colour))
    step = 1.0 / SAMPLES
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied sums
            for sy in range(SAMPLES):
                y = (py + (sy + 0.5) * step) * scale
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) * step) * scale
                    colour = None
                    for x0, y0, x1, y1, poly, c in reversed(boxes):
                        if x0 <= x <= x1 and y0 <= y <= y1 and inside(poly, x, y):
                            colour = c
                            break
                    if colour is not None:
                        a = colour[3] / 255.0
                        acc[0] += colour[0] * a
                        acc[1] += colour[1] * a
                        acc[2] += colour[2] * a
                        acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha > 0:
                rgb = [round(acc[k] / acc[3]) for k in range(3)]
            else:
                rgb = [0, 0, 0]
            row += bytes(rgb + [round(alpha * 255)])
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + r for r in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def svg():
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">']
    for poly, colour in SHAPES:
        points = " ".join("%g,%g" % p for p in poly)
        out.append('  <polygon points="%s" fill="#%02x%02x%02x"/>' % ((points,) + colour[:3]))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "app", "icons")
    os.makedirs(outdir, exist_ok=True)
    with open(os.path.join(outdir, "verdalo.svg"), "w", encoding="ascii") as f:
        f.write(svg())
    for size in SIZES:
        with open(os.path.join(outdir, "verdalo-%d.png" % size), "wb") as f:
            f.write(png(size, render(size)))


if __name__ == "__main__":
    main()
