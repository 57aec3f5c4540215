#!/usr/bin/env python3
"""Draws the sample game's pictures and writes them as PNG files beside this
script: the ship, gems, rocks and the tile sheet. Run it again
after changing a picture; the game reads only the PNG files."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(name, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(png)


def clamp(v):
    return max(0, min(255, int(v)))


def ship(x, y):
    # An arrow-head pointing up, lit from the left, with a cockpit.
    cx = 15.5
    half = (y - 2) * 0.5
    if not (2 <= y <= 29) or abs(x - cx) > half:
        return (0, 0, 0, 0)
    if y > 25 and abs(x - cx) < 3:
        return (0, 0, 0, 0)  # the notch of the exhaust
    shade = 1.0 - (x - (cx - half)) / (2 * half + 1) * 0.5
    if (x - cx) ** 2 + (y - 14) ** 2 < 9:
        return (120, 220, 255, 255)
    return (clamp(90 * shade), clamp(140 * shade + 40), clamp(230 * shade), 255)


def gem(x, y):
    # A diamond with facets.
    d = abs(x - 7.5) + abs(y - 7.5)
    if d > 7.5:
        return (0, 0, 0, 0)
    light = 255 if (x < 7.5) == (y < 7.5) else 190
    return (clamp(light * 0.3), clamp(light), clamp(light * 0.55), 255)


def rock(x, y):
    # A lumpy grey boulder.
    a = math.atan2(y - 11.5, x - 11.5)
    r = 10 + 1.5 * math.sin(3 * a) + math.cos(5 * a)
    if math.hypot(x - 11.5, y - 11.5) > r:
        return (0, 0, 0, 0)
    shade = 0.6 + 0.4 * (1 - (x + y) / 46)
    spot = 0.75 if (x * 7 + y * 13) % 11 == 0 else 1.0
    v = 150 * shade * spot
    return (clamp(v), clamp(v * 0.95), clamp(v * 0.9), 255)


def tiles(x, y):
    # Four 32 x 32 tiles side by side: grass, water, sand, flowers.
    kind, tx, ty = x // 32, x % 32, y
    n = (tx * 31 + ty * 17 + (tx * ty) % 7) % 13
    if kind == 0:
        return (40 + n, 110 + 3 * n, 40, 255)
    if kind == 1:
        wave = 20 if (ty + int(4 * math.sin(tx / 5))) % 8 == 0 else 0
        return (30 + wave, 80 + wave, 170 + wave, 255)
    if kind == 2:
        return (200 + n, 180 + n, 120, 255)
    if (tx % 8 - 4) ** 2 + (ty % 8 - 4) ** 2 < 4:
        return (230, 200, 60, 255) if (tx // 8 + ty // 8) % 2 else (220, 90, 140, 255)
    return (40 + n, 110 + 3 * n, 40, 255)


write_png("ship.png", 32, 32, ship)
write_png("gem.png", 16, 16, gem)
write_png("rock.png", 24, 24, rock)
write_png("tiles.png", 128, 32, tiles)
