#pragma once
// The build: every member of the cast list drawn, rendered or synthesised from
// its source under the media folder, packed into a container, and described
// in the generated member table.
#include "tools/kmvtool/CastList.h"
#include "tools/kmvtool/ContainerWriter.h"
#include "tools/kmvtool/Raster.h"
#include "tools/kmvtool/Result.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace kestrel::kmvtool {

struct BuiltMedia {
    CastList cast;
    WrittenContainer container;
    std::string tableHeader; // the generated C++ header
};

// mediaDir holds cast.list and the sources it names. log (may be null) gets
// one line per member.
Result<BuiltMedia> buildMedia(const std::string& mediaDir, std::ostream* log);

// The blocks of one member: a picture, or a JPEG and its mask, or a sound.
Result<std::vector<BlockToPack>> buildMemberBlocks(const CastMember& member, const std::string& mediaDir);

// Flattens a rendered picture for a block without alpha. Keyed pictures get
// exact white where the drawing left them empty and their edges blended over
// the matte colour; no drawn pixel ends up exactly white. seeThrough (may be
// null) receives the empty pixels.
Raster flattenPicture(const Raster& rendered, const CastMember& member, std::vector<bool>* seeThrough);

} // namespace kestrel::kmvtool
