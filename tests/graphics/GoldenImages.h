#pragma once
// Golden pictures: images compared with PNG files under tests/graphics/golden,
// exactly unless a tolerance is declared with its reason. A failure writes
// name.actual.png and name.diff.png into the build tree. Run with
// KESTREL_UPDATE_GOLDEN=1 to write the golden pictures anew (then look at them).
#include <cstdint>
#include <string>

#include "graphics/Image.h"

namespace kestrel::graphics::testing {

// Compares `actual` with the golden picture `name`.png, channel by channel
// within `tolerance` (alpha only when the image uses it).
void expectGolden(const Image& actual, const std::string& name, uint32_t tolerance = 0);

} // namespace kestrel::graphics::testing
