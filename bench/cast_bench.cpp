// Member loading from the game's own container (a 240 x 239 16-bit BMP from a
// zlib block, a 150 x 150 JPEG with its alpha block, a 229 x 154 32-bit BMP
// with alpha), a stage-sized GIF against giflib's reader, and `member` by
// name on a table of the game's size.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "GameMediaTable.h"
#include "cast/BitmapMember.h"
#include "cast/CastHost.h"
#include "cast/ImageDecoder.h"
#include "cast/MediaContainer.h"
#include "cast/MemberTable.h"
#include "cast/ScriptMember.h"
#include "media/EmbeddedMedia.h"
#include "platform/EmbeddedMedia.h"

namespace {

using namespace kestrel;
using values::Datum;

// The table and the container are real; the other answers are fixed, such as tick 0 or an empty
// Datum. The constructor makes the object the process-wide cast host and the destructor clears it,
// so only one may live at a time.
class BenchHost final : public cast::CastHost {
  public:
    BenchHost() {
        platform::setEmbeddedMedia(media::embeddedMedia());
        media.open("MyMovie.kmv", media::expectedMediaSize);
        cast::setCastHost(this);
    }
    ~BenchHost() override {
        // Undoes the constructor in reverse: members are unloaded while the host is still
        // registered and the media still set.
        table.unloadAll(true);
        cast::setCastHost(nullptr);
        platform::setEmbeddedMedia({});
    }
    cast::MemberTable& memberTable() override { return table; }
    cast::MediaContainer& mediaContainer() override { return media; }
    int32_t tickTime() const override { return 0; }
    bool use565() const override { return true; }
    void memberChanged(cast::Member&) override {}
    Datum newScriptObject(int32_t, int32_t) override { return {}; }
    void adoptScriptObject(const Datum&, cast::Member&) override {}
    Datum createSprite(cast::SpriteKind, cast::Member&, const Datum&) override { return {}; }
    int32_t spriteChannel(const Datum&) override { return 0; }

    cast::MemberTable table;
    cast::MediaContainer media;
};

const media::MediaMember& gameMember(int number) {
    for (const media::MediaMember& m : media::kMediaMembers)
        if (m.number == number) return m;
    // A missing number yields the first member, so the reference is valid but the caller must
    // compare the number itself.
    return media::kMediaMembers[0];
}

// The member receives only the offsets and sizes of its blocks, not their bytes. The Datum takes
// over the new object, so callers delete nothing.
Datum bitmapOf(const media::MediaMember& m) {
    return Datum(new cast::BitmapMember(m.number, 1, m.width, m.height, m.depth, m.regX, m.regY, m.useAlpha, 1,
                                        values::String(m.name), "", m.offset, m.packedSize, m.unpackedSize,
                                        m.alphaPackedSize, m.alphaUnpackedSize, m.useImageDecoder),
                 values::adoptRef);
}

// Loads and unloads one member of the game's container per iteration.
void loadMember(benchmark::State& state, int number, int width, int height) {
    // Declared before the member, so it is destroyed after it and stays registered for the
    // member's whole life.
    BenchHost host;
    const media::MediaMember& m = gameMember(number);
    // Catches gameMember()'s fallback, and also a changed table, which would otherwise have a
    // different picture timed under the same name.
    if (m.number != number || m.width != width || m.height != height) {
        state.SkipWithError("the game's container has no such member");
        return;
    }
    const Datum member = bitmapOf(m);
    auto& bitmap = *static_cast<cast::BitmapMember*>(member.object());
    for (auto _ : state) {
        if (!bitmap.load()) {
            state.SkipWithError("the member does not load");
            return;
        }
        benchmark::DoNotOptimize(bitmap.image());
        // Every load() must start from an unloaded member. The unloading is part of the measured
        // time.
        bitmap.unload(true);
    }
    // Counts the unpacked picture block only; the size of an alpha block is not added.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * m.unpackedSize);
}

void BM_Load16BitBmpFromZlib(benchmark::State& state) { loadMember(state, 31, 240, 239); }
void BM_LoadJpegWithAlphaBlock(benchmark::State& state) { loadMember(state, 43, 150, 150); }
void BM_Load32BitBmpWithAlpha(benchmark::State& state) { loadMember(state, 71, 229, 154); }

// A 240 x 320 GIF of 256 colours in bands of noise that repeat (so that long
// strings come from the code table), written by giflib.
std::vector<uint8_t> stageGif() {
    struct Writer {
        // giflib passes the file handle back, whose UserData is the vector given to EGifOpen.
        // Returning the full count reports that everything was written.
        static int write(GifFileType* gif, const GifByteType* data, int count) {
            auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
            out->insert(out->end(), data, data + count);
            return count;
        }
    };
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, &Writer::write, &error);
    std::vector<GifColorType> colours(256);
    // The third component wraps at 256: for i = 7, 7 * 37 = 259 is stored as 3, giving {7, 248,
    // 3}.
    for (int i = 0; i < 256; ++i)
        colours[static_cast<size_t>(i)] = {static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i),
                                           static_cast<GifByteType>(i * 37)};
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    EGifPutScreenDesc(gif, 240, 320, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, 240, 320, false, nullptr);
    std::vector<GifPixelType> line(240);
    for (uint32_t y = 0; y < 320; ++y) {
        for (uint32_t x = 0; x < 240; ++x) {
            // Only y % 24 enters the hash, so row 24 equals row 0 and the 320 rows hold 13 full
            // bands and 8 rows more. Unsigned arithmetic wraps, so the picture is the same on
            // every run.
            uint32_t h = x * 2654435761u ^ (y % 24) * 40503u;
            h ^= h >> 13;
            // The cast keeps the low 8 bits after the shift, so every index falls within the 256
            // colours.
            line[x] = static_cast<GifPixelType>((h * 0x5bd1e995u) >> 15);
        }
        EGifPutLine(gif, line.data(), 240);
    }
    // Closing writes the end of the stream and frees the handle, so `out` is complete only now.
    // The colour map is freed separately because giflib made its own copies.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

void BM_DecodeStageGif_ours(benchmark::State& state) {
    const std::vector<uint8_t> gif = stageGif();
    for (auto _ : state) {
        auto image = cast::decodeGif(gif);
        if (image == nullptr) {
            state.SkipWithError("the GIF does not decode");
            return;
        }
        benchmark::DoNotOptimize(image->row(0));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(gif.size()));
}

// giflib's reader on the same file, to the colour indices only (ours also
// writes the 24-bit picture).
void BM_DecodeStageGif_giflib(benchmark::State& state) {
    const std::vector<uint8_t> gif = stageGif();
    struct Reader {
        std::span<const uint8_t> bytes;
        size_t at = 0;
        static int read(GifFileType* file, GifByteType* to, int count) {
            auto* r = static_cast<Reader*>(file->UserData);
            // Clips the request to what is left; at the end it copies nothing and returns 0, which
            // giflib takes as a failed read.
            const size_t n = std::min(r->bytes.size() - r->at, static_cast<size_t>(count));
            std::memcpy(to, r->bytes.data() + r->at, n);
            r->at += n;
            return static_cast<int>(n);
        }
    };
    for (auto _ : state) {
        // A new reader each time, since `at` must start from 0 again. It outlives the file handle
        // that points to it.
        Reader reader{gif};
        int error = 0;
        GifFileType* file = DGifOpen(&reader, &Reader::read, &error);
        if (file == nullptr || DGifSlurp(file) != GIF_OK) {
            state.SkipWithError("giflib does not read the GIF");
            return;
        }
        benchmark::DoNotOptimize(file->SavedImages[0].RasterBits);
        // Frees the decoded raster too, so the result has to be used before this. Opening and
        // closing are timed with the decoding.
        DGifCloseFile(file, &error);
    }
    // Both decoders count the compressed size, so their rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(gif.size()));
}

// The game's media members and script members up to about 110 entries, then
// lookups by name in mixed letter case, one of them unknown.
void BM_MemberByName(benchmark::State& state) {
    BenchHost host;
    std::vector<std::string> names;
    for (const media::MediaMember& m : media::kMediaMembers) {
        host.table.addMember(bitmapOf(m));
        if (!m.name.empty()) names.emplace_back(m.name);
    }
    // The table's size ends the loop, while n only makes names and numbers: Handler0 is member
    // 200, Handler1 is 201. If the media already fill 110 entries, none are added.
    for (int n = 0; host.table.size() < 110; ++n) {
        const std::string name = "Handler" + std::to_string(n);
        host.table.addMember(Datum(new cast::ScriptMember(200 + n, 1, 1, values::String(name)), values::adoptRef));
        names.push_back(name);
    }
    names.emplace_back("NoSuchMember");
    // Keys are built ahead so that the loop times the lookup and not the making of strings.
    std::vector<Datum> keys;
    for (std::string& name : names) {
        // Changes the search names only: the table keeps "Handler0" and is asked for "HANDLER0".
        // Bytes outside a to z stay as they are.
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        keys.emplace_back(values::String(name));
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(host.table.member(keys[i]));
        // Wraps by comparison, without a division inside the timed loop. The unknown name
        // guarantees at least one key.
        i = i + 1 == keys.size() ? 0 : i + 1;
    }
    state.counters["members"] = host.table.size();
}

BENCHMARK(BM_Load16BitBmpFromZlib)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadJpegWithAlphaBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Load32BitBmpWithAlpha)->Unit(benchmark::kMicrosecond);
// The reports show these two under a common prefix, so a filter on "DecodeStageGif/" runs the
// pair.
BENCHMARK(BM_DecodeStageGif_ours)->Name("DecodeStageGif/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeStageGif_giflib)->Name("DecodeStageGif/giflib")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemberByName);

} // namespace
