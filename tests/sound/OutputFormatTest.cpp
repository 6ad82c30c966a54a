/*
 * Runs a format chooser over a table of offered format bits, a wished rate and a stereo wish, and
 * compares each field of the answer. The rows fix the order of retreat: a stereo wish may end in
 * mono or at a lower rate, while a mono wish gets no stereo and no row climbs to a higher rate.
 * Rates outside the known families get no format.
 */
#include "sound/OutputFormat.h"

#include <gtest/gtest.h>

namespace kestrel::sound {
namespace {

using namespace platform;

struct FormatCase {
    const char* name;
    uint32_t formats;
    uint32_t requestedRate;
    bool stereo;
    uint16_t channels; // 0: no format fits
    uint32_t rate;
};

// With 22 kHz stereo and 11 kHz mono on offer, a wish for 44100 stereo drops to 22050 stereo,
// while one for 11025 stereo keeps its rate and gives up stereo.
const FormatCase kFormatCases[] = {
    {"22 kHz stereo and 11 kHz mono, asked for 22050 stereo", kFormat2S08 | kFormat1M08, 22050, true, 2, 22050},
    {"22 kHz stereo and 11 kHz mono, asked for 44100 stereo", kFormat2S08 | kFormat1M08, 44100, true, 2, 22050},
    {"22 kHz stereo and 11 kHz mono, asked for 11025 stereo", kFormat2S08 | kFormat1M08, 11025, true, 1, 11025},
    {"no stereo, asked for 22050 stereo", kFormat1M08 | kFormat2M08 | kFormat4M08, 22050, true, 1, 22050},
    {"no stereo, asked for 44100 stereo", kFormat1M08 | kFormat2M08 | kFormat4M08, 44100, true, 1, 44100},
    {"everything, asked for 44100 stereo", kAllFormats8Bit, 44100, true, 2, 44100},
    {"everything, asked for 22050 stereo", kAllFormats8Bit, 22050, true, 2, 22050},
    {"everything, asked for 11025 stereo", kAllFormats8Bit, 11025, true, 2, 11025},
    {"everything, asked for 22050 mono", kAllFormats8Bit, 22050, false, 1, 22050},
    {"the family is rate / 1000: 22999 is 22", kAllFormats8Bit, 22999, true, 2, 22050},
    {"44 kHz stereo only, asked for 22050", kFormat4S08, 22050, true, 0, 0},
    {"11 kHz stereo only, asked for 44100 stereo", kFormat1S08, 44100, true, 2, 11025},
    {"stereo only, asked for mono", kFormat1S08 | kFormat2S08 | kFormat4S08, 22050, false, 0, 0},
    {"48000 is no family", kAllFormats8Bit, 48000, true, 0, 0},
    {"21999 is no family", kAllFormats8Bit, 21999, true, 0, 0},
    {"8000 is no family", kAllFormats8Bit, 8000, false, 0, 0},
    {"no formats at all", 0, 22050, true, 0, 0},
    {"bits of other formats do not count", 0x4 | 0x8 | 0x40 | 0x80, 22050, true, 0, 0},
};

TEST(OutputFormatTest, ChoosesTheBestOfferedFormatOfTheRequestedFamily) {
    for (const FormatCase& c : kFormatCases) {
        SCOPED_TRACE(c.name);
        const std::optional<WaveFormat> format = chooseOutputFormat(c.formats, c.requestedRate, c.stereo);
        if (c.channels == 0) {
            EXPECT_FALSE(format.has_value());
            continue;
        }
        // An assertion rather than an expectation, because the lines below dereference the
        // optional.
        ASSERT_TRUE(format.has_value());
        EXPECT_EQ(format->formatTag, kWaveFormatPcm);
        EXPECT_EQ(format->channels, c.channels);
        EXPECT_EQ(format->samplesPerSec, c.rate);
        // At 8 bits a sample is one byte, so 22050 stereo gives 44100 bytes per second and a block
        // of 2.
        EXPECT_EQ(format->avgBytesPerSec, c.rate * c.channels);
        EXPECT_EQ(format->blockAlign, c.channels);
        EXPECT_EQ(format->bitsPerSample, 8);
        EXPECT_EQ(format->extraSize, 0);
    }
}

} // namespace
} // namespace kestrel::sound
