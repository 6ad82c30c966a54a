// The WAV files of the shared media corpus, checked against its manifest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/sdl/SdlAudioConverter.h"
#include "sound/SoundDecoder.h"
#include "sound/WavParser.h"
#include "tests/sound/SoundTestSupport.h"

namespace kestrel::sound {
namespace {

using platform::WaveFormat;

struct ManifestRow {
    std::string path;
    std::string kind;
    std::string expect;
    std::string channels;
    std::string sampleRate;
    std::string frames;
};

// Keeps the WAV and Ogg rows, intact and damaged, of a tab-separated manifest. A manifest that
// cannot be opened gives no rows, which the test below turns into a failure by asserting that the
// list is not empty.
std::vector<ManifestRow> soundRows(const std::filesystem::path& manifest) {
    std::vector<ManifestRow> rows;
    std::ifstream in(manifest);
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        std::vector<std::string> columns;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');)
            columns.push_back(field);
        // Column 13 is read below, so a row needs at least 14. getline yields no field after a
        // final tab, so a 14-column line whose last column is empty counts as 13 and is dropped.
        if (columns.size() < 14) continue;
        const std::string& kind = columns[1];
        if (kind != "wav" && kind != "bad-wav" && kind != "ogg" && kind != "bad-ogg") continue;
        rows.push_back({columns[0], kind, columns[2], columns[10], columns[11], columns[13]});
    }
    return rows;
}

// A file that cannot be opened gives an empty vector, which the caller asserts against. The
// streambuf iterators copy raw bytes, where formatted extraction would skip those that look like
// whitespace.
std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(MediaCorpusTest, SoundFilesDecodeAsTheManifestSays) {
    const std::filesystem::path root = KESTREL_TESTDATA_DIR;
    if (!std::filesystem::exists(root / "MANIFEST.tsv")) GTEST_SKIP() << "no media corpus at " << root;
    const std::vector<ManifestRow> rows = soundRows(root / "MANIFEST.tsv");
    ASSERT_FALSE(rows.empty());
    const WaveFormat out = WaveFormat::pcm8(2, 22050);

    for (const ManifestRow& row : rows) {
        // The trace names the row in each failure. A failed ASSERT leaves the whole test, so the
        // rows after it go unchecked, while a failed EXPECT lets the loop go on.
        SCOPED_TRACE(row.path + " (" + row.expect + ")");
        const std::vector<uint8_t> bytes = readFile(root / row.path);
        ASSERT_FALSE(bytes.empty());
        SoundHandle sound = parseSound(bytes, out);
        if (row.expect != "decode") {
            // Refused, or whatever part is present, playable.
            if (sound) {
                EXPECT_TRUE(sound->format().sameSamples(out));
            }
            continue;
        }
        ASSERT_TRUE(sound);
        EXPECT_TRUE(sound->format().sameSamples(out));
        // What follows looks into WAV chunks, so an Ogg row is done here.
        if (row.kind != "wav") continue;

        const WavChunks chunks = findWavChunks(bytes);
        ASSERT_TRUE(chunks.format && chunks.samples);
        const std::optional<WaveFormat> format = readWaveFormat(*chunks.format);
        ASSERT_TRUE(format);
        // The manifest's numbers are kept as text, so these compare plain decimal strings.
        EXPECT_EQ(std::to_string(format->channels), row.channels);
        EXPECT_EQ(std::to_string(format->samplesPerSec), row.sampleRate);

        // At its own rate and channel count the converter keeps every frame.
        const uint64_t frames = std::stoull(row.frames);
        platform::SdlAudioConverter converter;
        ASSERT_TRUE(converter.open(*format, *chunks.format, WaveFormat::pcm8(format->channels, format->samplesPerSec)));
        std::vector<uint8_t> same;
        ASSERT_TRUE(converter.convert(*chunks.samples, same));
        // 8-bit samples take one byte each, so 2000 bytes of stereo are 1000 frames.
        EXPECT_EQ(same.size() / format->channels, frames);

        // At the device format: the resampled length, never shorter.
        const double resampled = static_cast<double>(frames) * 22050 / format->samplesPerSec;
        // Rounding down allows for a fraction of a frame: 1001 frames at 44100 Hz make 500.5 at
        // 22050 Hz, so 500 pass and 499 fail.
        EXPECT_GE(static_cast<double>(testing::frameCount(*sound)), std::floor(resampled));
    }
}

} // namespace
} // namespace kestrel::sound
