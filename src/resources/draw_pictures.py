#!/usr/bin/env python3
"""Draws the program's pictures: two 16-colour BMP files for the window, the
Windows programs' icon, and the icon at the sizes a desktop asks for, as PNG
files.

    txtcip_icon.bmp   32 x 32, the window icon: a page of text whose lines
                      are shuffled out of their places. It shows what the
                      program does, and promises no secrecy: the scramble
                      is no encryption, and a padlock would say it is.
    exit_button.bmp   40 x 20, the exit button: two 20 x 20 images side by
                      side, a white figure running out through a door on
                      green (normal look), then the same in grey (disabled).
    exit_button_2x.bmp
                      80 x 40, the same for screens of twice the density:
                      each look redrawn at 40 x 40 by Scale2x, which keeps
                      the edges of the 20 x 20 drawing and rounds its
                      diagonals instead of doubling every pixel into a block.
    txtcip_icon_N.png N x N for N in 16, 32, 48, 64, 128 and 256, the icon of
                      the menu entry: the window icon's design, each size
                      drawn at its own resolution rather than enlarged.
    txtcip_icon.ico   the icon of txtcip.exe, txtcip-cli.exe and the
                      installer: the same drawings at the sizes Windows asks
                      for, 16 to 256, in 32-bit colour on a clear ground
                      instead of the teal tile.

The pictures are kept here as character grids or as a few shapes, so that
changing one is a matter of editing a few rows and running the script again:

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

# The ground of a picture that lets what lies behind it show through, in
# place of a palette entry. It is no number, so that a 16-colour picture
# cannot take it for one.
CLEAR = None

# The sizes Windows asks an icon for: the small icon of the title bar and
# the task bar at 100, 125, 150 and 200 % (16, 20, 24, 32), the large one of
# Explorer and the task switcher at the same scales (32, 40, 48, 64), and
# Explorer's largest views (256).
WINDOWS_ICON_SIZES = (16, 20, 24, 32, 40, 48, 64, 256)

# The sizes of the menu entry's icons.
DESKTOP_ICON_SIZES = (16, 32, 48, 64, 128, 256)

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

# The icon at 16 x 16, where the shapes below would blur into each other, is
# drawn by hand from the same design: the page with its folded corner and
# its lines out of place, two of them moved in from elsewhere. "." is the
# ground: the teal tile, or clear.
ICON_16 = [
    "................",
    ".kkkkkkkkk......",
    ".kwwwwwwwsk.....",
    ".kwwwnnnwssk....",
    ".kwwwwwwwkkkk...",
    ".kwnnnnwwwwwk...",
    ".kwwwwwwwwwwk...",
    ".kwwwwmmmmmwk...",
    ".kwwwwwwwwwwk...",
    ".kwnnnnnnwwwk...",
    ".kwwwwwwwwwwk...",
    ".kwmmmmwwwwwk...",
    ".kwwwwwwwwwwk...",
    ".kwwwnnnnnnwk...",
    ".kkkkkkkkkkkk...",
    "................",
]

# The lines of text on the page, as (row, first column, last column, colour)
# on the 32 x 32 grid: out of their places, as a scrambled text's are, each
# starting where another would end. The maroon ones have come from
# elsewhere on the page.
TEXT_LINES = [(5, 9, 17, "n"), (8, 5, 12, "n"), (8, 15, 21, "m"), (11, 11, 22, "n"),
              (14, 5, 15, "m"), (17, 8, 22, "n"), (20, 5, 10, "n"), (20, 14, 22, "n"),
              (23, 12, 22, "m"), (26, 5, 17, "n")]


# The window icon is drawn from shapes rather than a grid: a page of text
# with a folded corner and shuffled lines, on `ground` (the window's teal
# tile).
def draw_icon(ground):
    black, white = (COLOURS[c] for c in "kw")
    image = [[ground] * 32 for _ in range(32)]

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
            put(x, 2 + i, ground)
        put(20 + i, 2 + i, black)
        for x in range(20, 20 + i):
            put(x, 2 + i, COLOURS["s"])
    fill(20, 6, 24, 6, black)
    for y, first, last, colour in TEXT_LINES:
        fill(first, y, last, y, COLOURS[colour])
    return image


# Each pixel of a large icon is the average of SAMPLES x SAMPLES samples, so
# that the slanted fold and the round shackle and keyhole come out smooth.
SAMPLES = 4


class Canvas:
    """A square picture of `size` pixels held as palette indices or CLEAR,
    SAMPLES x SAMPLES of them a pixel. Positions are in samples; `unit` turns
    a position on the 32 x 32 grid into samples, on the nearest whole pixel,
    so that straight edges stay sharp at every size."""

    def __init__(self, size, ground):
        self.size = size
        self.extent = size * SAMPLES
        self.samples = [[ground] * self.extent for _ in range(self.extent)]

    def unit(self, position):
        return round(position * self.size / 32) * SAMPLES

    def box(self, left, top, right, bottom, colour):
        """Fills the samples from left to right and top to bottom, ends excluded."""
        for y in range(top, bottom):
            self.samples[y][left:right] = [colour] * (right - left)

    def shape(self, left, top, right, bottom, inside, colour):
        """Fills the samples of that box whose centre `inside(x, y)` accepts."""
        for y in range(top, bottom):
            row = self.samples[y]
            for x in range(left, right):
                if inside(x + 0.5, y + 0.5):
                    row[x] = colour

    def pixels(self):
        """The picture as rows of RGBA colours: a pixel's colour is the average
        of its samples that are not clear, its opacity their share of all."""
        area = SAMPLES * SAMPLES
        out = []
        for top in range(0, self.extent, SAMPLES):
            block_rows = self.samples[top:top + SAMPLES]
            row = []
            for left in range(0, self.extent, SAMPLES):
                red = green = blue = count = 0
                for block_row in block_rows:
                    for index in block_row[left:left + SAMPLES]:
                        if index is not CLEAR:
                            r, g, b = PALETTE[index]
                            red, green, blue, count = red + r, green + g, blue + b, count + 1
                if count == 0:
                    row.append((0, 0, 0, 0))
                else:
                    row.append(((red + count // 2) // count, (green + count // 2) // count,
                                (blue + count // 2) // count, (255 * count + area // 2) // area))
            out.append(row)
        return out


def draw_large_icon(size, ground):
    """The window icon's shapes drawn at `size` pixels on `ground`: outlines
    grow slowly with the size rather than in proportion, and the fold is a
    true diagonal. Sizes of 20 to 40 pixels come out clean too, with fewer
    lines of text."""
    black, white, silver = (COLOURS[c] for c in "kws")
    canvas = Canvas(size, ground)
    unit = canvas.unit
    line = max(1, round(size / 40)) * SAMPLES

    # The page with its outline.
    left, top, right, bottom = unit(3), unit(2), unit(25), unit(30)
    canvas.box(left, top, right, bottom, black)
    canvas.box(left + line, top + line, right - line, bottom - line, white)
    # The folded corner: the ground shows above the fold's diagonal, the back of
    # the paper below it, and the diagonal and the fold's lower edge are drawn.
    fold_left, fold_bottom = unit(20), unit(7)
    fold_top = top

    def above_diagonal(x, y):
        return x - fold_left > y - fold_top

    def on_diagonal(x, y):
        return abs((x - fold_left) - (y - fold_top)) < line / 2 * 2 ** 0.5

    canvas.shape(fold_left, fold_top, right, fold_bottom, above_diagonal, ground)
    canvas.shape(fold_left, fold_top, right, fold_bottom,
                 lambda x, y: not above_diagonal(x, y), silver)
    canvas.shape(fold_left, fold_top, right, fold_bottom, on_diagonal, black)
    canvas.box(fold_left, fold_bottom - line, right, fold_bottom, black)

    # The shuffled lines, thicker than a grid row from 48 pixels on. Below
    # that two grid rows can land on neighbouring pixels; a row that would
    # touch the one above it is left out, so that no two run together.
    thickness = max(1, round(size / 32 * 1.25)) * SAMPLES
    free_from = 0
    drawn_row = None
    for y, first, last, colour in TEXT_LINES:
        if y != drawn_row and unit(y) < free_from:
            continue
        canvas.box(unit(first), unit(y), unit(last + 1), unit(y) + thickness, COLOURS[colour])
        drawn_row = y
        free_from = unit(y) + thickness + SAMPLES
    return canvas.pixels()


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


def scale2x(image):
    """The picture at twice its size by Scale2x: each pixel becomes four,
    and a corner of the four takes the colour of the two neighbours beside
    it when they agree (and the other two do not), so that a diagonal edge
    runs on as a finer diagonal rather than as a staircase of blocks."""
    height, width = len(image), len(image[0])

    def at(x, y):
        return image[min(max(y, 0), height - 1)][min(max(x, 0), width - 1)]

    out = [[0] * (2 * width) for _ in range(2 * height)]
    for y in range(height):
        for x in range(width):
            p = image[y][x]
            up, down, left, right = at(x, y - 1), at(x, y + 1), at(x - 1, y), at(x + 1, y)
            out[2 * y][2 * x] = up if left == up and left != down and up != right else p
            out[2 * y][2 * x + 1] = right if up == right and up != left and right != down else p
            out[2 * y + 1][2 * x] = left if down == left and down != right and left != up else p
            out[2 * y + 1][2 * x + 1] = down if right == down and right != up and down != left else p
    return out


def side_by_side(left, right):
    return [a + b for a, b in zip(left, right)]


def packed_4bit(image):
    """The pixels of a 16-colour DIB: 4 bits a pixel, rows bottom-up, each
    padded to a multiple of 4 bytes."""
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
    return bytes(pixels)


def dib_palette():
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)


def bmp_4bit(image):
    """A Windows BMP with a 16-entry palette and 4 bits a pixel."""
    height, width = len(image), len(image[0])
    pixels = packed_4bit(image)
    palette = dib_palette()
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(pixels),
                       2835, 2835, 16, 16)
    return header + info + palette + pixels


def icon_image(pixels):
    """One image of a Windows icon, from rows of RGBA colours. The 256-pixel
    image is a PNG, which Windows reads since Vista and which keeps it small.
    The others are 32-bit DIBs of twice their height: the colours as BGRA,
    rows bottom-up, then the one-bit AND mask, set where the screen shows
    through, for the programs that read no alpha; a pixel counts as clear
    there when it is less than half opaque."""
    height, width = len(pixels), len(pixels[0])
    if width == 256:
        return png(pixels)
    colour_rows = b"".join(bytes(channel for r, g, b, a in row for channel in (b, g, r, a))
                           for row in reversed(pixels))
    mask_row = ((width + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_row)
        for x, (_, _, _, alpha) in enumerate(row):
            if alpha < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    data = colour_rows + bytes(mask)
    info = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0, len(data), 0, 0, 0, 0)
    return info + data


def ico(icons):
    """A Windows icon holding each picture of `icons`, rows of RGBA colours,
    as a 32-bit image."""
    entries = b""
    bodies = b""
    offset = 6 + 16 * len(icons)
    for pixels in icons:
        height, width = len(pixels), len(pixels[0])
        body = icon_image(pixels)
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32,
                               len(body), offset + len(bodies))
        bodies += body
    return struct.pack("<HHH", 0, 1, len(icons)) + entries + bodies


def colours(image):
    """A picture of palette indices as rows of RGBA colours."""
    return [[(0, 0, 0, 0) if index is CLEAR else PALETTE[index] + (255,) for index in row]
            for row in image]


def png(pixels, scale=1):
    """A PNG of rows of RGBA colours, each pixel `scale` x `scale` times. A
    picture whose every pixel is opaque is written in RGB, without an alpha
    channel."""
    opaque = all(colour[3] == 255 for row in pixels for colour in row)
    channels = 3 if opaque else 4
    rows = []
    for row in pixels:
        line = bytearray(b"\0")  # filter type: none
        for colour in row:
            line += bytes(colour[:channels]) * scale
        rows += [bytes(line)] * scale
    height, width = len(pixels) * scale, len(pixels[0]) * scale

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    colour_type = 2 if opaque else 6  # RGB or RGBA, 8 bits a channel
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows)))
            + chunk(b"IEND", b""))


def check(name, image, width, height):
    if len(image) != height or any(len(row) != width for row in image):
        raise SystemExit(f"{name}: the grid is not {width} x {height}")


def drawn_icon(size, ground):
    """The icon at `size` pixels on `ground`, as rows of RGBA colours: the
    16 x 16 drawing, the 32 x 32 window icon, or the shapes drawn at that
    size."""
    if size == 16:
        icon_16 = parse(ICON_16, ground)
        check("16 x 16 icon", icon_16, 16, 16)
        return colours(icon_16)
    if size == 32:
        return colours(draw_icon(ground))
    return draw_large_icon(size, ground)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--preview", metavar="FOLDER", help="also write enlarged PNG copies here")
    args = parser.parse_args()

    green, silver, white, grey = COLOURS["g"], COLOURS["s"], COLOURS["w"], COLOURS["d"]
    normal = parse(EXIT_SIGN, green)
    check("exit sign", normal, 20, 20)
    disabled = disabled_look(normal, silver, white, grey)
    exit_button = side_by_side(normal, disabled)
    exit_button_2x = side_by_side(scale2x(normal), scale2x(disabled))
    check("exit sign at 2 x", exit_button_2x, 80, 40)
    teal = COLOURS["t"]
    icon = draw_icon(teal)
    check("icon", icon, 32, 32)
    desktop_icons = {size: drawn_icon(size, teal) for size in DESKTOP_ICON_SIZES}
    windows_icons = {size: drawn_icon(size, CLEAR) for size in WINDOWS_ICON_SIZES}

    here = os.path.dirname(os.path.abspath(__file__))
    pictures = {"txtcip_icon": icon, "exit_button": exit_button, "exit_button_2x": exit_button_2x}
    for name, image in pictures.items():
        with open(os.path.join(here, name + ".bmp"), "wb") as out:
            out.write(bmp_4bit(image))
        if args.preview:
            with open(os.path.join(args.preview, name + ".png"), "wb") as out:
                out.write(png(colours(image), 8))
    for size, pixels in desktop_icons.items():
        with open(os.path.join(here, f"txtcip_icon_{size}.png"), "wb") as out:
            out.write(png(pixels))
    with open(os.path.join(here, "txtcip_icon.ico"), "wb") as out:
        out.write(ico(list(windows_icons.values())))
    if args.preview:
        for size, pixels in windows_icons.items():
            with open(os.path.join(args.preview, f"txtcip_icon_windows_{size}.png"), "wb") as out:
                out.write(png(pixels, max(1, 256 // size)))


if __name__ == "__main__":
    main()
