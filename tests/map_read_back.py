#!/usr/bin/env python3
"""Reads back what tile_batch --map drew, as a person's tools would.

  map_read_back.py tiles <map.svg>
      Parses the SVG with an XML parser (so it must be well-formed) and
      prints one line per tile element, "<index> <state>" with " marked"
      for a tile marked as lying in a bucket the sweep never visits, then
      one line per legend entry, "legend <state>: <count>". Fails when an
      element's id, title and group disagree, or an id stands twice.

  map_read_back.py pixels <map.png> <x> <y> [<x> <y>...]
      Prints the colour at each pixel of the PNG a renderer made, as
      "rrggbb", one a line. Only the standard library reads the PNG.
"""

import re
import struct
import sys
import xml.etree.ElementTree as ElementTree
import zlib

SVG = "{http://www.w3.org/2000/svg}"
MARK = ", in a bucket the sweep never visits"


def tiles(path):
    root = ElementTree.parse(path).getroot()
    seen = set()
    for group in root.iter(SVG + "g"):
        state_class = group.get("class")
        if state_class is None:
            continue
        for use in group.findall(SVG + "use"):
            index = use.get("id", "")
            if not index.startswith("t") or index in seen:
                sys.exit("bad or repeated id: %r" % index)
            seen.add(index)
            title = use.find(SVG + "title").text
            marked = title.endswith(MARK) or use.get("stroke") is not None
            words = title.removesuffix(MARK).split(" ", 1)
            if words[0] != index[1:] or words[1].replace(" ", "-") != state_class:
                sys.exit("element %s: title %r in group %r" % (index, title, state_class))
            print(words[0], words[1] + (" marked" if marked else ""))
    legend = root.find(".//%sg[@id='legend']" % SVG)
    for entry in legend.findall(SVG + "g"):
        text = entry.find(SVG + "text").text
        if re.fullmatch(r"[a-z ]+: [0-9]+", text):
            print("legend", text)


def png_rows(path):
    with open(path, "rb") as png:
        data = png.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace != 0:
        sys.exit("unsupported PNG: depth %d, colour type %d" % (depth, colour))
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                pa, pb, pc = abs(guess - left), abs(guess - up), abs(guess - corner)
                near = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + near) & 0xFF
        rows.append(line)
        previous = line
    return rows, channels


def pixels(path, points):
    rows, channels = png_rows(path)
    for x, y in zip(points[::2], points[1::2]):
        at = int(x) * channels
        print("%02x%02x%02x" % tuple(rows[int(y)][at:at + 3]))


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "tiles":
        tiles(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == "pixels":
        pixels(sys.argv[2], sys.argv[3:])
    else:
        sys.exit(__doc__)
