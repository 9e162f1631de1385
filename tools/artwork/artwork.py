#!/usr/bin/env python3
"""Corvane Blocker's pictures: drawn here as SVG, packed into the .ico and .bmp files the
resource script embeds, and checked. render.sh runs the steps in order:

    artwork.py svg WORK           write one SVG per picture and size into WORK
    artwork.py pack WORK RES      pack the PNGs rendered from them into RES/*.ico and RES/*.bmp
    artwork.py check RES          check every file's format, sizes and depths
    artwork.py sheet WORK RES OUT write a contact sheet (SVG) of the packed pictures
    artwork.py rc OUT.rc          write a resource script that names every file

Every size is drawn for its size: the geometry is laid out on the pixel grid of each size, and the
small sizes leave out the detail that would only blur. Only Python's standard library is used.
"""

import base64
import colorsys
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------------------------------------
# Colours

RED = {"top": "#E8453F", "bottom": "#C62828", "line": "#8E1B1B", "facet": 0.10}
BLUE = {"top": "#3D9BEF", "bottom": "#1976D2", "line": "#0D4F9A", "facet": 0.10}
GREY = {"top": "#ABABAB", "bottom": "#ABABAB", "line": "#8F8F8F", "facet": 0.0}
HELP = {"top": "#4AA3F0", "bottom": "#1E7FD8", "line": "#11579F", "facet": 0.0}
WHITE = "#FFFFFF"
DISABLED_MARK = "#F4F4F4"

# Hover pictures are this much brighter: enough to notice, not enough to change the colour.
HOVER_LIFT = 0.10


def parse_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def hex_colour(rgb):
    return "#%02X%02X%02X" % tuple(max(0, min(255, round(c))) for c in rgb)


def brighter(text, amount):
    """The colour a little brighter at nearly the same saturation: mixing with white would wash
    the red and the blue out to pastel."""
    h, s, v = colorsys.rgb_to_hsv(*(c / 255 for c in parse_colour(text)))
    r, g, b = colorsys.hsv_to_rgb(h, s * (1 - amount / 3), min(1.0, v * (1 + amount)))
    return hex_colour((r * 255, g * 255, b * 255))


def lifted(palette):
    lifted_palette = dict(palette)
    for key in ("top", "bottom", "line"):
        lifted_palette[key] = brighter(palette[key], HOVER_LIFT)
    return lifted_palette


# ---------------------------------------------------------------------------------------------
# SVG helpers

def num(value):
    text = ("%.3f" % value).rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


class Svg:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.defs = []
        self.body = []
        self.ids = 0

    def new_id(self, stem):
        self.ids += 1
        return "%s%d" % (stem, self.ids)

    def vertical_gradient(self, top, bottom, y0, y1):
        ident = self.new_id("g")
        self.defs.append(
            '<linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="0" y1="%s" x2="0" y2="%s">'
            '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
            % (ident, num(y0), num(y1), top, bottom))
        return "url(#%s)" % ident

    def clip(self, path):
        ident = self.new_id("c")
        self.defs.append('<clipPath id="%s"><path d="%s"/></clipPath>' % (ident, path))
        return "url(#%s)" % ident

    def add(self, element):
        self.body.append(element)

    def text(self):
        size = (self.width, self.height) * 2
        return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
                % size + "<defs>%s</defs>\n%s\n</svg>\n" % ("".join(self.defs), "\n".join(self.body)))


def gradient_fill(svg, path, palette, y0, y1):
    """Fills the shape with its palette's top-to-bottom gradient; returns a clip to the shape."""
    fill = svg.vertical_gradient(palette["top"], palette["bottom"], y0, y1)
    svg.add('<path d="%s" fill="%s"/>' % (path, fill))
    return svg.clip(path)


def outline(svg, path, clip, palette, line_width):
    # A stroke twice as wide, clipped to the shape, leaves exactly line_width inside the edge, so
    # the outline never spills onto the transparent border.
    svg.add('<path d="%s" fill="none" stroke="%s" stroke-width="%s" clip-path="%s"/>'
            % (path, palette["line"], num(2 * line_width), clip))


# ---------------------------------------------------------------------------------------------
# The shield

# Shield boxes (left, top, right, bottom) on each size's pixel grid. The hover sizes take their
# base size's box grown by 2 pixels, so the picture under the mouse is 2 pixels larger and keeps
# its place in the button.
SHIELD_BOX = {
    16: (1, 0, 15, 16),
    24: (2, 1, 22, 23),
    32: (3, 1, 29, 31),
    48: (5, 2, 43, 46),
    64: (7, 3, 57, 61),
    72: (8, 3, 64, 69),
    128: (13, 5, 115, 123),
    192: (20, 7, 173, 184),
    256: (26, 10, 230, 246),
}
# The hover sizes and the size each grows from, at 1x, 1.5x and 2x: 2, 3 or 4 pixels larger.
HOVER_BASE = {34: 32, 51: 48, 68: 64, 130: 128, 195: 192, 260: 256}


def shield_box(size):
    if size in SHIELD_BOX:
        return SHIELD_BOX[size]
    base = HOVER_BASE[size]
    x0, y0, x1, y1 = SHIELD_BOX[base]
    grow = size - base
    return (x0, y0, x1 + grow, y1 + grow)


def shield_path(x0, y0, x1, y1, corner):
    """Flat top with rounded corners, straight sides down to a little below the middle, then two
    curves that meet in the point at the bottom."""
    w = x1 - x0
    h = y1 - y0
    cx = (x0 + x1) / 2
    side_end = y0 + h * 0.46
    p = ["M%s,%s" % (num(x0 + corner), num(y0)), "H%s" % num(x1 - corner)]
    if corner > 0:
        p.append("Q%s,%s %s,%s" % (num(x1), num(y0), num(x1), num(y0 + corner)))
    p.append("V%s" % num(side_end))
    p.append("C%s,%s %s,%s %s,%s" % (num(x1), num(y0 + h * 0.76), num(cx + w * 0.22), num(y1 - h * 0.07),
                                      num(cx), num(y1)))
    p.append("C%s,%s %s,%s %s,%s" % (num(cx - w * 0.22), num(y1 - h * 0.07), num(x0), num(y0 + h * 0.76),
                                      num(x0), num(side_end)))
    p.append("V%s" % num(y0 + corner))
    if corner > 0:
        p.append("Q%s,%s %s,%s" % (num(x0), num(y0), num(x0 + corner), num(y0)))
    p.append("Z")
    return " ".join(p)


def line_width_for(size):
    return 2 if size >= 200 else 1


def draw_shield(svg, size, palette):
    """Draws the shield and returns its box; the emblem goes on top."""
    x0, y0, x1, y1 = shield_box(size)
    corner = 0 if size <= 16 else max(1.0, (x1 - x0) * 0.07)
    path = shield_path(x0, y0, x1, y1, corner)
    lw = line_width_for(size)
    clip = gradient_fill(svg, path, palette, y0, y1)
    if palette["facet"] > 0 and size >= 32:
        # The right half a shade darker, as if the shield had a ridge down its middle; small sizes
        # leave it out, where a one-pixel step only looks like dirt.
        cx = (x0 + x1) / 2
        svg.add('<rect x="%s" y="%s" width="%s" height="%s" fill="#000000" fill-opacity="%s" clip-path="%s"/>'
                % (num(cx), num(y0), num(x1 - cx), num(y1 - y0), num(palette["facet"]), clip))
    outline(svg, path, clip, palette, lw)
    if palette["facet"] > 0 and size >= 64:
        # Large sizes get a fine light line inside the edge, as an embossed badge has.
        inset = round((x1 - x0) * 0.07)
        inner = shield_path(x0 + inset, y0 + inset, x1 - inset, y1 - inset * 1.25,
                            max(1.0, corner - inset / 2))
        svg.add('<path d="%s" fill="none" stroke="#FFFFFF" stroke-opacity="0.28" stroke-width="%s"/>'
                % (inner, num(lw)))
    return x0, y0, x1, y1


def snap(value):
    return float(round(value))


def emblem_centre(box):
    x0, y0, x1, y1 = box
    # The optical middle of a shield lies above the middle of its box, as the point is narrow.
    return (x0 + x1) / 2, y0 + (y1 - y0) * 0.44


def stop_bar(svg, size, box, colour):
    """A bar across the shield, the stop sign's bar, its edges on whole pixels at every size."""
    x0, y0, x1, y1 = box
    w = x1 - x0
    cx, cy = emblem_centre(box)
    bar_h = 4 if size <= 34 else round((y1 - y0) * 0.13)
    bar_w = round(w * 0.58)
    if (bar_w % 2) != (round(w) % 2):
        bar_w += 1  # same parity as the shield, so the bar sits exactly in the middle
    top = snap(cy - bar_h / 2)
    left = cx - bar_w / 2
    radius = max(0.75, bar_h * 0.3)
    svg.add('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s"/>'
            % (num(left), num(top), num(bar_w), num(bar_h), num(radius), colour))


def check_mark(svg, size, box, colour):
    """A tick, a little heavier than the stop bar so that its slanted strokes look as strong."""
    x0, y0, x1, y1 = box
    w = x1 - x0
    cx, cy = emblem_centre(box)
    stroke = {32: 3.4, 34: 3.6}.get(size, (y1 - y0) * 0.12)
    s = w * 0.5  # width of the tick
    left = (cx - s * 0.50, cy + s * 0.02)
    low = (cx - s * 0.12, cy + s * 0.38)
    right = (cx + s * 0.52, cy - s * 0.30)
    svg.add('<path d="M%s,%s L%s,%s L%s,%s" fill="none" stroke="%s" stroke-width="%s" '
            'stroke-linecap="round" stroke-linejoin="round"/>'
            % (num(left[0]), num(left[1]), num(low[0]), num(low[1]), num(right[0]), num(right[1]), colour,
               num(stroke)))


def no_entry_disc(svg, size, box):
    """The application's emblem: a red no-entry sign with a white rim on the blue shield."""
    x0, y0, x1, y1 = box
    w = x1 - x0
    cx, cy = emblem_centre(box)
    cy = snap(cy)  # so that the bar's long edges fall on pixel edges
    if size <= 24:
        # Small sizes: a plain red disc with a two-pixel bar; a white rim would be a blurred
        # half-pixel ring.
        radius = 4.5 if size <= 16 else 6.5
        bar_w = 6 if size <= 16 else 8
        svg.add('<circle cx="%s" cy="%s" r="%s" fill="#D32F2F"/>' % (num(cx), num(cy), num(radius)))
        svg.add('<rect x="%s" y="%s" width="%d" height="2" fill="%s"/>'
                % (num(cx - bar_w / 2), num(cy - 1), bar_w, WHITE))
        return
    radius = w * 0.31
    rim = max(1.0, round(w * 0.045))
    svg.add('<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (num(cx), num(cy), num(radius + rim), WHITE))
    fill = svg.vertical_gradient(RED["top"], RED["bottom"], cy - radius, cy + radius)
    svg.add('<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (num(cx), num(cy), num(radius), fill))
    bar_h = 2 * max(1, round(radius * 0.21))
    bar_w = round(radius * 1.3)
    if (bar_w % 2) != (round(w) % 2):
        bar_w += 1
    svg.add('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s"/>'
            % (num(cx - bar_w / 2), num(cy - bar_h / 2), num(bar_w), num(bar_h), num(bar_h * 0.25), WHITE))


# ---------------------------------------------------------------------------------------------
# The pictures

def app_icon(size):
    svg = Svg(size, size)
    box = draw_shield(svg, size, BLUE)
    no_entry_disc(svg, size, box)
    return svg.text()


def shield_icon(size, palette, emblem, mark_colour):
    svg = Svg(size, size)
    box = draw_shield(svg, size, palette)
    emblem(svg, size, box, mark_colour)
    return svg.text()


def help_icon(size, palette):
    svg = Svg(size, size)
    s = size / 24
    c = size / 2
    r = c - s
    disc = "M%s,%s a%s,%s 0 1,0 %s,0 a%s,%s 0 1,0 -%s,0 Z" % (
        num(c - r), num(c), num(r), num(r), num(2 * r), num(r), num(r), num(2 * r))
    clip = gradient_fill(svg, disc, palette, c - r, c + r)
    outline(svg, disc, clip, palette, round(s))
    # The question mark drawn as shapes, not as a glyph of some font, on the 24-pixel grid it is
    # used at: a round hook, then a stem and a dot whose straight edges fall on pixel edges (at 1.5x
    # on half pixels, which the larger size hides).
    hook = "M8.6,9.8 C8.6,7.3 10.2,5.8 12,5.8 C14.1,5.8 15.5,7.2 15.5,9.1 C15.5,11.2 13.3,11.5 12.35,12.7"
    svg.add('<path d="%s" transform="scale(%s)" fill="none" stroke="%s" stroke-width="2.3" '
            'stroke-linecap="round" stroke-linejoin="round"/>' % (hook, num(s), WHITE))
    svg.add('<path d="M11,12.4 Q11,12 11.8,11.7 L13,11.7 L13,15 L11,15 Z" transform="scale(%s)" fill="%s"/>'
            % (num(s), WHITE))
    svg.add('<rect x="11" y="17" width="2" height="2" rx="0.4" transform="scale(%s)" fill="%s"/>'
            % (num(s), WHITE))
    return svg.text()


BANNER_W, BANNER_H = 514, 103
# The program draws its links over the banner from this row down; it stays plain.
LINK_STRIP_TOP = 80
FONT = "Liberation Sans, Arial, DejaVu Sans, sans-serif"


def banner(scale=1):
    """The banner at 96 DPI (scale 1) or drawn for twice the resolution (scale 2): the same layout,
    the emblem the application icon's own image of its size."""
    svg = Svg(BANNER_W * scale, BANNER_H * scale)
    band = '<linearGradient id="band" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="%d" y2="0">' \
           '<stop offset="0" stop-color="#14213A"/><stop offset="0.55" stop-color="#22324B"/>' \
           '<stop offset="1" stop-color="#34455C"/></linearGradient>' % BANNER_W
    sheen = '<linearGradient id="sheen" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" y2="%d">' \
            '<stop offset="0" stop-color="#FFFFFF" stop-opacity="0.07"/>' \
            '<stop offset="1" stop-color="#FFFFFF" stop-opacity="0"/></linearGradient>' % LINK_STRIP_TOP
    svg.defs += [band, sheen]
    svg.add('<g transform="scale(%d)">' % scale)
    svg.add('<rect width="%d" height="%d" fill="url(#band)"/>' % (BANNER_W, BANNER_H))
    svg.add('<rect width="%d" height="%d" fill="url(#sheen)"/>' % (BANNER_W, LINK_STRIP_TOP))

    # Faint rings spreading from the right, like a shield's reach; they end above the link strip.
    svg.defs.append('<clipPath id="upper"><rect width="%d" height="%d"/></clipPath>'
                    % (BANNER_W, LINK_STRIP_TOP))
    rings = "".join('<circle cx="452" cy="40" r="%d" stroke-opacity="%s"/>' % (r, num(0.075 - 0.012 * i))
                    for i, r in enumerate((26, 48, 70, 92, 114)))
    svg.add('<g clip-path="url(#upper)" fill="none" stroke="#FFFFFF" stroke-width="2">%s</g>' % rings)
    svg.add('<circle cx="452" cy="40" r="15" fill="#FFFFFF" fill-opacity="0.05"/>')

    svg.add('</g>')

    # The shield emblem at the left, as the application icon draws it at 64 pixels (128 at 2x).
    svg.add('<g transform="translate(%d,%d)">%s</g>' % (10 * scale, 9 * scale, inner_svg(app_icon(64 * scale))))

    svg.add('<g transform="scale(%d)">' % scale)

    svg.add('<text x="80" y="42" font-family="%s" font-weight="bold" font-size="30" fill="#FFFFFF">'
            'Corvane Blocker</text>' % FONT)
    svg.add('<text x="81" y="63" font-family="%s" font-size="13" fill="#AFC3DC">'
            'Block or unblock Corvane on this computer in one click</text>' % FONT)
    # A hairline marks the top of the plain strip that carries the links.
    svg.add('<rect x="0" y="%d" width="%d" height="1" fill="#FFFFFF" fill-opacity="0.06"/>'
            % (LINK_STRIP_TOP, BANNER_W))
    svg.add('</g>')
    return svg.text()


def about_logo(scale=1):
    size = 64 * scale
    svg = Svg(size, size)
    # Opaque: the About box's shading runs from near white at the top left to light grey at the
    # bottom right, and across the logo's place it goes from about F7 to F1.
    backdrop = '<linearGradient id="backdrop" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="64" ' \
               'y2="64"><stop offset="0" stop-color="#F7F7F7"/><stop offset="1" stop-color="#F1F1F1"/>' \
               '</linearGradient>'
    svg.defs.append(backdrop)
    svg.add('<rect width="%d" height="%d" fill="url(#backdrop)" transform="scale(%d)"/>' % (64, 64, scale))
    x0, y0, x1, y1 = shield_box(size)
    # A soft shadow below the shield lifts it off the light background.
    svg.defs.append('<filter id="soft" x="-20%%" y="-20%%" width="140%%" height="140%%">'
                    '<feGaussianBlur stdDeviation="%s"/></filter>' % num(1.6 * scale))
    svg.add('<path d="%s" fill="#000000" fill-opacity="0.22" filter="url(#soft)" '
            'transform="translate(0,%s)"/>' % (shield_path(x0, y0, x1, y1, (x1 - x0) * 0.07), num(1.5 * scale)))
    svg.add(inner_svg(app_icon(size)))
    return svg.text()


def inner_svg(text):
    """The defs and body of a picture, to be placed inside another."""
    start = text.index("<defs>")
    end = text.rindex("</svg>")
    return text[start:end]


def pictures():
    """Every file with its images: [(file name, [(image size, or None for a bitmap, SVG text)])]."""
    block = lambda size, hover=False: shield_icon(size, lifted(RED) if hover else RED, stop_bar, WHITE)
    block_off = lambda size: shield_icon(size, GREY, stop_bar, DISABLED_MARK)
    unblock = lambda size, hover=False: shield_icon(size, lifted(BLUE) if hover else BLUE, check_mark, WHITE)
    unblock_off = lambda size: shield_icon(size, GREY, check_mark, DISABLED_MARK)
    return [
        ("CorvaneBlocker.ico", [(s, app_icon(s)) for s in (256, 128, 72, 64, 48, 32, 24, 16)]),
        ("help.ico", [(s, help_icon(s, HELP)) for s in sizes_of("help.ico")]),
        ("help_hover.ico", [(s, help_icon(s, lifted(HELP))) for s in sizes_of("help_hover.ico")]),
        ("block.ico", [(s, block(s)) for s in sizes_of("block.ico")]),
        ("block_disabled.ico", [(s, block_off(s)) for s in sizes_of("block_disabled.ico")]),
        ("block_hover.ico", [(s, block(s, True)) for s in sizes_of("block_hover.ico")]),
        ("unblock.ico", [(s, unblock(s)) for s in sizes_of("unblock.ico")]),
        ("unblock_disabled.ico", [(s, unblock_off(s)) for s in sizes_of("unblock_disabled.ico")]),
        ("unblock_hover.ico", [(s, unblock(s, True)) for s in sizes_of("unblock_hover.ico")]),
        ("blocked.ico", [(s, block(s)) for s in sizes_of("blocked.ico")]),
        ("blocked_hover.ico", [(s, block(s, True)) for s in sizes_of("blocked_hover.ico")]),
        ("unblocked.ico", [(s, unblock(s)) for s in sizes_of("unblocked.ico")]),
        ("unblocked_hover.ico", [(s, unblock(s, True)) for s in sizes_of("unblocked_hover.ico")]),
        ("banner.bmp", [(None, banner())]),
        ("banner_2x.bmp", [(None, banner(2))]),
        ("about_logo.bmp", [(None, about_logo())]),
        ("about_logo_2x.bmp", [(None, about_logo(2))]),
    ]


def sizes_of(file_name):
    return EXPECTED[file_name][1]


# What each file must hold: the resource identifier the program loads it by (group icon or
# bitmap), the image sizes in order, and the bits per pixel. A button picture's first size is the
# one it has at 96 DPI; the next two are the same picture drawn for 144 and 192 DPI.
EXPECTED = {
    "CorvaneBlocker.ico": (128, [256, 128, 72, 64, 48, 32, 24, 16], 32),
    "help.ico": (147, [24, 36, 48], 32),
    "help_hover.ico": (148, [24, 36, 48], 32),
    "block.ico": (151, [32, 48, 64], 32),
    "block_disabled.ico": (152, [32, 48, 64], 32),
    "block_hover.ico": (153, [34, 51, 68], 32),
    "unblock.ico": (155, [32, 48, 64], 32),
    "unblock_disabled.ico": (156, [32, 48, 64], 32),
    "unblock_hover.ico": (157, [34, 51, 68], 32),
    "blocked.ico": (154, [128, 192, 256], 32),
    "blocked_hover.ico": (159, [130, 195, 260], 32),
    "unblocked.ico": (158, [128, 192, 256], 32),
    "unblocked_hover.ico": (160, [130, 195, 260], 32),
    "banner.bmp": (141, (BANNER_W, BANNER_H), 32),
    "banner_2x.bmp": (143, (2 * BANNER_W, 2 * BANNER_H), 32),
    "about_logo.bmp": (142, (64, 64), 24),
    "about_logo_2x.bmp": (144, (128, 128), 24),
}


def write_rc(path):
    """A resource script naming every file, for the program's resource compiler to read them
    with the same readers the program uses."""
    with open(path, "w") as out:
        for file_name, (ident, _, _) in EXPECTED.items():
            out.write('%d %s "%s"\n' % (ident, "ICON" if file_name.endswith(".ico") else "BITMAP", file_name))


def work_name(file_name, size):
    stem = os.path.splitext(file_name)[0]
    return stem if size is None else "%s-%d" % (stem, size)


def write_svgs(work):
    for file_name, images in pictures():
        for size, text in images:
            with open(os.path.join(work, work_name(file_name, size) + ".svg"), "w") as out:
                out.write(text)


# ---------------------------------------------------------------------------------------------
# PNG in and out (8-bit RGB or RGBA, as rsvg-convert writes them)

def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is not a PNG file" % path)
    pos = 8
    idat = b""
    width = height = 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", chunk)
            if depth != 8 or colour_type not in (2, 6) or interlace != 0:
                raise ValueError("%s: expected 8-bit RGB or RGBA, not interlaced" % path)
        elif kind == b"IDAT":
            idat += chunk
    raw = zlib.decompress(idat)
    step = 4 if colour_type == 6 else 3
    stride = width * step
    rows = []
    previous = bytearray(stride)
    pos = 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        previous = line
        if step == 3:
            line = b"".join(bytes(line[i:i + 3]) + b"\xff" for i in range(0, stride, 3))
        rows.append(bytes(line))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\x00" + row for row in rows)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as out:
        out.write(data)


# ---------------------------------------------------------------------------------------------
# Packing

def icon_dib(width, height, rows):
    """A classic icon image: BITMAPINFOHEADER (height counting colour and mask rows), BGRA rows
    bottom-up, then the AND mask, set where a pixel is fully transparent."""
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    mask = bytearray()
    mask_stride = ((width + 31) // 32) * 4
    for row in reversed(rows):
        line_mask = bytearray(mask_stride)
        for x in range(width):
            r, g, b, a = row[4 * x:4 * x + 4]
            colour += bytes((b, g, r, a))
            if a == 0:
                line_mask[x // 8] |= 0x80 >> (x % 8)
        mask += line_mask
    image = header + bytes(colour) + bytes(mask)
    # biSizeImage counts the colour rows and the mask, as Windows writes it.
    return image[:20] + struct.pack("<I", len(colour) + len(mask)) + image[24:]


def write_ico(path, images):
    """images: [(width, height, image bytes)], each a classic icon image or a PNG stream."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    blobs = b""
    for width, height, blob in images:
        # 0 stands for 256 pixels or more; a larger image's own PNG header gives its size.
        entries += struct.pack("<BBBBHHII", 0 if width >= 256 else width, 0 if height >= 256 else height, 0, 0, 1,
                               32, len(blob), offset)
        offset += len(blob)
        blobs += blob
    with open(path, "wb") as out:
        out.write(directory + entries + blobs)


def write_bmp(path, width, height, rows, bits):
    """A plain BITMAPINFOHEADER bitmap, BI_RGB, bottom-up. 32-bit pixels carry alpha 255, so that
    the banner is opaque to whoever reads its alpha; 24-bit pixels have none."""
    stride = ((width * bits + 31) // 32) * 4
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for x in range(width):
            r, g, b, a = row[4 * x:4 * x + 4]
            if a != 255:
                raise ValueError("%s: the picture must be opaque" % path)
            line += bytes((b, g, r, 255)) if bits == 32 else bytes((b, g, r))
        line += bytes(stride - len(line))
        pixels += line
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 3780, 3780, 0, 0)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, "wb") as out:
        out.write(file_header + info + pixels)


def pack(work, res):
    for file_name, images in pictures():
        _, expected_sizes, bits = EXPECTED[file_name]
        if file_name.endswith(".bmp"):
            width, height, rows = read_png(os.path.join(work, work_name(file_name, None) + ".png"))
            if (width, height) != tuple(expected_sizes):
                raise ValueError("%s rendered at %dx%d" % (file_name, width, height))
            write_bmp(os.path.join(res, file_name), width, height, rows, bits)
            continue
        packed = []
        for size, _ in images:
            png_path = os.path.join(work, work_name(file_name, size) + ".png")
            width, height, rows = read_png(png_path)
            if (width, height) != (size, size):
                raise ValueError("%s rendered at %dx%d, not %d" % (png_path, width, height, size))
            if size >= 256:
                # The 256-pixel image goes in as PNG, as Windows Vista and later store it; in the
                # classic form it alone would take 260 KB.
                with open(png_path, "rb") as f:
                    packed.append((width, height, f.read()))
            else:
                packed.append((width, height, icon_dib(width, height, rows)))
        write_ico(os.path.join(res, file_name), packed)


# ---------------------------------------------------------------------------------------------
# Checking

def check_ico(path, sizes, bits):
    with open(path, "rb") as f:
        data = f.read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        return "not an icon file"
    if count != len(sizes):
        return "%d images, expected %d" % (count, len(sizes))
    for index, size in enumerate(sizes):
        entry = struct.unpack_from("<BBBBHHII", data, 6 + 16 * index)
        w, h, colours, _, planes, bit_count, length, offset = entry
        where = "image %d" % (index + 1)
        if (w or 256, h or 256) != (min(size, 256),) * 2 or colours != 0 or planes != 1 or bit_count != bits:
            return "%s: directory says %dx%d, %d colours, %d planes, %d bpp" % (
                where, w or 256, h or 256, colours, planes, bit_count)
        blob = data[offset:offset + length]
        if offset + length > len(data) or len(blob) < 40:
            return "%s lies outside the file" % where
        if blob[:8] == b"\x89PNG\r\n\x1a\n":
            pw, ph, depth, colour_type = struct.unpack_from(">IIBB", blob, 16)
            if (pw, ph, depth, colour_type) != (size, size, 8, 6):
                return "%s: PNG %dx%d depth %d colour type %d" % (where, pw, ph, depth, colour_type)
            continue
        hsize, bw, bh, bplanes, bbits, compression = struct.unpack_from("<IiiHHI", blob, 0)
        if (hsize, bw, bh, bplanes, bbits, compression) != (40, size, 2 * size, 1, bits, 0):
            return "%s: DIB header %d, %dx%d, %d planes, %d bpp, compression %d" % (
                where, hsize, bw, bh, bplanes, bbits, compression)
        needed = 40 + size * size * 4 + ((size + 31) // 32) * 4 * size
        if len(blob) != needed:
            return "%s: %d bytes, expected %d" % (where, len(blob), needed)
        alpha = blob[40 + 3:40 + size * size * 4:4]
        if not any(alpha) or all(a == 255 for a in alpha):
            return "%s: the alpha channel carries no transparency" % where
    return None


def check_bmp(path, dims, bits):
    with open(path, "rb") as f:
        data = f.read()
    magic, file_size, _, _, bits_offset = struct.unpack_from("<2sIHHI", data, 0)
    if magic != b"BM" or file_size != len(data):
        return "not a bitmap file, or its size field is wrong"
    hsize, w, h, planes, bit_count, compression = struct.unpack_from("<IiiHHI", data, 14)
    if (hsize, w, h, planes, bit_count, compression) != (40, dims[0], dims[1], 1, bits, 0):
        return "header %d, %dx%d (height > 0 is bottom-up), %d planes, %d bpp, compression %d" % (
            hsize, w, h, planes, bit_count, compression)
    stride = ((w * bits + 31) // 32) * 4
    if bits_offset != 54 or len(data) - bits_offset != stride * h:
        return "pixel rows at %d, %d bytes of them, expected 54 and %d" % (
            bits_offset, len(data) - bits_offset, stride * h)
    if bits == 32 and any(a != 255 for a in data[bits_offset + 3::4]):
        return "alpha bytes are not all opaque"
    return None


def check(res):
    failures = 0
    for file_name, (_, sizes, bits) in EXPECTED.items():
        path = os.path.join(res, file_name)
        if not os.path.exists(path):
            problem = "missing"
        elif file_name.endswith(".ico"):
            problem = check_ico(path, sizes, bits)
        else:
            problem = check_bmp(path, sizes, bits)
        if problem:
            failures += 1
            print("FAIL %-22s %s" % (file_name, problem))
        else:
            shape = " ".join(str(s) for s in sizes) if file_name.endswith(".ico") else "%dx%d" % tuple(sizes)
            print("ok   %-22s %s, %d bpp, %d bytes" % (file_name, shape, bits, os.path.getsize(path)))
    return failures


# ---------------------------------------------------------------------------------------------
# Contact sheet

def scaled_png(work, name, width, height, rows, factor):
    out_rows = []
    for row in rows:
        wide = b"".join(row[4 * x:4 * x + 4] * factor for x in range(width))
        out_rows += [wide] * factor
    path = os.path.join(work, "%s-x%d.png" % (name, factor))
    write_png(path, width * factor, height * factor, out_rows)
    return path


def data_uri(path):
    with open(path, "rb") as f:
        return "data:image/png;base64," + base64.b64encode(f.read()).decode("ascii")


def extract_ico_images(path, work):
    """The images of a packed .ico, written back out as PNG: the sheet shows what was packed."""
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<H", data, 4)[0]
    out = []
    for index in range(count):
        _, _, _, _, _, _, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * index)
        blob = data[offset:offset + length]
        name = "%s-%d" % (os.path.basename(path), index)
        png = os.path.join(work, name + ".png")
        if blob[:8] == b"\x89PNG\r\n\x1a\n":
            with open(png, "wb") as f:
                f.write(blob)
        else:
            w, h2 = struct.unpack_from("<ii", blob, 4)
            h = h2 // 2
            rows = []
            for y in range(h):
                src = blob[40 + (h - 1 - y) * w * 4:40 + (h - y) * w * 4]
                rows.append(b"".join(bytes((src[i + 2], src[i + 1], src[i], src[i + 3]))
                                     for i in range(0, len(src), 4)))
            write_png(png, w, h, rows)
        out.append((name, png))
    return out


def read_bmp_rows(path):
    with open(path, "rb") as f:
        data = f.read()
    w, h, _, bits = struct.unpack_from("<iiHH", data, 18)
    offset = struct.unpack_from("<I", data, 10)[0]
    step = bits // 8
    stride = ((w * bits + 31) // 32) * 4
    rows = []
    for y in range(h):
        src = data[offset + (h - 1 - y) * stride:offset + (h - 1 - y) * stride + w * step]
        rows.append(b"".join(bytes((src[i + 2], src[i + 1], src[i], 255)) for i in range(0, w * step, step)))
    return w, h, rows


def sheet(work, res, out_path):
    """Every picture at 1:1 on the dialogs' light grey and on white, then at 4x, then the banner
    and the icons in their places on a sketch of the main dialog."""
    items = []  # (title, png path, width, height, opaque)
    for file_name in EXPECTED:
        if file_name.endswith(".ico"):
            for name, png in extract_ico_images(os.path.join(res, file_name), work):
                w, h, _ = read_png(png)
                items.append(("%s %d" % (file_name[:-4], w), png, w, h, False))
        else:
            w, h, rows = read_bmp_rows(os.path.join(res, file_name))
            png = os.path.join(work, file_name + ".png")
            write_png(png, w, h, rows)
            items.append((file_name[:-4], png, w, h, True))

    width = 2200
    parts = []
    label = '<text x="%d" y="%d" font-family="%s" font-size="12" fill="#333333">%s</text>'

    def place(x, y, path, w, h, background, title, banner_factor=0):
        pad = 8
        parts.append('<rect x="%d" y="%d" width="%d" height="%d" fill="%s" stroke="#C8C8C8"/>'
                     % (x, y, w + 2 * pad, h + 2 * pad, background))
        parts.append('<image x="%d" y="%d" width="%d" height="%d" href="%s"/>'
                     % (x + pad, y + pad, w, h, data_uri(path)))
        if banner_factor:
            parts.extend(banner_samples(x + pad, y + pad, banner_factor))
        parts.append(label % (x, y + h + 2 * pad + 14, FONT, title))
        return max(w + 2 * pad, 112), h + 2 * pad + 20

    def flow(blocks, y):
        """blocks: [(path, w, h, background, title, banner_factor)]; wraps at the sheet's width."""
        x, row_h = 20, 0
        for path, w, h, background, title, banner_factor in blocks:
            if x + w + 16 > width and x > 20:
                x, y, row_h = 20, y + row_h + 12, 0
            bw, bh = place(x, y, path, w, h, background, title, banner_factor)
            x += bw + 12
            row_h = max(row_h, bh)
        return y + row_h + 24

    y = 20
    parts.append(label % (20, y, FONT, "1:1"))
    y += 10
    for background in ("#F0F0F0", "#FFFFFF"):
        y = flow([(png, w, h, background, title, 1 if title == "banner" else 0)
                  for title, png, w, h, opaque in items if not opaque or background == "#F0F0F0"], y)
    parts.append(label % (20, y, FONT, "4x"))
    y += 10
    blocks = []
    for title, png, w, h, opaque in items:
        _, _, rows = read_png(png)
        big = scaled_png(work, os.path.basename(png)[:-4], w, h, rows, 4)
        for background in ("#F0F0F0",) if opaque else ("#F0F0F0", "#FFFFFF"):
            blocks.append((big, 4 * w, 4 * h, background, title, 4 if title == "banner" else 0))
    y = flow(blocks, y)
    parts.append(label % (20, y, FONT, "in place (main dialog, 1:1)"))
    y += 10
    parts.append(dialog_sketch(20, y, work))
    y += 360
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d"><rect width="100%%" '
           'height="100%%" fill="#FAFAFA"/>%s</svg>' % (width, y + 20, "".join(parts)))
    with open(out_path, "w") as out:
        out.write(svg)


def dialog_sketch(x, y, work):
    """The main dialog's client area as the program lays it out at 96 DPI, in both states."""
    def picture(px, py, size, name):
        return '<image x="%d" y="%d" width="%d" height="%d" href="%s"/>' % (
            px, py, size, size, data_uri(os.path.join(work, name)))

    def button(bx, by, bw, bh):
        return '<rect x="%s" y="%s" width="%d" height="%d" rx="2" fill="#E9E9E9" stroke="#ADADAD"/>' % (
            num(bx + 0.5), num(by + 0.5), bw - 1, bh - 1)

    out = []
    for state in ("unblocked", "blocked"):
        g = ['<g transform="translate(%d,%d)">' % (x, y)]
        g.append('<rect width="515" height="346" fill="#F0F0F0" stroke="#888888"/>')
        g.append('<image x="0" y="0" width="514" height="103" href="%s"/>'
                 % data_uri(os.path.join(work, "banner.bmp.png")))
        g.extend(banner_samples(0, 0, 1))
        g.append('<rect x="9.5" y="113.5" width="495" height="181" fill="none" stroke="#C8C8C8"/>')
        g.append('<text x="78" y="152" font-family="%s" font-weight="bold" font-size="18" fill="#202020">'
                 'Current Corvane Status</text>' % FONT)
        blocked = state == "blocked"
        g.append('<text x="%d" y="198" font-family="%s" font-weight="bold" font-size="21" fill="%s">'
                 '%s</text>' % (128 if blocked else 114, FONT, "#FF0000" if blocked else "#0066FF",
                    "BLOCKED" if blocked else "UNBLOCKED"))
        # Status button 1002 (342,135 144x137) with its 128-pixel picture centred.
        g.append(button(342, 135, 144, 137))
        status = "blocked.ico-0.png" if blocked else "unblocked.ico-0.png"
        g.append(picture(350, 140, 128, status))
        # Action button 1 (64,223 214x49): icon 8 pixels from the left edge, then the caption.
        g.append(button(64, 223, 214, 49))
        action = "unblock.ico-0.png" if blocked else "block.ico-0.png"
        g.append(picture(72, 232, 32, action))
        g.append('<text x="112" y="254" font-family="%s" font-weight="bold" font-size="17">%s</text>'
                 % (FONT, "Unblock Corvane" if blocked else "Block Corvane"))
        g.append('<rect x="9" y="291" width="495" height="1" fill="#A0A0A0"/>')
        g.append('<text x="11" y="323" font-family="%s" font-weight="bold" font-size="11" fill="#606060">'
                 'Get 100+ Free Security Tools from Quenfort</text>' % FONT)
        # Help button 1001 (468,304 35x31) with its 24-pixel picture centred.
        g.append(button(468, 304, 35, 31))
        g.append(picture(474, 308, 24, "help.ico-0.png"))
        g.append('</g>')
        out.append("".join(g))
        x += 540
    return "".join(out)


def banner_samples(x, y, factor):
    """The program's links, where it draws them over the banner's lower edge."""
    out = []
    for text, left, colour in (("New Version 3.1 is Available, Download Now", 9, "#FFFFFF"),
                               ("About", 471, "#F0FFDC")):
        out.append('<text x="%s" y="%s" font-family="Liberation Sans, DejaVu Sans" font-weight="bold" '
                   'font-size="%s" fill="%s">%s</text>' % (num(x + left * factor), num(y + 97 * factor),
                                                            num(12 * factor), colour, text))
    return out


def main(argv):
    if len(argv) == 3 and argv[1] == "svg":
        write_svgs(argv[2])
    elif len(argv) == 4 and argv[1] == "pack":
        pack(argv[2], argv[3])
    elif len(argv) == 3 and argv[1] == "check":
        return 1 if check(argv[2]) else 0
    elif len(argv) == 3 and argv[1] == "rc":
        write_rc(argv[2])
    elif len(argv) == 5 and argv[1] == "sheet":
        sheet(argv[2], argv[3], argv[4])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
