#!/usr/bin/env python3
"""Draws the program icon, verno.ico: a page with indented code lines and a
blue V over it, at 16, 32 and 48 pixels, 32-bit colour with an alpha mask.

Run it again after changing the drawing: python3 src/ui/make_icon.py
"""
import os
import struct

PAPER = (250, 250, 245, 255)
EDGE = (90, 90, 100, 255)
CODE = (120, 130, 150, 255)
MARK = (30, 90, 200, 255)
CLEAR = (0, 0, 0, 0)


def draw(size):
    s = size / 32.0
    px = [[CLEAR] * size for _ in range(size)]

    def rect(x0, y0, x1, y1, colour):
        for y in range(max(0, int(y0 * s)), min(size, int(round(y1 * s)))):
            for x in range(max(0, int(x0 * s)), min(size, int(round(x1 * s)))):
                px[y][x] = colour

    # The page and its edge.
    rect(4, 1, 28, 31, EDGE)
    rect(5, 2, 27, 30, PAPER)
    # Code lines at three indentation depths.
    for row, depth, length in [(5, 0, 14), (9, 1, 12), (13, 2, 10), (17, 2, 8),
                               (21, 1, 10), (25, 0, 6)]:
        rect(7 + 3 * depth, row, 7 + 3 * depth + length, row + 2, CODE)
    # The V: two strokes meeting at the bottom.
    for y in range(size):
        t = y / max(1, size - 1)
        if t < 0.25 or t > 0.92:
            continue
        u = (t - 0.25) / 0.67
        half = (1 - u) * 9 * s
        width = 2.6 * s
        centre = 16 * s
        for x in range(size):
            left = centre - half - width / 2
            right = centre + half - width / 2
            if left <= x < left + width or right <= x < right + width:
                px[y][x] = MARK
    return px


def image_bytes(size):
    px = draw(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    for y in reversed(range(size)):
        for r, g, b, a in px[y]:
            colour += bytes((b, g, r, a))
    row_bytes = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in reversed(range(size)):
        row = bytearray(row_bytes)
        for x in range(size):
            if px[y][x][3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    return header + bytes(colour) + bytes(mask)


def main():
    sizes = [16, 32, 48]
    images = [image_bytes(n) for n in sizes]
    out = bytearray(struct.pack('<HHH', 0, 1, len(sizes)))
    offset = 6 + 16 * len(sizes)
    for n, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', n, n, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'verno.ico')
    with open(path, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
