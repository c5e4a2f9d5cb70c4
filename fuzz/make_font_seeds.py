#!/usr/bin/env python3
# Writes the seeds of the font target (fuzz/corpus/font/): a small TrueType font made here from boxes
# (a missing-glyph box, "H", "A", "V" and a space, with a kerning pair and a little hinting program), so
# that the corpus holds a whole valid font well under the fuzzer's input limit, plus the same font cut
# short and with a table pointing past its end. Run it again only to change the seeds.
import struct
import sys
from pathlib import Path

UNITS = 1000


def box_glyph(boxes):
    """A simple glyph of rectangles (x0, y0, x1, y1), each one closed contour."""
    points = []
    ends = []
    for x0, y0, x1, y1 in boxes:
        points += [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]
        ends.append(len(points) - 1)
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    data = struct.pack(">hhhhh", len(ends), min(xs), min(ys), max(xs), max(ys))
    data += b"".join(struct.pack(">H", e) for e in ends)
    instructions = bytes([0xB0, 0x00, 0x21])  # PUSHB[0] 0, POP: a glyph program for the hinter
    data += struct.pack(">H", len(instructions)) + instructions
    data += bytes([0x01] * len(points))  # every point on the curve, coordinates as 16-bit deltas
    last = 0
    for x in xs:
        data += struct.pack(">h", x - last)
        last = x
    last = 0
    for y in ys:
        data += struct.pack(">h", y - last)
        last = y
    return data + b"\0" * (-len(data) % 4)


def font():
    glyphs = [
        box_glyph([(50, 0, 550, 700), (100, 50, 500, 650)]),        # .notdef
        b"",                                                          # space
        box_glyph([(60, 0, 160, 700), (440, 0, 540, 700), (160, 300, 440, 400)]),  # H
        box_glyph([(20, 0, 120, 700), (480, 0, 580, 700), (120, 600, 480, 700), (120, 300, 480, 400)]),  # A
        box_glyph([(20, 100, 120, 700), (480, 100, 580, 700), (120, 0, 480, 100)]),  # V
    ]
    advances = [600, 300, 600, 600, 600]
    cmap_chars = {32: 1, ord("H"): 2, ord("A"): 3, ord("V"): 4}

    glyf = b"".join(glyphs)
    offsets = [0]
    for g in glyphs:
        offsets.append(offsets[-1] + len(g))
    loca = b"".join(struct.pack(">I", o) for o in offsets)
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, UNITS, 0, 0,
                       0, 0, 600, 700, 0, 8, 2, 1, 0)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 0, 600, 0, 0, 580, 1, 0, 0, 0, 0, 0,
                       0, 0, len(glyphs))
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, len(glyphs), 12, 4, 0, 0, 2, 0, 16, 0, 0, 16, 64, 0, 0)
    # Each left side bearing is its glyph's xMin, as a TrueType font must have it.
    bearings = [struct.unpack(">h", g[2:4])[0] if g else 0 for g in glyphs]
    hmtx = b"".join(struct.pack(">Hh", a, b) for a, b in zip(advances, bearings))
    # cmap format 4, one segment per character plus the closing one.
    chars = sorted(cmap_chars)
    segments = [(c, c, cmap_chars[c] - c) for c in chars] + [(0xFFFF, 0xFFFF, 1)]
    count = len(segments)
    sub = struct.pack(">HHHHHHH", 4, 16 + 8 * count, 0, 2 * count, 0, 0, 0)
    sub += b"".join(struct.pack(">H", s[1]) for s in segments) + b"\0\0"
    sub += b"".join(struct.pack(">H", s[0]) for s in segments)
    sub += b"".join(struct.pack(">h", s[2]) for s in segments)
    sub += b"\0\0" * count
    cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub
    kern = struct.pack(">HH", 0, 1) + struct.pack(">HHH", 0, 14 + 6, 1) + struct.pack(">HHHH", 1, 6, 0, 0)
    kern += struct.pack(">HHh", 3, 4, -80)  # "AV" closer by 80 units
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)
    os2 = struct.pack(">HhHHHhhhhhhhhhh", 1, 550, 400, 5, 0, 650, 700, 0, 140, 650, 700, 0, 480, 50, 250)
    os2 += b"\0" * 10 + b"\0" * 16 + b"NONE" + struct.pack(">HHHhhhHH", 0x40, 32, 86, 800, -200, 0, 800, 200)
    os2 += struct.pack(">II", 1, 0)
    prep = bytes([0xB0, 0x00, 0x21])  # PUSHB[0] 0, POP: a program for the hinter to run
    tables = {b"OS/2": os2, b"cmap": cmap, b"glyf": glyf, b"head": head, b"hhea": hhea, b"hmtx": hmtx,
              b"kern": kern, b"loca": loca, b"maxp": maxp, b"post": post, b"prep": prep}
    tags = sorted(tables)
    offset = 12 + 16 * len(tags)
    directory = struct.pack(">IHHHH", 0x00010000, len(tags), 128, 3, len(tags) * 16 - 128)
    body = b""
    for tag in tags:
        data = tables[tag]
        checksum = sum(struct.unpack(">%dI" % ((len(data) + 3) // 4), data + b"\0" * (-len(data) % 4))) & 0xFFFFFFFF
        directory += struct.pack(">4sIII", tag, checksum, offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return directory + body


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent / "corpus" / "font")
    out.mkdir(parents=True, exist_ok=True)
    whole = font()
    (out / "boxes.ttf").write_bytes(whole)
    (out / "boxes-cut.ttf").write_bytes(whole[: len(whole) // 2])
    # The last table's length made larger than the file: its bytes end past the file's end.
    tables = struct.unpack(">H", whole[4:6])[0]
    record = 12 + 16 * (tables - 1)
    stretched = bytearray(whole)
    stretched[record + 12 : record + 16] = struct.pack(">I", 0x7FFFFFF0)
    (out / "boxes-long-table.ttf").write_bytes(bytes(stretched))


if __name__ == "__main__":
    main()
