// kmvtool probe: pictures and sounds loaded with the player's readers, one
// line each, and refusals with a reason.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "GameMediaTable.h"
#include "graphics/PngFile.h"
#include "media/EmbeddedMedia.h"
#include "tools/kmvtool/Probe.h"

namespace kestrel::kmvtool {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Feeds small files to the probe and checks its exit code, its printed line and its error text.
// The free functions build WAV, JPEG and BMP files in memory, with sizes and rates the tests can
// predict, or take an Ogg sound from the embedded container. The fixture gives each test its own
// temporary folder, where write() stores such bytes and returns the path that probe() then runs on
// within the test process. The last test starts the built program through the shell instead, to
// check the real exit status.
void put(Bytes& out, uint32_t v, int bytes) {
    // The low byte goes first, as both WAV and BMP want it: 36 in 4 bytes becomes 24 00 00 00 in
    // hex.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// An 8-bit mono PCM WAV file of `frames` samples.
Bytes wav(uint32_t rate, uint32_t frames) {
    Bytes out = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own 8-byte start: 40 frames make an 84-byte file and a size of
    // 76. Keep frames even, because an odd data chunk would need a padding byte that is not
    // written here.
    put(out, 36 + frames, 4);
    for (char c : std::string("WAVEfmt "))
        out.push_back(static_cast<uint8_t>(c));
    // In order: chunk length 16, format 1 for PCM, one channel, sample rate, bytes per second,
    // bytes per frame, bits per sample. The rate appears twice because one frame is exactly one
    // byte.
    put(out, 16, 4), put(out, 1, 2), put(out, 1, 2), put(out, rate, 4), put(out, rate, 4), put(out, 1, 2),
        put(out, 8, 2);
    for (char c : std::string("data"))
        out.push_back(static_cast<uint8_t>(c));
    put(out, frames, 4);
    // Silence is 128 in 8-bit WAV, so the samples swing 28 to either side of it.
    for (uint32_t i = 0; i < frames; ++i)
        out.push_back(static_cast<uint8_t>(i % 2 == 0 ? 100 : 156));
    return out;
}

// An 8 x 8 grey JPEG.
Bytes jpeg() {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager has to be in place before jpeg_create_compress, which already reports
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the memory itself and leaves it to the
    // caller to free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 8;
    info.image_height = 8;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    // Picks its defaults from the input colour space, so that must be set before this call.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(8, 0x80);
    for (int y = 0; y < 8; ++y) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Buffer and size are final only after jpeg_finish_compress, and the bytes must be copied
    // before the free below.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// The first of the game's Ogg sounds that is stored as it is.
Bytes gameOgg() {
    const auto container = media::embeddedMedia();
    for (const media::MediaMember& m : media::kMediaMembers) {
        // Equal sizes mean the block is stored uncompressed, so its bytes can be used directly as
        // a sound file.
        if (m.kind != media::MediaKind::Sound || m.packedSize != static_cast<uint32_t>(m.unpackedSize)) continue;
        const Bytes block(container.begin() + m.offset, container.begin() + m.offset + m.packedSize);
        if (block.size() >= 4 && block[0] == 'O') return block;
    }
    // With no such sound the result is empty, which the test that uses it catches by asserting
    // that its bytes are not empty.
    return {};
}

// A 4 x 3 BMP of 8 bits with a 2-colour table.
Bytes bmp8() {
    Bytes out = {'B', 'M'};
    // 14 bytes of file header, 40 of info header, 8 for two colours and 12 of pixels make 74, with
    // the pixels starting at 62.
    put(out, 14 + 40 + 8 + 12, 4), put(out, 0, 4), put(out, 14 + 40 + 8, 4);
    put(out, 40, 4), put(out, 4, 4), put(out, 3, 4), put(out, 1, 2), put(out, 8, 2);
    put(out, 0, 4), put(out, 12, 4), put(out, 0, 4), put(out, 0, 4), put(out, 2, 4), put(out, 0, 4);
    put(out, 0x000000, 4), put(out, 0xFFFFFF, 4);
    // Three rows of four one-byte pixels, all with index 1. A width of 4 needs no row padding.
    out.resize(out.size() + 12, 1);
    return out;
}

class ProbeTest : public ::testing::Test {
  protected:
    ProbeTest() {
        // The random number keeps tests that run at the same time out of each other's folders.
        folder_ = std::filesystem::temp_directory_path() / ("kmvtool-probe-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_);
    }
    ~ProbeTest() override { std::filesystem::remove_all(folder_); }

    std::string write(const std::string& name, const Bytes& bytes) {
        const auto path = folder_ / name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    struct Run {
        int code;
        std::string out, err;
    };
    static Run probe(const std::string& path) {
        std::ostringstream out, err;
        const int code = runProbe({path}, out, err);
        return {code, out.str(), err.str()};
    }

    static Bytes readFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::filesystem::path folder_;
};

TEST_F(ProbeTest, PicturesAsABitmapMemberLoadsThem) {
    auto png = graphics::createImage(7, 5, 32, 0, 0);
    ASSERT_TRUE(graphics::writePng(*png, folder_ / "picture.png"));
    // The image was created with 32 bits, but the line is expected to report 24 for the PNG read
    // back.
    EXPECT_EQ(probe((folder_ / "picture.png").string()).out, "picture width=7 height=5 depth=24\n");
    EXPECT_EQ(probe(write("table.BMP", bmp8())).out, "picture width=4 height=3 depth=8\n");

    const Bytes full = bmp8();
    // The headers end at byte 54 and the colour table at 62, so 60 bytes keep the headers whole
    // and cut the table two bytes short.
    const Bytes cut(full.begin(), full.begin() + 60);
    const Run refused = probe(write("cut.bmp", cut));
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("colour table past the end"), std::string::npos) << refused.err;
    EXPECT_EQ(probe(write("text.png", {'n', 'o'})).code, 1);
    const Run unknown = probe(write("notes.txt", {'n', 'o'}));
    EXPECT_EQ(unknown.code, 1);
    EXPECT_NE(unknown.err.find("not a picture"), std::string::npos);
}

TEST_F(ProbeTest, TheKindOfAFileIsToldByItsFirstBytes) {
    auto png = graphics::createImage(7, 5, 32, 0, 0);
    ASSERT_TRUE(graphics::writePng(*png, folder_ / "made.png"));
    const Bytes pngBytes = readFile(folder_ / "made.png");
    const std::string jpegLine = "picture width=8 height=8 depth=24\n";
    const std::string pngLine = "picture width=7 height=5 depth=24\n";
    const std::string bmpLine = "picture width=4 height=3 depth=8\n";
    // The closing space matters: without it a count of 400 would also match frames=40.
    const std::string soundLine = "sound channels=1 rate=8000 bits=8 frames=40 ";
    struct Case {
        const char* name;
        Bytes bytes;
        std::string lineStart; // empty: refused
    };
    // Names and contents disagree on purpose, such as a PNG called picture.bmp and a WAV called
    // beep.png, so going by the extension would fail.
    const Case cases[] = {
        {"photo.jpeg", jpeg(), jpegLine},
        {"photo.JPG", jpeg(), jpegLine},
        {"photo.jfif", jpeg(), jpegLine},
        {"photo", jpeg(), jpegLine},
        {"table.dib", bmp8(), bmpLine},
        {"picture.bmp", pngBytes, pngLine},
        {"picture.PNG", pngBytes, pngLine},
        {"beep.wave", wav(8000, 40), soundLine},
        {"beep.png", wav(8000, 40), soundLine},
        {"music", gameOgg(), "sound channels="},
        {"notes.jpeg", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}, ""},
        {"short.gif", {'G', 'I'}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        const Run r = probe(write(c.name, c.bytes));
        if (c.lineStart.empty()) {
            EXPECT_EQ(r.code, 1);
            EXPECT_NE(r.err.find("not a picture"), std::string::npos) << r.err;
            continue;
        }
        EXPECT_EQ(r.code, 0) << r.err;
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(r.out.rfind(c.lineStart, 0), 0u) << r.out;
    }
}

TEST_F(ProbeTest, SoundsWithTheirSourceAndDeviceLengths) {
    const Run r = probe(write("beep.wav", wav(11025, 1000)));
    ASSERT_EQ(r.code, 0) << r.err;
    unsigned channels = 0, rate = 0, bits = 0, frames = 0, deviceFrames = 0, deviceRate = 0, deviceChannels = 0;
    // A result of 7 means that each field was present, in this order and with a number.
    ASSERT_EQ(std::sscanf(r.out.c_str(),
                          "sound channels=%u rate=%u bits=%u frames=%u device-frames=%u device-rate=%u "
                          "device-channels=%u",
                          &channels, &rate, &bits, &frames, &deviceFrames, &deviceRate, &deviceChannels),
              7)
        << r.out;
    EXPECT_EQ(channels, 1u);
    EXPECT_EQ(rate, 11025u);
    EXPECT_EQ(bits, 8u);
    EXPECT_EQ(frames, 1000u);
    // The source rate of 11025 doubles to 22050, so 1000 source frames become about 2000, and the
    // mono sound comes out with two channels.
    EXPECT_EQ(deviceRate, 22050u);
    EXPECT_EQ(deviceChannels, 2u);
    // Twice the rate: at least twice the frames, padded by at most a few.
    EXPECT_GE(deviceFrames, 2000u);
    EXPECT_LE(deviceFrames, 2010u);
    EXPECT_EQ(probe(write("broken.wav", Bytes(40, 'x'))).code, 1);
}

TEST_F(ProbeTest, TheGamesOggSounds) {
    const auto container = media::embeddedMedia();
    // Counts the sounds that pass the filters, so that the test cannot succeed by skipping every
    // member.
    int probed = 0;
    for (const media::MediaMember& m : media::kMediaMembers) {
        if (m.kind != media::MediaKind::Sound || m.packedSize != static_cast<uint32_t>(m.unpackedSize)) continue;
        const Bytes block(container.begin() + m.offset, container.begin() + m.offset + m.packedSize);
        if (block.size() < 4 || block[0] != 'O') continue;
        SCOPED_TRACE(m.number);
        // Each round overwrites the same file, which works because opening it for writing empties
        // it first.
        const Run r = probe(write("sound.ogg", block));
        ASSERT_EQ(r.code, 0) << r.err;
        unsigned channels = 0, rate = 0, bits = 0, frames = 0, deviceFrames = 0;
        ASSERT_EQ(std::sscanf(r.out.c_str(), "sound channels=%u rate=%u bits=%u frames=%u device-frames=%u", &channels,
                              &rate, &bits, &frames, &deviceFrames),
                  5);
        EXPECT_EQ(channels, static_cast<unsigned>(m.channels));
        EXPECT_EQ(rate, static_cast<unsigned>(m.sampleRate));
        EXPECT_GT(frames, 0u);
        // Same rate: the device length is the stream's, give or take the padding.
        EXPECT_GE(deviceFrames, frames);
        EXPECT_LE(deviceFrames, frames + 64);
        ++probed;
    }
    EXPECT_GT(probed, 0);
}

TEST_F(ProbeTest, TheToolRunsTheProbeProgram) {
    const std::string wavPath = write("beep.wav", wav(8000, 400));
    const std::string outPath = (folder_ / "out.txt").string();
    // Error output goes into the same file, so anything printed there before the sound line would
    // break the prefix check below.
    const std::string command = std::string(KMV_BINARY) + " probe " + wavPath + " > " + outPath + " 2>&1";
    const int status = std::system(command.c_str());
    // The exit status has a meaning only if the program ended normally and was not killed by a
    // signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(outPath);
    // The extra parentheses stop the compiler from reading this as a function declaration.
    const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(line.rfind("sound channels=1 rate=8000 bits=8 frames=400 ", 0), 0u) << line;
    // A file that is not there, and no file at all.
    const struct {
        std::string args;
        // A file that cannot be read gives 1, and a call without any file gives 2.
        int status;
    } refusals[] = {{(folder_ / "none.gif").string(), 1}, {"", 2}};
    for (const auto& r : refusals) {
        const std::string refused = std::string(KMV_BINARY) + " probe " + r.args + " 2>/dev/null";
        const int status = std::system(refused.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), r.status) << "probe " << r.args;
    }
}

} // namespace
} // namespace kestrel::kmvtool
