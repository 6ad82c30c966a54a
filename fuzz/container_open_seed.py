#!/usr/bin/env python3
"""Writes the seed container for fuzz/container_open: one block for every
member of the target's fixed cast, in its order, with the extents the target
expects (printed, to paste into container_open.cpp when this changes).
    fuzz/container_open_seed.py OUT.kmv"""
import struct
import sys
import zlib

MASK, TOP, BOTTOM, MODULUS = 0x5EC7A41D, 0x4B, 0x76, 13  # cast/MediaFormat.h


def trailer(checksum):
    middle = (checksum % (0xFFFF // MODULUS + 1)) * MODULUS
    return ((TOP << 24) | (middle << 8) | BOTTOM) ^ MASK


def bmp(width, height, bits, rows, palette=(), masks=()):
    compression = 3 if masks else 0
    table = b"".join(struct.pack("<I", c) for c in palette)
    extra = b"".join(struct.pack("<I", m) for m in masks)
    offset = 14 + 40 + len(extra) + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(rows), 2835, 2835,
                       len(palette), 0)
    return header + info + extra + table + rows


def stride(width, bits):
    return (width * bits + 31) // 32 * 4


def png(width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + bytes(v for x in range(width) for v in (x * 40, y * 40, 200)) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def wav(frames):
    data = bytes(128 + (40 if (i // 8) % 2 else -40) for i in range(frames))
    fmt = struct.pack("<HHIIHH", 1, 1, 11025, 11025, 1, 8)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE" + b"fmt " +
            struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data)


def blocks():
    pal8 = bmp(4, 4, 8, bytes([0, 1, 0, 0] * 4), palette=(0x000000, 0xFFFFFF))
    rows565 = b"".join(struct.pack("<H", (x << 11) | (y << 5)) for y in range(8) for x in range(8))
    bmp565 = bmp(8, 8, 16, rows565, masks=(0xF800, 0x07E0, 0x001F))
    bmp32 = bmp(4, 4, 32, bytes([0x10, 0x20, 0x30, 0]) * 16)
    alpha8 = bmp(4, 4, 8, bytes(range(0, 256, 16)), palette=tuple(i * 0x10101 for i in range(256)))
    picture = png(6, 6)
    mask1 = bmp(6, 6, 1, bytes([0xE0, 0, 0, 0]) * 6, palette=(0x000000, 0xFFFFFF))
    grey = bmp(5, 3, 8, bytes([0, 0, 128, 255, 255, 0, 0, 0]) * 3, palette=tuple(i * 0x10101 for i in range(256)))
    # (name, bytes, compressed)
    return [("pal8", pal8, False), ("bmp565", bmp565, True), ("bmp32", bmp32, True), ("alpha8", alpha8, False),
            ("png", picture, False), ("mask1", mask1, True), ("grey", grey, True), ("wav", wav(100), False)]


def main():
    out = bytearray(b"KMV!")
    body = bytearray()
    for name, data, compressed in blocks():
        packed = zlib.compress(data, 9) if compressed else data
        print(f"    // {name}: offset {4 + len(body)}, packed {len(packed)}, unpacked {len(data)}")
        body += packed
    out += body + struct.pack("<I", trailer(zlib.adler32(bytes(body))))
    with open(sys.argv[1], "wb") as f:
        f.write(out)
    print(f"    // {len(out)} bytes")


if __name__ == "__main__":
    main()
