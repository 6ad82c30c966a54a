#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/PixelFormat.h"
#include "graphics/RowWidening.h"

namespace kestrel::graphics {
namespace {

// Every 16-bit value, in rows of lengths that end inside and after a group
// of 16, 8 and 4 pixels and start at odd addresses, widened by every unit
// this machine has: each pixel exactly as expand565 / expand555 gives it,
// and nothing written past the row.
TEST(RowWidening, EveryUnitWidensEveryValueAsOnePixelAtATime) {
    std::vector<uint8_t> in(2 * 65536 + 1);
    for (uint32_t v = 0; v < 65536; ++v) {
        const auto p = static_cast<uint16_t>(v);
        std::memcpy(in.data() + 1 + 2 * v, &p, 2);
    }
    const int32_t lengths[] = {65536, 65535, 65529, 37, 16, 15, 8, 7, 3, 1, 0};
    for (const WideningUnit unit : {WideningUnit::Generic, WideningUnit::Sse2, WideningUnit::Avx2}) {
        if (!canWidenWith(unit)) continue;
        for (const bool from565 : {true, false}) {
            for (const int32_t count : lengths) {
                std::vector<uint8_t> out(4 * 65536 + 9, 0xA5);
                widenRowWith(unit, from565, in.data() + 1, out.data() + 1, count);
                for (int32_t i = 0; i < count; ++i) {
                    uint32_t got;
                    std::memcpy(&got, out.data() + 1 + 4 * i, 4);
                    const auto v = static_cast<uint32_t>(i);
                    ASSERT_EQ(got, from565 ? expand565(v) : expand555(v))
                        << "unit " << static_cast<int>(unit) << (from565 ? " 565" : " 555") << " pixel " << i;
                }
                EXPECT_EQ(out[static_cast<size_t>(1 + 4 * count)], 0xA5) << "written past the row of " << count;
                EXPECT_EQ(out[0], 0xA5);
            }
        }
    }
}

TEST(RowWidening, TheChosenUnitIsTheWidestTheMachineHas) {
    const WideningUnit chosen = wideningUnit();
    EXPECT_TRUE(canWidenWith(chosen));
#if defined(__x86_64__)
    EXPECT_TRUE(canWidenWith(WideningUnit::Sse2));
    EXPECT_EQ(chosen, canWidenWith(WideningUnit::Avx2) ? WideningUnit::Avx2 : WideningUnit::Sse2);
#endif
}

} // namespace
} // namespace kestrel::graphics
