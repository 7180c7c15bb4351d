#!/usr/bin/env python3
"""Draws the program's two pictures and writes them as 16-colour files.

    txtcip_icon.bmp   32 x 32, the window icon: a text page under a padlock.
    txtcip_icon.ico   the same icon as a Windows icon file, for the Windows
                      program's resources.
    exit_button.bmp   40 x 20, the exit button: two 20 x 20 images side by
                      side, a white figure running out through a door on
                      green (normal look), then the same in grey (disabled).

The pictures are kept here as character grids, so that changing one is a
matter of editing a few rows and running the script again:

    python3 src/resources/draw_pictures.py

It needs nothing beyond the standard library. With --preview FOLDER it also
writes enlarged PNG copies there, for looking at the result.
"""

import argparse
import os
import struct
import zlib

# The 16 colours of the standard VGA palette, in their usual order.
PALETTE = [
    (0x00, 0x00, 0x00),  # 0 black
    (0x80, 0x00, 0x00),  # 1 maroon
    (0x00, 0x80, 0x00),  # 2 green
    (0x80, 0x80, 0x00),  # 3 olive
    (0x00, 0x00, 0x80),  # 4 navy
    (0x80, 0x00, 0x80),  # 5 purple
    (0x00, 0x80, 0x80),  # 6 teal
    (0xC0, 0xC0, 0xC0),  # 7 silver
    (0x80, 0x80, 0x80),  # 8 grey
    (0xFF, 0x00, 0x00),  # 9 red
    (0x00, 0xFF, 0x00),  # 10 lime
    (0xFF, 0xFF, 0x00),  # 11 yellow
    (0x00, 0x00, 0xFF),  # 12 blue
    (0xFF, 0x00, 0xFF),  # 13 fuchsia
    (0x00, 0xFF, 0xFF),  # 14 aqua
    (0xFF, 0xFF, 0xFF),  # 15 white
]

# Grid characters and the palette entry each one stands for.
COLOURS = {
    "k": 0, "m": 1, "g": 2, "o": 3, "n": 4, "p": 5, "t": 6, "s": 7,
    "d": 8, "r": 9, "l": 10, "y": 11, "b": 12, "f": 13, "a": 14, "w": 15,
}

# The exit sign: the figure runs to the right into a dark doorway, its front
# hand and foot already inside. "." is the green ground, "w" the figure, the
# door frame and the floor, "k" the opening of the door.
EXIT_SIGN = [
    "....................",
    "..........wwwwwwwww.",
    ".......ww..kkkkkkkw.",
    "......wwww.kkkkkkkw.",
    "......wwww.kkkkkkkw.",
    ".......ww..kkkkkkkw.",
    "......wwwwwwkkkkkkw.",
    "....wwwww..kwwkkkkw.",
    "...w.www...kkkkkkkw.",
    "..w..www...kkkkkkkw.",
    "....wwww...kkkkkkkw.",
    "...ww..ww..kkkkkkkw.",
    "..ww....ww.kkkkkkkw.",
    ".ww......wwkkkkkkkw.",
    "ww.........wkkkkkkw.",
    "...........wwkkkkkw.",
    "...........kwwwkkkw.",
    "...........kkkkkkkw.",
    ".wwwwwwwwwwwwwwwwwww",
    "....................",
]

# The window icon is drawn from shapes rather than a grid: a page of text with
# a folded corner, locked by a yellow padlock, on a teal tile.
def draw_icon():
    black, white, navy, grey, yellow, olive = (COLOURS[c] for c in "kwndyo")
    image = [[COLOURS["t"]] * 32 for _ in range(32)]

    def put(x, y, colour):
        image[y][x] = colour

    def fill(left, top, right, bottom, colour):
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                put(x, y, colour)

    # The page, x 3 to 24 and y 2 to 29, its top right corner folded down.
    fill(3, 2, 24, 29, black)
    fill(4, 3, 23, 28, white)
    for i in range(5):
        for x in range(20 + i, 25):
            put(x, 2 + i, COLOURS["t"])
        put(20 + i, 2 + i, black)
        for x in range(20, 20 + i):
            put(x, 2 + i, COLOURS["s"])
    fill(20, 6, 24, 6, black)
    # Lines of text, shorter towards the lock.
    for y, right in [(5, 16), (8, 21), (10, 22), (12, 18), (14, 16), (16, 14), (18, 13),
                     (20, 12), (22, 12), (24, 12), (26, 10)]:
        fill(5, y, right, y, navy)
    # The padlock: a grey shackle over a yellow body with a keyhole.
    fill(18, 13, 24, 14, grey)
    fill(17, 14, 18, 20, grey)
    fill(24, 14, 25, 20, grey)
    fill(15, 20, 27, 29, black)
    fill(16, 21, 26, 27, yellow)
    fill(16, 28, 26, 28, olive)
    fill(20, 23, 22, 24, black)
    fill(21, 25, 21, 26, black)
    return image


def parse(grid, ground):
    """Turns a character grid into rows of palette indices; "." is `ground`."""
    return [[ground if c == "." else COLOURS[c] for c in row] for row in grid]


def disabled_look(image, ground, light, shade):
    """The usual disabled picture: every white mark of the normal one in
    `shade` over a `light` copy one pixel down and to the right, on `ground`.
    The dark doorway drops out, so that the figure inside it stays visible."""
    height, width = len(image), len(image[0])
    white = COLOURS["w"]
    out = [[ground] * width for _ in range(height)]
    marks = [(x, y) for y in range(height) for x in range(width) if image[y][x] == white]
    for x, y in marks:
        if x + 1 < width and y + 1 < height:
            out[y + 1][x + 1] = light
    for x, y in marks:
        out[y][x] = shade
    return out


def side_by_side(left, right):
    return [a + b for a, b in zip(left, right)]


def dib_4bit(image):
    """The palette and the 4-bit pixel rows of a device-independent bitmap,
    rows bottom-up, each padded to whole 32-bit words."""
    width = len(image[0])
    row_bytes = ((width * 4 + 31) // 32) * 4
    pixels = bytearray()
    for row in reversed(image):
        packed = bytearray()
        for x in range(0, width, 2):
            high = row[x]
            low = row[x + 1] if x + 1 < width else 0
            packed.append(high << 4 | low)
        packed.extend(b"\0" * (row_bytes - len(packed)))
        pixels += packed
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return palette, bytes(pixels)


def bmp_4bit(image):
    """A Windows BMP with a 16-entry palette and 4 bits a pixel."""
    height, width = len(image), len(image[0])
    palette, pixels = dib_4bit(image)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(pixels),
                       2835, 2835, 16, 16)
    return header + info + palette + pixels


def ico_4bit(image):
    """A Windows icon file holding one 16-colour image. Its bitmap counts the
    height twice, for the colour rows and the transparency mask after them;
    the mask is all zero, since every pixel of the icon is drawn."""
    height, width = len(image), len(image[0])
    palette, pixels = dib_4bit(image)
    mask = b"\0" * (((width + 31) // 32) * 4 * height)
    info = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 4, 0,
                       len(pixels) + len(mask), 0, 0, 16, 0)
    bitmap = info + palette + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width, height, 16, 0, 1, 4, len(bitmap),
                        len(directory) + 16)
    return directory + entry + bitmap


def png_preview(image, scale):
    """An enlarged RGB PNG of `image`, for looking at it."""
    rows = []
    for row in image:
        line = bytearray(b"\0")  # filter type: none
        for index in row:
            line += bytes(PALETTE[index]) * scale
        rows += [bytes(line)] * scale
    height, width = len(image) * scale, len(image[0]) * scale

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows)))
            + chunk(b"IEND", b""))


def check(name, image, width, height):
    if len(image) != height or any(len(row) != width for row in image):
        raise SystemExit(f"{name}: the grid is not {width} x {height}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--preview", metavar="FOLDER", help="also write enlarged PNG copies here")
    args = parser.parse_args()

    green, silver, white, grey = COLOURS["g"], COLOURS["s"], COLOURS["w"], COLOURS["d"]
    normal = parse(EXIT_SIGN, green)
    check("exit sign", normal, 20, 20)
    exit_button = side_by_side(normal, disabled_look(normal, silver, white, grey))
    icon = draw_icon()
    check("icon", icon, 32, 32)

    here = os.path.dirname(os.path.abspath(__file__))
    pictures = {"txtcip_icon": icon, "exit_button": exit_button}
    for name, image in pictures.items():
        with open(os.path.join(here, name + ".bmp"), "wb") as out:
            out.write(bmp_4bit(image))
    with open(os.path.join(here, "txtcip_icon.ico"), "wb") as out:
        out.write(ico_4bit(icon))
        if args.preview:
            with open(os.path.join(args.preview, name + ".png"), "wb") as out:
                out.write(png_preview(image, 8))


if __name__ == "__main__":
    main()
