#!/usr/bin/env python3
"""Packs PNG pictures into one Windows icon file (.ico), each picture an image
of the icon at its own size, stored as PNG (read by Windows since Vista).
Usage: make_icon.py OUTPUT.ico PICTURE.png..."""
import struct
import sys


def png_size(data):
    if data[:8] != b'\x89PNG\r\n\x1a\n' or data[12:16] != b'IHDR':
        raise SystemExit('not a PNG picture')
    return struct.unpack('>II', data[16:24])


pictures = [open(name, 'rb').read() for name in sys.argv[2:]]
header = struct.pack('<HHH', 0, 1, len(pictures))
offset = len(header) + 16 * len(pictures)
entries, images = b'', b''
for data in pictures:
    width, height = png_size(data)
    if width > 256 or height > 256:
        raise SystemExit('an icon picture is at most 256 x 256')
    # 256 is written as 0; planes 1, 32 bits a pixel.
    entries += struct.pack('<BBBBHHII', width % 256, height % 256, 0, 0, 1, 32, len(data), offset + len(images))
    images += data
with open(sys.argv[1], 'wb') as out:
    out.write(header + entries + images)
