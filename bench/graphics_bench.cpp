// The pixel copier against pixman and SDL: each operation onto the 16-bit stage
// is drawn with copyPixels ("CopyPixels/<operation>/ours"; a member's picture
// with the prepared form its member keeps between draws), with its nearest
// pixman equivalent (nearest filtering, pixman_image_composite32;
// "CopyPixels/<operation>/pixman") and, where SDL's surface blitters have the
// operation, with SDL_BlitSurface or SDL_BlitScaled on a source prepared as an
// SDL program prepares it: converted to the stage's format once, colour-keyed
// with RLE where a key applies ("CopyPixels/<operation>/sdl"), in the same run.
// The stage present against its limit, a memcpy of the presented rows
// ("PresentStage/<case>/ours" and "PresentStage/<case>/memcpy"). scripts/bench
// pairs the names and reports the ratios.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/PaletteSet.h"
#include "graphics/PixelCopier.h"
#include "graphics/PixelFormat.h"
#include "graphics/StagePresenter.h"
#include "platform/Window.h"

namespace {

using namespace kestrel::graphics;
namespace platform = kestrel::platform;

constexpr int32_t kStageW = 240, kStageH = 320;

uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// A picture in our format and the same picture for pixman (premultiplied where
// it has alpha), both filled from colour(x, y) as 0xAARRGGBB.
struct Picture {
    std::unique_ptr<Image> ours;
    std::vector<uint32_t> bits;
    pixman_image_t* pixman = nullptr;
    Picture() = default;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture() {
        if (pixman != nullptr) pixman_image_unref(pixman);
    }
};

template <class Colour>
void makePicture(Picture& p, int32_t w, int32_t h, int32_t format, bool alpha, pixman_format_code_t pixmanFormat,
                 Colour colour) {
    p.ours = createImage(w, h, format, alpha ? 1 : 0, -1);
    const int32_t stride = ((w * PIXMAN_FORMAT_BPP(pixmanFormat) + 31) / 32) * 4;
    p.bits.assign(static_cast<size_t>(stride / 4 * h), 0);
    auto* bytes = reinterpret_cast<uint8_t*>(p.bits.data());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t c = colour(x, y);
            uint8_t* at = bytes + y * stride;
            switch (format) {
            case kFormat565: {
                setPixelRaw(*p.ours, x, y, reduce565(c));
                reinterpret_cast<uint16_t*>(at)[x] = reduce565(c);
                break;
            }
            case kFormat8: {
                setPixelRaw(*p.ours, x, y, c & 0xFF); // colour() gives the index
                at[x] = static_cast<uint8_t>(c);
                break;
            }
            default: {
                setPixelRaw(*p.ours, x, y, c);
                const uint32_t a = c >> 24;
                const uint32_t premultiplied =
                    argb(a, (c >> 16 & 0xFF) * a / 255, (c >> 8 & 0xFF) * a / 255, (c & 0xFF) * a / 255);
                reinterpret_cast<uint32_t*>(at)[x] = alpha ? premultiplied : c;
                break;
            }
            }
        }
    p.pixman = pixman_image_create_bits(pixmanFormat, w, h, p.bits.data(), stride);
    pixman_image_set_filter(p.pixman, PIXMAN_FILTER_NEAREST, nullptr, 0);
}

// An SDL surface over a picture's pixman bits (not a copy), freed with it.
struct SdlSurface {
    SDL_Surface* surface = nullptr;
    SdlSurface() = default;
    explicit SdlSurface(SDL_Surface* s) : surface(s) {}
    SdlSurface(const SdlSurface&) = delete;
    SdlSurface& operator=(const SdlSurface&) = delete;
    SdlSurface& operator=(SdlSurface&& other) noexcept {
        std::swap(surface, other.surface);
        return *this;
    }
    ~SdlSurface() { SDL_FreeSurface(surface); }
};

SdlSurface wrapForSdl(Picture& p, uint32_t sdlFormat) {
    const int32_t w = pixman_image_get_width(p.pixman), h = pixman_image_get_height(p.pixman);
    return SdlSurface(SDL_CreateRGBSurfaceWithFormatFrom(p.bits.data(), w, h, SDL_BITSPERPIXEL(sdlFormat),
                                                         pixman_image_get_stride(p.pixman), sdlFormat));
}

uint32_t stageColour(int32_t x, int32_t y) {
    return argb(255, static_cast<uint32_t>(x), static_cast<uint32_t>(y * 255 / kStageH), 128);
}

// A sprite: an opaque ball with a soft edge on a transparent ground.
uint32_t spriteColour(int32_t x, int32_t y, int32_t w, int32_t h) {
    const double d = std::hypot((x + 0.5 - w / 2.0) / (w / 2.0), (y + 0.5 - h / 2.0) / (h / 2.0));
    const auto a = static_cast<uint32_t>(std::clamp((1.0 - d) * 12.0 * 255.0, 0.0, 255.0));
    return argb(a, 255, static_cast<uint32_t>(x * 3), static_cast<uint32_t>(y * 4));
}

struct Scene {
    Picture stage;
    Picture alphaSprite, sprite565, full565, indexed, big565;
    pixman_indexed_t palette{};
    pixman_image_t* solidMask = nullptr;
    uint8_t keyIndex = 0;
    uint32_t keyColour = 0;
    // The 8-bit picture's prepared form, kept between draws as its member keeps it.
    PreparedPicture indexedPrepared;
    // The same pictures for SDL; the 8-bit one converted to 5-6-5 and keyed (RLE).
    SdlSurface sdlStage, sdlAlphaSprite, sdlSprite565, sdlFull565, sdlBig565, sdlKeyed565;

    Scene() {
        makePicture(stage, kStageW, kStageH, kFormat565, false, PIXMAN_r5g6b5, stageColour);
        makePicture(alphaSprite, 66, 52, kFormat32, true, PIXMAN_a8r8g8b8,
                    [](int32_t x, int32_t y) { return spriteColour(x, y, 66, 52); });
        makePicture(sprite565, 66, 52, kFormat565, false, PIXMAN_r5g6b5,
                    [](int32_t x, int32_t y) { return spriteColour(x, y, 66, 52) | 0xFF000000u; });
        makePicture(full565, 240, 239, kFormat565, false, PIXMAN_r5g6b5,
                    [](int32_t x, int32_t y) { return argb(255, uint32_t(x), uint32_t(y), uint32_t(x ^ y) & 255); });
        makePicture(big565, 150, 150, kFormat565, false, PIXMAN_r5g6b5,
                    [](int32_t x, int32_t y) { return argb(255, uint32_t(y), uint32_t(x), 64); });
        // An 8-bit picture in the Mac palette, about a third of it the key colour.
        const Palette& mac = paletteById(kPaletteSystemMac);
        keyIndex = 0;
        keyColour = mac.colours()[keyIndex] & 0xFFFFFF;
        makePicture(indexed, 240, 239, kFormat8, false, PIXMAN_c8, [](int32_t x, int32_t y) {
            return ((x / 16 + y / 16) % 3) == 0 ? 0u : static_cast<uint32_t>(1 + (x * 7 + y * 3) % 255);
        });
        // pixman's equivalent of the key: the key entry is transparent, the
        // picture is composited OVER.
        palette.color = 1;
        for (uint32_t i = 0; i < 256; ++i)
            palette.rgba[i] = i == keyIndex ? 0u : mac.drawColours()[i];
        for (uint32_t i = 0; i < 32768; ++i)
            palette.ent[i] = static_cast<pixman_index_type>(mac.inverseTable()[i]);
        pixman_image_set_indexed(indexed.pixman, &palette);
        const pixman_color_t level{0, 0, 0, static_cast<uint16_t>(51 * 257)};
        solidMask = pixman_image_create_solid_fill(&level);
        prepareSdl(mac);
    }

    // Surfaces over the same bits, set up once as an SDL program sets them up.
    void prepareSdl(const Palette& mac) {
        sdlStage = wrapForSdl(stage, SDL_PIXELFORMAT_RGB565);
        sdlAlphaSprite = wrapForSdl(alphaSprite, SDL_PIXELFORMAT_ARGB8888);
        SDL_SetSurfaceBlendMode(sdlAlphaSprite.surface, SDL_BLENDMODE_BLEND);
        sdlFull565 = wrapForSdl(full565, SDL_PIXELFORMAT_RGB565);
        SDL_SetSurfaceBlendMode(sdlFull565.surface, SDL_BLENDMODE_NONE);
        sdlSprite565 = wrapForSdl(sprite565, SDL_PIXELFORMAT_RGB565);
        SDL_SetSurfaceBlendMode(sdlSprite565.surface, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceAlphaMod(sdlSprite565.surface, 51);
        sdlBig565 = wrapForSdl(big565, SDL_PIXELFORMAT_RGB565);
        SDL_SetSurfaceBlendMode(sdlBig565.surface, SDL_BLENDMODE_ADD);
        // The 8-bit picture in the Mac palette, converted to 5-6-5 once, with
        // the key colour's 5-6-5 value as its colour key, run-length encoded.
        SdlSurface indexed8 = wrapForSdl(indexed, SDL_PIXELFORMAT_INDEX8);
        std::vector<SDL_Color> colours(256);
        for (size_t i = 0; i < 256; ++i) {
            const uint32_t c = mac.drawColours()[i];
            colours[i] = {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), 255};
        }
        SDL_SetPaletteColors(indexed8.surface->format->palette, colours.data(), 0, 256);
        sdlKeyed565 = SdlSurface(SDL_ConvertSurfaceFormat(indexed8.surface, SDL_PIXELFORMAT_RGB565, 0));
        SDL_SetColorKey(sdlKeyed565.surface, SDL_TRUE | SDL_RLEACCEL,
                        SDL_MapRGB(sdlKeyed565.surface->format, static_cast<uint8_t>(keyColour >> 16),
                                   static_cast<uint8_t>(keyColour >> 8), static_cast<uint8_t>(keyColour)));
        // The run-length form is made at the first blit.
        SDL_Rect at{0, 40, 240, 239};
        SDL_BlitSurface(sdlKeyed565.surface, nullptr, sdlStage.surface, &at);
    }
    ~Scene() { pixman_image_unref(solidMask); }
};

Scene& scene() {
    static Scene s;
    return s;
}

CopyParams rectParams(int32_t sw, int32_t sh, int32_t x, int32_t y, int32_t dw, int32_t dh) {
    CopyParams p;
    p.srcRect = {0, 0, sw, sh};
    p.dstRect = {x, y, x + dw, y + dh};
    return p;
}

struct Operation {
    const char* name;
    const char* pixmanEquivalent;
    std::function<void()> ours;
    std::function<void()> pixman;
    // Empty where SDL's surface blitters do not have the operation.
    const char* sdlEquivalent = nullptr;
    std::function<void()> sdl;
};

// SDL_BlitSurface (or SDL_BlitScaled with a size) of `source` at (x, y); SDL
// clips the rectangle it is given, so it is made anew for each blit.
void sdlBlit(SDL_Surface* source, SDL_Surface* stage, int32_t x, int32_t y, int32_t w = 0, int32_t h = 0) {
    SDL_Rect at{x, y, w, h};
    if (w > 0) {
        SDL_BlitScaled(source, nullptr, stage, &at);
    } else {
        SDL_BlitSurface(source, nullptr, stage, &at);
    }
}

std::vector<Operation> operations() {
    Scene& s = scene();
    std::vector<Operation> ops;

    ops.push_back({"alpha 66x52 onto 565", "OVER a8r8g8b8 onto r5g6b5",
                   [&s] { copyPixels(*s.stage.ours, s.alphaSprite.ours.get(), rectParams(66, 52, 80, 100, 66, 52)); },
                   [&s] {
                       pixman_image_composite32(PIXMAN_OP_OVER, s.alphaSprite.pixman, nullptr, s.stage.pixman, 0, 0, 0,
                                                0, 80, 100, 66, 52);
                   },
                   "ARGB8888 with SDL_BLENDMODE_BLEND onto RGB565",
                   [&s] { sdlBlit(s.sdlAlphaSprite.surface, s.sdlStage.surface, 80, 100); }});
    ops.push_back({"copy 240x239 565", "SRC r5g6b5 onto r5g6b5",
                   [&s] { copyPixels(*s.stage.ours, s.full565.ours.get(), rectParams(240, 239, 0, 40, 240, 239)); },
                   [&s] {
                       pixman_image_composite32(PIXMAN_OP_SRC, s.full565.pixman, nullptr, s.stage.pixman, 0, 0, 0, 0, 0,
                                                40, 240, 239);
                   },
                   "RGB565 with SDL_BLENDMODE_NONE onto RGB565",
                   [&s] { sdlBlit(s.sdlFull565.surface, s.sdlStage.surface, 0, 40); }});
    ops.push_back({"ink 36 8-bit 240x239 onto 565", "OVER c8 with the key entry transparent onto r5g6b5",
                   [&s] {
                       CopyParams p = rectParams(240, 239, 0, 40, 240, 239);
                       p.ink = 36;
                       p.bgColor = s.keyColour;
                       p.prepared = &s.indexedPrepared;
                       copyPixels(*s.stage.ours, s.indexed.ours.get(), p);
                   },
                   [&s] {
                       pixman_image_composite32(PIXMAN_OP_OVER, s.indexed.pixman, nullptr, s.stage.pixman, 0, 0, 0, 0,
                                                0, 40, 240, 239);
                   },
                   "converted to RGB565 once, colour key with SDL_RLEACCEL, onto RGB565",
                   [&s] { sdlBlit(s.sdlKeyed565.surface, s.sdlStage.surface, 0, 40); }});
    ops.push_back({"blend 51 of 565 66x52", "OVER r5g6b5 with a solid mask of 51 onto r5g6b5",
                   [&s] {
                       CopyParams p = rectParams(66, 52, 90, 120, 66, 52);
                       p.blend = 51;
                       copyPixels(*s.stage.ours, s.sprite565.ours.get(), p);
                   },
                   [&s] {
                       pixman_image_composite32(PIXMAN_OP_OVER, s.sprite565.pixman, s.solidMask, s.stage.pixman, 0, 0,
                                                0, 0, 90, 120, 66, 52);
                   },
                   "RGB565 with SDL_BLENDMODE_BLEND and surface alpha 51 onto RGB565 (SDL weighs in 32 levels)",
                   [&s] { sdlBlit(s.sdlSprite565.surface, s.sdlStage.surface, 90, 120); }});
    ops.push_back({"150x150 scaled to 170x170 ink 7", "ADD r5g6b5 scaled (nearest) onto r5g6b5",
                   [&s] {
                       CopyParams p = rectParams(150, 150, 30, 60, 170, 170);
                       p.ink = 7;
                       copyPixels(*s.stage.ours, s.big565.ours.get(), p);
                   },
                   [&s] {
                       pixman_transform_t t;
                       pixman_transform_init_scale(&t, pixman_double_to_fixed(150.0 / 170.0),
                                                   pixman_double_to_fixed(150.0 / 170.0));
                       pixman_image_set_transform(s.big565.pixman, &t);
                       pixman_image_composite32(PIXMAN_OP_ADD, s.big565.pixman, nullptr, s.stage.pixman, 0, 0, 0, 0, 30,
                                                60, 170, 170);
                       pixman_image_set_transform(s.big565.pixman, nullptr);
                   },
                   "SDL_BlitScaled of RGB565 with SDL_BLENDMODE_ADD onto RGB565",
                   [&s] { sdlBlit(s.sdlBig565.surface, s.sdlStage.surface, 30, 60, 170, 170); }});
    ops.push_back({"66x52 rotated 30 (quad)",
                   "OVER r5g6b5 rotated (nearest, no repeat) onto r5g6b5",
                   [&s] {
                       CopyParams p;
                       p.srcRect = {0, 0, 66, 52};
                       p.quad = computeQuad(33, 26, 66, 52, 30, 0, false, false, 120, 160);
                       copyPixels(*s.stage.ours, s.sprite565.ours.get(), p);
                   },
                   [&s] {
                       // Destination to source: the inverse of turning by 30 degrees about
                       // the registration point placed at (120, 160).
                       const double a = 30 * 0.017453292522222223, c = std::cos(a), sn = std::sin(a);
                       pixman_transform_t t = {{{pixman_double_to_fixed(c), pixman_double_to_fixed(sn),
                                                 pixman_double_to_fixed(33 - c * 120 - sn * 160)},
                                                {pixman_double_to_fixed(-sn), pixman_double_to_fixed(c),
                                                 pixman_double_to_fixed(26 + sn * 120 - c * 160)},
                                                {0, 0, pixman_fixed_1}}};
                       pixman_image_set_transform(s.sprite565.pixman, &t);
                       const auto b = quadBounds(computeQuad(33, 26, 66, 52, 30, 0, false, false, 120, 160));
                       pixman_image_composite32(PIXMAN_OP_OVER, s.sprite565.pixman, nullptr, s.stage.pixman, b.left,
                                                b.top, 0, 0, b.left, b.top, b.right - b.left, b.bottom - b.top);
                       pixman_image_set_transform(s.sprite565.pixman, nullptr);
                   },
                   // SDL's surface blitters do not turn pictures.
                   nullptr,
                   {}});
    return ops;
}

// The presented stage: a 240 x 320 picture in the stage format the movie gets
// on that display (a 16-bit movie has a 5-6-5 stage on a 5-6-5 display and a
// 5-5-5 stage on a 32-bit one), and the display's frame buffer as the shell
// hands it out (x pitch one pixel, y pitch one row, no padding).
struct PresentCase {
    std::unique_ptr<Image> stage;
    std::vector<uint8_t> screen;
    platform::FrameBuffer frameBuffer;
    int32_t bytesPerPixel = 0;

    explicit PresentCase(int32_t displayFormat) {
        bytesPerPixel = displayFormat == platform::kDisplayFormat32 ? 4 : 2;
        stage = createImage(kStageW, kStageH, stageFormat(16, displayFormat), 0, -1);
        for (int32_t y = 0; y < kStageH; ++y)
            for (int32_t x = 0; x < kStageW; ++x)
                setPixelRaw(*stage, x, y, static_cast<uint32_t>(x * 131 + y * 17) & 0x7FFF);
        screen.assign(static_cast<size_t>(platform::kScreenWidth * platform::kScreenHeight * bytesPerPixel), 0);
        frameBuffer.pixels = screen.data();
        frameBuffer.xPitchBytes = bytesPerPixel;
        frameBuffer.yPitchBytes = platform::kScreenWidth * bytesPerPixel;
        frameBuffer.width = platform::kScreenWidth;
        frameBuffer.height = platform::kScreenHeight;
        frameBuffer.format = displayFormat;
        frameBuffer.bitsPerPixel = bytesPerPixel * 8;
    }
    int64_t screenBytes() const { return static_cast<int64_t>(screen.size()); }
};

void presentFullStage(benchmark::State& state, int32_t displayFormat) {
    PresentCase c(displayFormat);
    const platform::PixelRect whole{0, 0, kStageW, kStageH};
    for (auto _ : state) {
        if (presentStage(*c.stage, 0, c.frameBuffer, whole) != whole) {
            state.SkipWithError("the stage was not presented whole");
            return;
        }
        benchmark::DoNotOptimize(c.screen.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * c.screenBytes());
}

// The limit: the same 320 rows copied with memcpy at the screen's depth. On a
// 16-bit screen the rows are the stage's own; on a 32-bit screen they come from
// a 32-bit picture of the screen's size, since a 16-bit row holds half the bytes.
void memcpyPresentedRows(benchmark::State& state, int32_t displayFormat) {
    PresentCase c(displayFormat);
    std::vector<uint8_t> wideRows(c.screen.size(), 0x5A);
    const auto rowBytes = static_cast<size_t>(kStageW * c.bytesPerPixel);
    const auto sourceRow = [&](int32_t y) {
        return c.bytesPerPixel == 2 ? c.stage->row(y) : wideRows.data() + static_cast<size_t>(y) * rowBytes;
    };
    for (auto _ : state) {
        for (int32_t y = 0; y < kStageH; ++y)
            std::memcpy(c.screen.data() + static_cast<size_t>(y) * rowBytes, sourceRow(y), rowBytes);
        benchmark::DoNotOptimize(c.screen.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * c.screenBytes());
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::vector<Operation> ops = operations();
    for (const Operation& op : ops) {
        const std::string name = std::string("CopyPixels/") + op.name;
        benchmark::RegisterBenchmark((name + "/ours").c_str(), [&op](benchmark::State& state) {
            for (auto _ : state)
                op.ours();
        });
        benchmark::RegisterBenchmark((name + "/pixman").c_str(), [&op](benchmark::State& state) {
            for (auto _ : state)
                op.pixman();
            state.SetLabel(op.pixmanEquivalent);
        });
        if (!op.sdl) continue;
        benchmark::RegisterBenchmark((name + "/sdl").c_str(), [&op](benchmark::State& state) {
            for (auto _ : state)
                op.sdl();
            state.SetLabel(op.sdlEquivalent);
        });
    }
    struct Present {
        const char* name;
        int32_t displayFormat;
    };
    for (const Present& p : {Present{"565 stage to 565 screen 240x320", platform::kDisplayFormat565},
                             Present{"555 stage to 32-bit screen 240x320", platform::kDisplayFormat32}}) {
        const std::string name = std::string("PresentStage/") + p.name;
        benchmark::RegisterBenchmark((name + "/ours").c_str(), presentFullStage, p.displayFormat);
        benchmark::RegisterBenchmark((name + "/memcpy").c_str(), memcpyPresentedRows, p.displayFormat);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
