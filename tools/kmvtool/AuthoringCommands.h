#pragma once
// The commands that draw, render and encode: build, sheet and icon. They use
// librsvg, cairo, FreeType and libvorbisenc, which only the Linux build links.
#include "tools/kmvtool/CommandSupport.h"

namespace kestrel::kmvtool {

// build [--media DIR] [--out FILE] [--header FILE] [--quiet]: the container and its member table.
int runBuild(const Options& options, std::ostream& out, std::ostream& err, const std::string& mediaDir);
// sheet FILE OUT.png [--cast LIST] [--scale N]: every picture on one labelled sheet.
int runSheet(const Options& options, std::ostream& out, std::ostream& err, const std::string& mediaDir);
// icon SVG OUT.png --size N: one picture drawn N x N.
int runIcon(const Options& options, std::ostream& out, std::ostream& err, const std::string& mediaDir);

} // namespace kestrel::kmvtool
