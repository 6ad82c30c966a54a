// Member loading from the game's own container (a 240 x 239 16-bit BMP from a
// zlib block, a 150 x 150 JPEG with its alpha block, a 229 x 154 32-bit BMP
// with alpha), and `member` by name on a table of the game's size.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "GameMediaTable.h"
#include "cast/BitmapMember.h"
#include "cast/CastHost.h"
#include "cast/MediaContainer.h"
#include "cast/MemberTable.h"
#include "cast/ScriptMember.h"
#include "media/EmbeddedMedia.h"
#include "platform/EmbeddedMedia.h"

namespace {

using namespace kestrel;
using values::Datum;

class BenchHost final : public cast::CastHost {
  public:
    BenchHost() {
        platform::setEmbeddedMedia(media::embeddedMedia());
        media.open("MyMovie.kmv", media::expectedMediaSize);
        cast::setCastHost(this);
    }
    ~BenchHost() override {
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
    return media::kMediaMembers[0];
}

Datum bitmapOf(const media::MediaMember& m) {
    return Datum(new cast::BitmapMember(m.number, 1, m.width, m.height, m.depth, m.regX, m.regY, m.useAlpha, 1,
                                        values::String(m.name), "", m.offset, m.packedSize, m.unpackedSize,
                                        m.alphaPackedSize, m.alphaUnpackedSize, m.useImageDecoder),
                 values::adoptRef);
}

// Loads and unloads one member of the game's container per iteration.
void loadMember(benchmark::State& state, int number, int width, int height) {
    BenchHost host;
    const media::MediaMember& m = gameMember(number);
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
        bitmap.unload(true);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * m.unpackedSize);
}

void BM_Load16BitBmpFromZlib(benchmark::State& state) { loadMember(state, 31, 240, 239); }
void BM_LoadJpegWithAlphaBlock(benchmark::State& state) { loadMember(state, 43, 150, 150); }
void BM_Load32BitBmpWithAlpha(benchmark::State& state) { loadMember(state, 71, 229, 154); }

// The game's media members and script members up to about 110 entries, then
// lookups by name in mixed letter case, one of them unknown.
void BM_MemberByName(benchmark::State& state) {
    BenchHost host;
    std::vector<std::string> names;
    for (const media::MediaMember& m : media::kMediaMembers) {
        host.table.addMember(bitmapOf(m));
        if (!m.name.empty()) names.emplace_back(m.name);
    }
    for (int n = 0; host.table.size() < 110; ++n) {
        const std::string name = "Handler" + std::to_string(n);
        host.table.addMember(Datum(new cast::ScriptMember(200 + n, 1, 1, values::String(name)), values::adoptRef));
        names.push_back(name);
    }
    names.emplace_back("NoSuchMember");
    std::vector<Datum> keys;
    for (std::string& name : names) {
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        keys.emplace_back(values::String(name));
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(host.table.member(keys[i]));
        i = i + 1 == keys.size() ? 0 : i + 1;
    }
    state.counters["members"] = host.table.size();
}

BENCHMARK(BM_Load16BitBmpFromZlib)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadJpegWithAlphaBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Load32BitBmpWithAlpha)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemberByName);

} // namespace
