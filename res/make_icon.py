#!/usr/bin/env python3
"""Draws the program's icon (res/tavrel.ico): 16, 32 and 48 pixel images, 32-bit with alpha.

A rounded blue tile holding a white display with a touch dot, above a short orange bar for the
link to the car unit. Only the standard library is used, so the icon can be redrawn anywhere:
    python3 res/make_icon.py res/tavrel.ico
"""
import struct
import sys

BLUE = (0x1E, 0x5A, 0xA8)
DARK = (0x12, 0x3A, 0x70)
WHITE = (0xF4, 0xF7, 0xFB)
ORANGE = (0xF2, 0x8C, 0x28)


def inside_rounded(x, y, size, radius):
    """True when pixel (x, y) lies inside a size x size square with rounded corners."""
    cx = min(max(x + 0.5, radius), size - radius)
    cy = min(max(y + 0.5, radius), size - radius)
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius ** 2


def pixel(x, y, n):
    """RGBA of pixel (x, y) of the n x n image; y counts from the top."""
    if not inside_rounded(x, y, n, n * 0.2):
        return (0, 0, 0, 0)
    f = x / n, y / n
    # display: white frame area with a dark border
    if 0.16 <= f[0] < 0.84 and 0.18 <= f[1] < 0.62:
        if 0.22 <= f[0] < 0.78 and 0.24 <= f[1] < 0.56:
            # touch dot in the display
            if (f[0] - 0.58) ** 2 + (f[1] - 0.40) ** 2 <= 0.09 ** 2:
                return ORANGE + (255,)
            return WHITE + (255,)
        return DARK + (255,)
    # link bar below the display
    if 0.30 <= f[0] < 0.70 and 0.72 <= f[1] < 0.82:
        return ORANGE + (255,)
    return BLUE + (255,)


def image(n):
    """One icon image: BITMAPINFOHEADER, bottom-up BGRA rows, then the AND mask."""
    header = struct.pack('<IiiHHIIiiII', 40, n, n * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    mask_rows = []
    mask_stride = ((n + 31) // 32) * 4
    for y in reversed(range(n)):
        row = bytearray()
        mask = bytearray(mask_stride)
        for x in range(n):
            r, g, b, a = pixel(x, y, n)
            row += bytes((b, g, r, a))
            if a == 0:
                mask[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
        mask_rows.append(bytes(mask))
    return header + b''.join(rows) + b''.join(mask_rows)


def icon(sizes):
    images = [image(n) for n in sizes]
    out = struct.pack('<HHH', 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for n, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', n, n, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b''.join(images)


if __name__ == '__main__':
    with open(sys.argv[1] if len(sys.argv) > 1 else 'res/tavrel.ico', 'wb') as f:
        f.write(icon([16, 32, 48]))
