#!/usr/bin/env python3
"""Writes a C++ source that carries a file as the game's embedded media: the
builds whose assembler has no .incbin (WebAssembly) take this in place of
EmbeddedMedia.S.  Usage: embed_bytes.py CONTAINER OUTPUT.cpp"""
import sys

data = open(sys.argv[1], 'rb').read()
lines = []
for start in range(0, len(data), 64):
    chunk = data[start:start + 64]
    lines.append('    "' + ''.join('\\%03o' % b for b in chunk) + '"')
with open(sys.argv[2], 'w') as out:
    out.write('// Made by media/embed_bytes.py from the media container; not edited by hand.\n')
    out.write('#include "media/EmbeddedMedia.h"\n\nnamespace {\n\n')
    out.write('alignas(16) const char kContainer[] =\n' + '\n'.join(lines or ['    ""']) + ';\n\n')
    out.write('} // namespace\n\nnamespace kestrel::media {\n\n')
    out.write('std::span<const std::uint8_t> embeddedMedia() {\n')
    out.write('    return {reinterpret_cast<const std::uint8_t*>(kContainer), sizeof kContainer - 1};\n')
    out.write('}\n\n} // namespace kestrel::media\n')
