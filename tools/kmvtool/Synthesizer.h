#pragma once
// Renders a sound recipe to samples. Deterministic: noise comes from a seeded
// generator and nothing depends on the time or the machine's state.
#include "tools/kmvtool/SoundRecipe.h"

#include <vector>

namespace kestrel::kmvtool {

// Interleaved samples in [-1, 1]: channels * recipe.frameCount(sampleRate).
std::vector<float> synthesize(const SoundRecipe& recipe, long sampleRate, int channels);

} // namespace kestrel::kmvtool
