#pragma once
// The generated member table (GameMediaTable.h) that the game's movie
// definition compiles: every member's cast-list fields and media extents, and
// the container's total size.
#include "tools/kmvtool/CastList.h"
#include "tools/kmvtool/ContainerWriter.h"

#include <string>

namespace kestrel::kmvtool {

std::string writeMediaTable(const CastList& cast, const WrittenContainer& container);

} // namespace kestrel::kmvtool
