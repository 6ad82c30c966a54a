// Fuzzes the runtime through sequences of script calls on a small movie: the
// input is a program that sets sprite properties, goes to frames, updates the
// stage, changes members, calls image, list and string methods, moves and
// clicks the pen, lets time pass and makes allocations fail, and it also
// gives the handlers that the movie's behaviours, actors and movie script run
// when their events come. Faults that only a sequence of calls reaches (a
// handler that ends the sprite being dispatched to, a purge started inside an
// image method) are found here rather than by the byte-level targets.
//
// The movie: 8 frames, 8 channels, labels "two" (frame 2) and "five" (frame
// 5); members 1 text (8-bit picture), 2 bitmap 16-bit, 3 bitmap 8-bit, 4
// bitmap 32-bit with alpha, 5 bitmap 16-bit converted from 24 bits at load,
// 6 sound, 7 text (32-bit picture), 8 the movie script, 9 a frame script.
// The pictures and the sound are small files written once into a temporary
// folder, so that the purge can unload them and a later use loads them again.
//
// The input. A header first:
//   settings   tempo: 1000, 60 or 20 (byte % 3)
//   spanCount  byte % 9 spans, each of 7 bytes:
//     channel  byte % 9 (0: the frame-script channel, which shows member 9)
//     first    1 + byte % 8; the next byte: it lasts byte % 8 more frames
//     member   1 + byte % 7 (read but not used in channel 0)
//     cell     locH = (byte % 8) * 16, locV = (byte / 8 % 8) * 16, ink
//              kInks[byte >> 6]: copy, matte, 33 (through the matte or the
//              text colour) or mask
//     mask     two bytes: the event bits its behaviour handles (bits 0..13)
// Every sprite made for span i (counted from 0) has one behaviour of slot i;
// slot 8 is the actors', slot 9 the movie script's. Then operations, each an
// opcode byte (byte % kOpCount) and its operand bytes (a missing byte reads
// as 0):
//   Tick ms            the clock moves on 1 + ms ms, then the movie ticks
//   PenMove c          pen at ((c % 8) * 16 + 4 + (c >> 6) * 3,
//                      (c / 8 % 8) * 16 + 4)
//   PenDown, PenUp     handleInput(32), handleInput(64)
//   Rollover           checkRollover()
//   Go g               go to frame g % 14 (10: #next, 11: #previous,
//                      12: #loop, 13: "five"; 0 and 9 are clamped)
//   UpdateStage, NextFrame
//   SetProp T p V      target T's property kProperties[p] := value V
//   GetProp T p r      register r := target T's property kProperties[p]
//   Call T m n V.. r   register r := T's method kMethods[m] with n % 5 values
//   Store r V          register r := value V
//   Handler s e n ..   slot s % 10 runs the next n % 33 bytes (a program of
//                      these same operations) on event kEvents[e]
//   Fault k n          k % 4: the (1 + n % 16)-th image allocation fails
//                      (once / from then on), the pixel memory limit becomes
//                      what is in use + 16 n bytes, or everything is cleared
//   Key d c            key code c, then key down (d odd) or key up
//   Actor a            a odd: one more actor (slot 8; 8 at most), else the
//                      last one goes
//   PlaySound c s      sound member 6 (s odd) or stop, on channel 1 + c % 8
// Targets T: byte % 5 = register (byte % 8), sprite (byte % 10), member
// (byte % 12), the movie, or a member's image (byte % 12). Values V: byte %
// 16 selects an integer (one or two bytes), a register, a symbol, a string,
// a point, a rect, a colour, a member, a sprite, a float, a list of up to 3
// values, the stage's image, a member's image, a property list of up to 3
// properties, or void. Register 7 holds "me" while a handler runs.
//
// Bounds: 3000 operations per input in all, handlers and their nesting
// included (handlers nest 3 deep at most), so an input runs in milliseconds.
// Registers, faults and the pixel memory limit are cleared before the movie
// ends; a new movie, clock and platform are made for each input. A value
// never goes into a list or property list when it is a list or property list
// itself, so that the values a program makes cannot form a cycle that the
// reference counts would keep alive.
//
// Seeds: `script_calls` with KESTREL_SCRIPT_CALLS_SEEDS=DIR writes its
// hand-made programs into DIR and ends (fuzz/seeds.sh script_calls DIR).
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cast/BitmapMember.h"
#include "cast/ScriptMember.h"
#include "cast/SoundMember.h"
#include "cast/TextMember.h"
#include "engine/EventBits.h"
#include "engine/Movie.h"
#include "engine/RuntimeFunctions.h"
#include "engine/ScoreOpcodes.h"
#include "engine/ScriptInstance.h"
#include "graphics/PixelBuffer.h"
#include "platform/FaultInjection.h"
#include "platform/PlatformObject.h"
#include "platform/Window.h"
#include "platform/headless/RecordingWaveOutput.h"
#include "sound/AudioDevice.h"
#include "values/ColorObject.h"
#include "values/Datum.h"
#include "values/List.h"
#include "values/PointObject.h"
#include "values/PropListArray.h"
#include "values/RectObject.h"
#include "values/SymbolObject.h"
#include "values/SymbolTable.h"

namespace {

using namespace kestrel;
using values::Datum;
namespace sym = values::sym;

constexpr int32_t kFrames = 8;
constexpr int32_t kChannels = 8;
constexpr int kMaxSpans = 8;
constexpr int kActorSlot = kMaxSpans;
constexpr int kMovieSlot = kMaxSpans + 1;
constexpr int kSlots = kMaxSpans + 2;
constexpr int kRegisters = 8;
constexpr int kMeRegister = 7;
constexpr int kMaxDepth = 3;
constexpr int kOpBudget = 3000;
constexpr int kMaxHandlerBytes = 32;
constexpr int32_t kCell = 16;

// Member numbers.
constexpr int32_t kText8 = 1;
constexpr int32_t kBitmap16 = 2;
constexpr int32_t kBitmap8 = 3;
constexpr int32_t kBitmap32 = 4;
constexpr int32_t kBitmap24 = 5;
constexpr int32_t kSound = 6;
constexpr int32_t kText32 = 7;
constexpr int32_t kMovieScript = 8;
constexpr int32_t kFrameScript = 9;

// A game handler name that sendSprite, sendAllSprites and call can send.
constexpr int32_t kPing = sym::kFirstFreeId;

// The events a handler can be given; the first 14 are the event bits in order.
constexpr std::array<int32_t, 19> kEvents = {
    sym::kBeginSprite,  sym::kEndSprite,  sym::kEnterFrame,  sym::kExitFrame,
    sym::kPrepareFrame, sym::kMouseDown,  sym::kMouseUp,     sym::kMouseUpOutside,
    sym::kMouseEnter,   sym::kMouseLeave, sym::kMouseWithin, sym::kKeyDown,
    sym::kKeyUp,        sym::kIdle,       sym::kStepFrame,   kPing,
    sym::kPrepareMovie, sym::kStartMovie, sym::kStopMovie};
constexpr int kEventBitCount = 14;

constexpr std::array<int32_t, 46> kProperties = {sym::kLocH,
                                                 sym::kLocV,
                                                 sym::kLocZ,
                                                 sym::kWidth,
                                                 sym::kHeight,
                                                 sym::kInk,
                                                 sym::kBlendLevel,
                                                 sym::kBlend,
                                                 sym::kMemberNum,
                                                 sym::kCastLibNum,
                                                 sym::kVisible,
                                                 sym::kPuppet,
                                                 sym::kStretch,
                                                 sym::kFlipH,
                                                 sym::kFlipV,
                                                 sym::kRotation,
                                                 sym::kSkew,
                                                 sym::kLineSize,
                                                 sym::kMember,
                                                 sym::kLoc,
                                                 sym::kRect,
                                                 sym::kColor,
                                                 sym::kBgColor,
                                                 sym::kQuad,
                                                 sym::kScriptInstanceList,
                                                 sym::kImage,
                                                 sym::kRegPoint,
                                                 sym::kUseAlpha,
                                                 sym::kName,
                                                 sym::kModified,
                                                 sym::kDepth,
                                                 sym::kLoaded,
                                                 sym::kFilename,
                                                 sym::kActorList,
                                                 sym::kRolloverPeriod,
                                                 sym::kIdleHandlerPeriod,
                                                 sym::kTop,
                                                 sym::kLeft,
                                                 sym::kBottom,
                                                 sym::kRight,
                                                 sym::kText,
                                                 sym::kLoop,
                                                 sym::kSize,
                                                 sym::kIlk,
                                                 sym::kType,
                                                 sym::kTimer};

constexpr std::array<int32_t, 63> kMethods = {
    // lists and property lists
    sym::kAppend, sym::kAdd, sym::kAddAt, sym::kGetAt, sym::kSetAt, sym::kDeleteAt, sym::kDeleteOne, sym::kGetLast,
    sym::kGetOne, sym::kGetPos, sym::kSort, sym::kDuplicate, sym::kCount, sym::kAddProp, sym::kGetProp, sym::kSetAProp,
    sym::kDeleteAll, sym::kFindPos, sym::kGetPropAt, sym::kMin, sym::kMax,
    // strings
    sym::kLength, sym::kCharCount, sym::kConcat, sym::kOffset, sym::kContains, sym::kChar, sym::kWord, sym::kItem,
    sym::kItemCount, sym::kPutAfter, sym::kPutBefore, sym::kStarts,
    // images
    sym::kCrop, sym::kDraw, sym::kFill, sym::kFloodFill, sym::kGetPixel, sym::kSetPixel, sym::kTrimWhiteSpace,
    sym::kExtractAlpha, sym::kSetAlpha, sym::kCopyPixels, sym::kCreateMatte, sym::kCreateMask, sym::kLock, sym::kUnlock,
    // sprites, members, the movie
    sym::kIntersects, sym::kWithin, sym::kMapStageToMember, sym::kMapMemberToStage, sym::kPreload, sym::kUnload,
    sym::kNew, sym::kSendSprite, sym::kSendAllSprites, sym::kCall, sym::kGetChunk, sym::kSetChunk, sym::kDelChunk,
    sym::kPutAfterChunk, sym::kPut, kPing};

constexpr std::array<int32_t, 24> kSymbols = {
    sym::kBitmap,     sym::kNext,      sym::kPrevious,   sym::kLoop,       sym::kRect,        sym::kOval,
    sym::kLine,       sym::kRoundRect, sym::kInk,        sym::kColor,      sym::kBgColor,     sym::kMaskImage,
    sym::kBlendLevel, sym::kBlend,     sym::kShapeType,  sym::kLineSize,   sym::kMaskOffset,  sym::kChar,
    sym::kWord,       sym::kItem,      sym::kMouseLeave, sym::kMouseEnter, sym::kBeginSprite, kPing};

// The inks a span can give its sprites.
constexpr std::array<int32_t, 4> kInks = {0, 8, 33, 9};

// The property names that property-list values are made of.
constexpr std::array<int32_t, 9> kListProperties = {sym::kInk,       sym::kColor,      sym::kBgColor,
                                                    sym::kMaskImage, sym::kBlendLevel, sym::kBlend,
                                                    sym::kShapeType, sym::kLineSize,   sym::kMaskOffset};

enum Op : uint8_t {
    kOpTick,
    kOpPenMove,
    kOpPenDown,
    kOpPenUp,
    kOpRollover,
    kOpGo,
    kOpUpdateStage,
    kOpNextFrame,
    kOpSetProp,
    kOpGetProp,
    kOpCall,
    kOpStore,
    kOpHandler,
    kOpFault,
    kOpKey,
    kOpActor,
    kOpPlaySound,
    kOpCount
};

// ---- The media files ------------------------------------------------------

struct MediaFiles {
    std::filesystem::path folder;
    std::string text8, bitmap16, bitmap8, bitmap32, bitmap24, text32, sound;
};

MediaFiles& mediaFiles() {
    static MediaFiles files;
    return files;
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFFu);
    put16(out, v >> 16);
}

// A bottom-up BMP: 8 bits with `palette`, 16 bits 5-6-5 (bit fields), 24 or
// 32 bits; `pixel` gives the value at (x, y) (an index, a 5-6-5 word, or
// 0xAARRGGBB).
std::vector<uint8_t> bmp(int32_t width, int32_t height, int bits, const std::vector<uint32_t>& palette,
                         const std::function<uint32_t(int32_t, int32_t)>& pixel) {
    const uint32_t stride = static_cast<uint32_t>(((width * bits + 31) / 32) * 4);
    const uint32_t extra = bits == 16 ? 12u : static_cast<uint32_t>(palette.size() * 4);
    const uint32_t offset = 14 + 40 + extra;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + stride * static_cast<uint32_t>(height));
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, static_cast<uint32_t>(width));
    put32(out, static_cast<uint32_t>(height));
    put16(out, 1);
    put16(out, static_cast<uint32_t>(bits));
    put32(out, bits == 16 ? 3u : 0u);
    put32(out, stride * static_cast<uint32_t>(height));
    put32(out, 2835);
    put32(out, 2835);
    put32(out, static_cast<uint32_t>(palette.size()));
    put32(out, 0);
    if (bits == 16) {
        put32(out, 0xF800);
        put32(out, 0x07E0);
        put32(out, 0x001F);
    }
    for (const uint32_t colour : palette)
        put32(out, colour & 0xFFFFFFu);
    for (int32_t y = height - 1; y >= 0; --y) {
        const size_t rowStart = out.size();
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = pixel(x, y);
            switch (bits) {
            case 8:
                out.push_back(static_cast<uint8_t>(v));
                break;
            case 16:
                put16(out, v);
                break;
            case 24:
                out.push_back(static_cast<uint8_t>(v));
                out.push_back(static_cast<uint8_t>(v >> 8));
                out.push_back(static_cast<uint8_t>(v >> 16));
                break;
            default:
                put32(out, v);
                break;
            }
        }
        while (out.size() - rowStart < stride)
            out.push_back(0);
    }
    return out;
}

// An 8-bit mono PCM sound of `samples` samples, a square wave.
std::vector<uint8_t> wav(uint32_t samples) {
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    put32(out, 36 + samples);
    for (const char c : std::string("WAVEfmt "))
        out.push_back(static_cast<uint8_t>(c));
    put32(out, 16);
    put16(out, 1);     // PCM
    put16(out, 1);     // mono
    put32(out, 11025); // samples per second
    put32(out, 11025); // bytes per second
    put16(out, 1);     // block size
    put16(out, 8);     // bits per sample
    for (const char c : std::string("data"))
        out.push_back(static_cast<uint8_t>(c));
    put32(out, samples);
    for (uint32_t i = 0; i < samples; ++i)
        out.push_back((i / 8) % 2 == 0 ? 0x40 : 0xC0);
    return out;
}

std::string writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

void removeMediaFiles() {
    std::error_code error;
    std::filesystem::remove_all(mediaFiles().folder, error);
}

void writeMediaFiles() {
    MediaFiles& files = mediaFiles();
    files.folder = std::filesystem::temp_directory_path() / ("kestrel_fuzz_script_calls_" + std::to_string(::getpid()));
    std::filesystem::create_directories(files.folder);
    std::vector<uint32_t> grey(256);
    std::vector<uint32_t> colours(256);
    for (uint32_t i = 0; i < 256; ++i) {
        grey[i] = i * 0x010101u;
        colours[i] = (i * 0x3Bu & 0xFFu) << 16 | (i * 0x71u & 0xFFu) << 8 | (i * 0xC5u & 0xFFu);
    }
    // Text: dark strokes on white, with a white margin that trimming removes.
    files.text8 = writeFile(files.folder / "text8.bmp", bmp(24, 10, 8, grey, [](int32_t x, int32_t y) {
                                return y >= 2 && y < 8 && x >= 2 && x < 22 && x % 5 < 3 ? 0u : 255u;
                            }));
    files.bitmap16 = writeFile(files.folder / "bitmap16.bmp", bmp(16, 16, 16, {}, [](int32_t x, int32_t y) {
                                   if (x == 0 || y == 0) return 0xFFFFu;
                                   return static_cast<uint32_t>((x * 2) << 11 | (y * 4) << 5 | (x + y));
                               }));
    files.bitmap8 =
        writeFile(files.folder / "bitmap8.bmp",
                  bmp(12, 12, 8, colours, [](int32_t x, int32_t y) { return static_cast<uint32_t>((x + 3 * y) % 7); }));
    files.bitmap32 =
        writeFile(files.folder / "bitmap32.bmp", bmp(10, 10, 32, {}, [](int32_t x, int32_t y) {
                      return static_cast<uint32_t>(x * 25) << 24 | 0xFF0000u | static_cast<uint32_t>(y * 20);
                  }));
    files.bitmap24 =
        writeFile(files.folder / "bitmap24.bmp", bmp(14, 14, 24, {}, [](int32_t x, int32_t y) {
                      return static_cast<uint32_t>(x * 18) << 16 | static_cast<uint32_t>(y * 18) << 8 | 0x80u;
                  }));
    files.text32 = writeFile(files.folder / "text32.bmp", bmp(20, 8, 32, {}, [](int32_t x, int32_t y) {
                                 return (x + y) % 3 == 0 ? 0xFF202020u : 0x00FFFFFFu;
                             }));
    files.sound = writeFile(files.folder / "beep.wav", wav(220));
    std::atexit(removeMediaFiles);
}

// ---- The program ------------------------------------------------------------

// A program's bytes, read forward only; a byte past the end reads as 0.
struct Reader {
    std::span<const uint8_t> bytes;
    size_t position = 0;

    bool done() const { return position >= bytes.size(); }
    uint8_t byte() { return done() ? 0 : bytes[position++]; }
    std::span<const uint8_t> take(size_t count) {
        const size_t n = std::min(count, bytes.size() - std::min(position, bytes.size()));
        const std::span<const uint8_t> part = bytes.subspan(std::min(position, bytes.size()), n);
        position += n;
        return part;
    }
};

class FuzzMovie;

// Runs the top-level program and the handlers; owns the registers.
class Runner {
  public:
    Runner(platform::ManualClock& clock, platform::PlatformObject& platformObject)
        : clock_(clock), platform_(platformObject) {}

    void run(Reader& program);
    // Runs the handler of (slot, event); "me" goes into the me register.
    void runHandler(int slot, int event, const Datum& me);
    bool hasHandler(int slot, int event) const { return !handlers_[slot][event].empty(); }
    // Stops everything: no operation runs after this (the movie's end).
    void stop() {
        stopped_ = true;
        for (Datum& r : registers_)
            r = Datum();
    }

    FuzzMovie* movie = nullptr;

  private:
    void step(Reader& r);
    Datum readTarget(Reader& r);
    Datum readValue(Reader& r, int nesting);
    Datum memberImage(uint8_t number);

    platform::ManualClock& clock_;
    platform::PlatformObject& platform_;
    std::array<Datum, kRegisters> registers_;
    std::array<std::array<std::span<const uint8_t>, kEvents.size()>, kSlots> handlers_{};
    int budget_ = kOpBudget;
    int depth_ = 0;
    bool stopped_ = false;
};

// A behaviour, actor or movie script whose handlers are the program's.
class FuzzScript final : public engine::ScriptInstance {
  public:
    FuzzScript(Runner& runner, int slot, int32_t spriteNum, uint32_t mask)
        : ScriptInstance(spriteNum, mask), runner_(runner), slot_(slot) {}

    bool call(int32_t methodId, int argc, Datum& /*result*/, Datum* const* args, bool /*flag*/) override {
        for (int event = 0; event < static_cast<int>(kEvents.size()); ++event) {
            if (kEvents[event] != methodId) continue;
            const bool inMask = event < kEventBitCount && (handlerMask() & (1u << event)) != 0;
            if (!inMask && !runner_.hasHandler(slot_, event)) return false;
            runner_.runHandler(slot_, event, argc > 0 ? *args[0] : Datum());
            return true;
        }
        return false;
    }

  private:
    Runner& runner_;
    int slot_;
};

class QuietWindow final : public platform::Window {
  public:
    void postClose() override {}
    void invalidate(const platform::PixelRect&) override {}
    platform::MessageBoxAnswer messageBox(std::string_view, std::string_view, platform::MessageBoxButtons) override {
        return platform::MessageBoxAnswer::No;
    }
};

class FuzzMovie final : public engine::Movie {
  public:
    // Builds the cast, and the score from the header.
    FuzzMovie(Runner& runner, Reader& header, std::deque<std::vector<int32_t>>& streams) : runner_(runner) {
        static constexpr std::array<int32_t, 3> kTempos = {1000, 60, 20};
        tempo = kTempos[header.byte() % kTempos.size()];
        lastFrame = kFrames;
        channelCount = kChannels;
        bgColor = 0x336699;
        values::symbolTable().registerSymbol(kPing, "ping");
        addCast();
        addLabel(2, values::String("two"));
        addLabel(5, values::String("five"));

        const int spanCount = header.byte() % (kMaxSpans + 1);
        for (int i = 0; i < spanCount; ++i) {
            const int32_t channel = header.byte() % (kChannels + 1);
            const int32_t first = 1 + header.byte() % kFrames;
            const int32_t last = std::min(kFrames, first + header.byte() % kFrames);
            const int32_t shown = 1 + header.byte() % 7;
            const int32_t member = channel == 0 ? kFrameScript : shown;
            const uint8_t cell = header.byte();
            const uint32_t low = header.byte();
            const uint32_t high = header.byte();
            masks_[static_cast<size_t>(i)] = (low | high << 8) & ((1u << kEventBitCount) - 1);
            streams.push_back({engine::kOpCastLibNum, 1, engine::kOpMemberNum, member, engine::kOpLocH,
                               (cell % 8) * kCell, engine::kOpLocV, (cell / 8 % 8) * kCell, engine::kOpInk,
                               kInks[cell >> 6], engine::kOpAdvance, 1000});
            addSpan(i + 1, first, last, channel, streams.back().data(), static_cast<int32_t>(streams.back().size()));
        }
    }

    Datum spanBehaviours(int32_t spanNumber, int32_t spriteNumber) override {
        if (spanNumber < 1 || spanNumber > kMaxSpans) return Datum();
        const int slot = spanNumber - 1;
        return values::makeList(
            {Datum(new FuzzScript(runner_, slot, spriteNumber, masks_[static_cast<size_t>(slot)]), values::adoptRef)});
    }

    Datum newScriptObject(int32_t memberNumber, int32_t) override {
        if (memberNumber != kMovieScript) return Datum();
        return Datum(new FuzzScript(runner_, kMovieSlot, 0, 0), values::adoptRef);
    }

  private:
    void addCast() {
        const MediaFiles& files = mediaFiles();
        const auto bitmap = [&](int32_t number, int32_t depth, bool useAlpha, const std::string& file) {
            addMember(Datum(new cast::BitmapMember(number, 1, 0, 0, depth, 0, 0, useAlpha, 1, values::String(),
                                                   values::String(file), 0, 0, 0, 0, 0, false),
                            values::adoptRef));
        };
        addMember(Datum(new cast::TextMember(kText8, 1, 24, 10, 0x000000, 0xFFFFFF, values::String("text8"),
                                             values::String(files.text8), 0, 0, 0),
                        values::adoptRef));
        bitmap(kBitmap16, 16, false, files.bitmap16);
        bitmap(kBitmap8, 8, false, files.bitmap8);
        bitmap(kBitmap32, 32, true, files.bitmap32);
        bitmap(kBitmap24, 16, false, files.bitmap24);
        addMember(
            Datum(new cast::SoundMember(kSound, 1, false, values::String("beep"), values::String(files.sound), 0, 0, 0),
                  values::adoptRef));
        addMember(Datum(new cast::TextMember(kText32, 1, 20, 8, 0x00FF00, 0x000000, values::String("text32"),
                                             values::String(files.text32), 0, 0, 0),
                        values::adoptRef));
        addMember(Datum(new cast::ScriptMember(kMovieScript, 1, 2, values::String("movie")), values::adoptRef));
        addMember(Datum(new cast::ScriptMember(kFrameScript, 1, 1, values::String("frame")), values::adoptRef));
        static constexpr std::array<int32_t, 12> kMovieEvents = {
            sym::kPrepareMovie, sym::kStartMovie,   sym::kStopMovie, sym::kEnterFrame,
            sym::kExitFrame,    sym::kPrepareFrame, sym::kMouseDown, sym::kMouseUp,
            sym::kKeyDown,      sym::kKeyUp,        sym::kIdle,      kPing};
        for (const int32_t event : kMovieEvents)
            registerMovieHandler(event, 1, kMovieScript);
    }

    Runner& runner_;
    std::array<uint32_t, kMaxSpans> masks_{};
};

bool isContainer(const Datum& value) { return value.typeCode() == sym::kList || value.typeCode() == sym::kPropList; }

void Runner::run(Reader& program) {
    while (!program.done() && budget_ > 0 && !stopped_)
        step(program);
}

void Runner::runHandler(int slot, int event, const Datum& me) {
    if (stopped_ || depth_ >= kMaxDepth || budget_ <= 0) return;
    const std::span<const uint8_t> code = handlers_[slot][event];
    if (code.empty()) return;
    ++depth_;
    registers_[kMeRegister] = me;
    Reader reader{code};
    run(reader);
    --depth_;
}

Datum Runner::memberImage(uint8_t number) { return engine::member(Datum(int32_t{number % 12})).getProp(sym::kImage); }

Datum Runner::readTarget(Reader& r) {
    const uint8_t kind = r.byte();
    const uint8_t operand = r.byte();
    switch (kind % 5) {
    case 0:
        return registers_[operand % kRegisters];
    case 1:
        return engine::sprite(Datum(int32_t{operand % (kChannels + 2)}));
    case 2:
        return engine::member(Datum(int32_t{operand % 12}));
    case 3:
        return Datum(movie, values::shareRef);
    default:
        return memberImage(operand);
    }
}

Datum Runner::readValue(Reader& r, int nesting) {
    const uint8_t kind = r.byte();
    switch (kind % 16) {
    case 0:
        return Datum(int32_t{static_cast<int8_t>(r.byte())});
    case 1: {
        const uint32_t low = r.byte();
        const uint32_t high = r.byte();
        return Datum(int32_t{static_cast<int16_t>(low | high << 8)});
    }
    case 2:
        return registers_[r.byte() % kRegisters];
    case 3:
        return values::symbolValue(kSymbols[r.byte() % kSymbols.size()]);
    case 4: {
        const MediaFiles& files = mediaFiles();
        const std::array<std::string, 8> strings = {"",     "a,b,c",       "one two three", "text8",
                                                    "ping", files.bitmap8, files.text8,     files.sound};
        return Datum(values::String(strings[r.byte() % strings.size()]));
    }
    case 5: {
        const uint8_t cell = r.byte();
        return values::makePoint((cell % 8) * kCell + 4, (cell / 8 % 8) * kCell + 4);
    }
    case 6: {
        const int32_t left = static_cast<int8_t>(r.byte());
        const int32_t top = static_cast<int8_t>(r.byte());
        const int32_t right = r.byte() % 64;
        const int32_t bottom = r.byte() % 64;
        return values::makeRect(left, top, right, bottom);
    }
    case 7: {
        const int32_t red = r.byte();
        const int32_t green = r.byte();
        const int32_t blue = r.byte();
        return values::makeRgb(red, green, blue);
    }
    case 8:
        return engine::member(Datum(int32_t{r.byte() % 12}));
    case 9:
        return engine::sprite(Datum(int32_t{r.byte() % (kChannels + 2)}));
    case 10:
        return Datum(static_cast<double>(static_cast<int8_t>(r.byte())) / 4.0);
    case 11: {
        std::vector<Datum> items;
        const int count = r.byte() % 4;
        for (int i = 0; i < count && nesting == 0; ++i)
            items.push_back(readValue(r, nesting + 1));
        return values::makeList(std::move(items));
    }
    case 12:
        return movie->getProp(sym::kImage);
    case 13:
        return memberImage(r.byte());
    case 14: {
        Datum list = values::makePropListArray();
        const int count = r.byte() % 4;
        for (int i = 0; i < count && nesting == 0; ++i) {
            const Datum name = values::symbolValue(kListProperties[r.byte() % kListProperties.size()]);
            const Datum value = readValue(r, nesting + 1);
            if (!isContainer(value)) list.callv(sym::kAddProp, {name, value});
        }
        return list;
    }
    default:
        return Datum();
    }
}

void Runner::step(Reader& r) {
    --budget_;
    switch (r.byte() % kOpCount) {
    case kOpTick:
        clock_.advance(1 + r.byte());
        movie->tick();
        break;
    case kOpPenMove: {
        const uint8_t cell = r.byte();
        platform_.penH = (cell % 8) * kCell + 4 + (cell >> 6) * 3;
        platform_.penV = (cell / 8 % 8) * kCell + 4;
        movie->handleInput(1000);
        break;
    }
    case kOpPenDown:
        movie->handleInput(static_cast<int32_t>(engine::kMouseDownBit));
        break;
    case kOpPenUp:
        movie->handleInput(static_cast<int32_t>(engine::kMouseUpBit));
        break;
    case kOpRollover:
        movie->checkRollover();
        break;
    case kOpGo: {
        const int g = r.byte() % 14;
        if (g < 10)
            engine::goToFrame(g);
        else if (g < 13)
            engine::go(values::symbolValue(g == 10 ? sym::kNext : g == 11 ? sym::kPrevious : sym::kLoop));
        else
            engine::go(Datum("five"));
        break;
    }
    case kOpUpdateStage:
        engine::updateStage();
        break;
    case kOpNextFrame:
        movie->nextFrame();
        break;
    case kOpSetProp: {
        const Datum target = readTarget(r);
        const int32_t property = kProperties[r.byte() % kProperties.size()];
        const Datum value = readValue(r, 0);
        if (isContainer(target) && isContainer(value)) break;
        target.setProp(property, value);
        break;
    }
    case kOpGetProp: {
        const Datum target = readTarget(r);
        const int32_t property = kProperties[r.byte() % kProperties.size()];
        registers_[r.byte() % kRegisters] = target.getProp(property);
        break;
    }
    case kOpCall: {
        const Datum target = readTarget(r);
        const int32_t method = kMethods[r.byte() % kMethods.size()];
        const int count = r.byte() % 5;
        std::vector<Datum> args;
        bool containerArgument = false;
        for (int i = 0; i < count; ++i) {
            args.push_back(readValue(r, 0));
            containerArgument = containerArgument || isContainer(args.back());
        }
        const uint8_t destination = r.byte() % kRegisters;
        // A list may be passed to a method of anything but a list.
        if (isContainer(target) && containerArgument) break;
        std::vector<Datum*> pointers;
        for (Datum& a : args)
            pointers.push_back(&a);
        registers_[destination] = target.object()->callv(method, count, pointers.data());
        break;
    }
    case kOpStore: {
        const uint8_t destination = r.byte() % kRegisters;
        registers_[destination] = readValue(r, 0);
        break;
    }
    case kOpHandler: {
        const int slot = r.byte() % kSlots;
        const int event = r.byte() % static_cast<int>(kEvents.size());
        const size_t length = r.byte() % (kMaxHandlerBytes + 1);
        handlers_[slot][event] = r.take(length);
        break;
    }
    case kOpFault: {
        const uint8_t kind = r.byte();
        const uint8_t n = r.byte();
        switch (kind % 4) {
        case 0:
            platform::failNthCall(platform::FaultSite::ImageCreation, 1 + n % 16, platform::FaultMode::Once);
            break;
        case 1:
            platform::failNthCall(platform::FaultSite::ImageCreation, 1 + n % 16, platform::FaultMode::FromThenOn);
            break;
        case 2:
            graphics::setPixelMemoryLimit(graphics::pixelMemoryInUse() + size_t{n} * 16);
            break;
        default:
            platform::clearFaults();
            graphics::setPixelMemoryLimit(std::numeric_limits<size_t>::max());
            break;
        }
        break;
    }
    case kOpKey: {
        const bool down = (r.byte() & 1) != 0;
        platform_.keyCode = r.byte();
        movie->handleInput(static_cast<int32_t>(down ? engine::kKeyDownBit : engine::kKeyUpBit));
        break;
    }
    case kOpActor: {
        values::List& actors = movie->actorList();
        if ((r.byte() & 1) != 0) {
            if (actors.count() < 8) actors.append(Datum(new FuzzScript(*this, kActorSlot, 0, 0), values::adoptRef));
        } else if (actors.count() > 0) {
            actors.deleteAt(actors.count());
        }
        break;
    }
    case kOpPlaySound: {
        const int32_t channel = 1 + r.byte() % 8;
        engine::playSound(channel, (r.byte() & 1) != 0 ? Datum(kSound) : Datum(0));
        break;
    }
    default:
        break;
    }
}

// ---- Seeds ------------------------------------------------------------------

// The index of a method in kMethods.
uint8_t methodIndex(int32_t method) {
    uint8_t index = 0;
    while (kMethods[index] != method)
        ++index;
    return index;
}

// Hand-made programs: rollover between two sprites with a mouseLeave handler
// that goes elsewhere or updates the stage, image methods on member pictures
// while an allocation fails, the text member's image and the text sprite's
// drawing while one fails, and new(#bitmap) with lists taken from sprites.
std::vector<std::pair<std::string, std::vector<uint8_t>>> seedPrograms() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    // Header: tempo 60; bitmap sprites in channels 1 and 2 side by side on
    // frames 1 and 2, handling the rollover events; a text sprite in channel
    // 3 on every frame.
    const std::vector<uint8_t> header = {1,
                                         3,
                                         /* span 1 */ 1,
                                         0,
                                         1,
                                         kBitmap16 - 1,
                                         0,
                                         0x00,
                                         0x07,
                                         /* span 2 */ 2,
                                         0,
                                         1,
                                         kBitmap8 - 1,
                                         1,
                                         0x00,
                                         0x07,
                                         /* span 3 */ 3,
                                         0,
                                         7,
                                         kText8 - 1,
                                         9,
                                         0x00,
                                         0x00};
    const auto with = [&](std::vector<uint8_t> body) {
        std::vector<uint8_t> all = header;
        all.insert(all.end(), body.begin(), body.end());
        return all;
    };
    // Slot 0's mouseLeave goes to frame 5, where neither bitmap sprite lives;
    // the pen moves from sprite 1 onto sprite 2 between two rollover checks.
    seeds.emplace_back("rolloverGo", with({kOpHandler, 0, 9, 2, kOpGo, 5, kOpTick, 20, kOpPenMove, 0, kOpRollover,
                                           kOpPenMove, 1, kOpRollover, kOpTick, 20}));
    // Slot 0's mouseLeave updates the stage while sprite 2 waits for a text
    // member in place of its bitmap.
    seeds.emplace_back("rolloverUpdateStage",
                       with({kOpHandler, 0, 9, 1, kOpUpdateStage, kOpTick, 20, kOpPenMove, 0, kOpRollover, kOpSetProp,
                             1, 2, 18, 8, kText8, kOpPenMove, 1, kOpRollover}));
    // Each image method that makes a new image, on each bitmap member's
    // picture (held in register 0) with the next image allocation failing.
    std::vector<uint8_t> images = {kOpTick, 20};
    for (const int32_t method :
         {sym::kDuplicate, sym::kCrop, sym::kTrimWhiteSpace, sym::kCreateMatte, sym::kExtractAlpha, sym::kCreateMask}) {
        for (const int32_t member : {kBitmap16, kBitmap8, kBitmap32, kBitmap24}) {
            const auto m = static_cast<uint8_t>(member);
            images.insert(images.end(), {kOpStore, 0, 13, m, kOpFault, 0, 0, kOpCall, 0, 0, methodIndex(method)});
            if (method == sym::kCrop)
                images.insert(images.end(), {1, 6, 1, 1, 8, 8, 1});
            else
                images.insert(images.end(), {0, 1});
            images.insert(images.end(), {kOpFault, 3, 0});
        }
    }
    seeds.emplace_back("memberImageMethods", with(images));
    // The text member's image with the next allocation failing; then the
    // text sprite moved and redrawn with its first and second allocations
    // failing.
    seeds.emplace_back("textImage", with({kOpTick,
                                          20,
                                          kOpFault,
                                          0,
                                          0,
                                          kOpGetProp,
                                          2,
                                          kText8,
                                          25,
                                          0,
                                          kOpFault,
                                          3,
                                          0,
                                          kOpSetProp,
                                          1,
                                          3,
                                          0,
                                          0,
                                          40,
                                          kOpFault,
                                          0,
                                          1,
                                          kOpUpdateStage,
                                          kOpFault,
                                          3,
                                          0,
                                          kOpSetProp,
                                          1,
                                          3,
                                          0,
                                          0,
                                          60,
                                          kOpFault,
                                          0,
                                          2,
                                          kOpUpdateStage,
                                          kOpFault,
                                          3,
                                          0}));
    // The text sprite drawn with ink 33 (through a colour image, made at
    // its first drawing) while its first allocation fails; then again after
    // the text member was unloaded, with the first or second allocation failing.
    std::vector<uint8_t> textInk = header;
    textInk[2 + 2 * 7 + 4] = 9 | 2 << 6;
    textInk.insert(textInk.end(), {kOpFault, 0, 0, kOpTick, 20, kOpFault, 3, 0});
    for (const uint8_t n : {0, 1})
        textInk.insert(textInk.end(),
                       {kOpCall, 2, kText8, methodIndex(sym::kUnload), 0, 0, kOpSetProp, 1, 3, 0, 0,
                        static_cast<uint8_t>(20 + 8 * n), kOpFault, 0, n, kOpUpdateStage, kOpFault, 3, 0});
    seeds.emplace_back("textInk", textInk);
    // Drawing on the stage's image: copyPixels of member 2's picture with a
    // property list (ink, mask image, blend level), fill with an oval and
    // draw; then sprite 1 maps points and meets sprite 2.
    const uint8_t copyPixels = methodIndex(sym::kCopyPixels);
    const uint8_t fill = methodIndex(sym::kFill);
    const uint8_t draw = methodIndex(sym::kDraw);
    const uint8_t toMember = methodIndex(sym::kMapStageToMember);
    const uint8_t toStage = methodIndex(sym::kMapMemberToStage);
    const uint8_t intersects = methodIndex(sym::kIntersects);
    const uint8_t within = methodIndex(sym::kWithin);
    std::vector<uint8_t> drawing = {kOpTick, 20, kOpStore, 0, 12};
    drawing.insert(drawing.end(), {kOpCall, 0, 0, copyPixels, 4, 13, kBitmap16, 6, 0, 0, 16, 16, 6, 0, 0, 16, 16});
    drawing.insert(drawing.end(), {14, 3, 0, 0, 33, 3, 13, kBitmap8, 4, 0, 100, 1});
    drawing.insert(drawing.end(),
                   {kOpCall, 0, 0, fill, 2, 6, 8, 8, 40, 40, 14, 3, 6, 3, 5, 1, 7, 255, 0, 0, 7, 0, 2, 1});
    drawing.insert(drawing.end(), {kOpCall, 0, 0, draw, 2, 6, 0, 0, 30, 30, 7, 0, 255, 0, 1});
    drawing.insert(drawing.end(), {kOpCall, 1, 1, toMember, 1, 5, 0, 2, kOpCall, 1, 1, toStage, 1, 5, 9, 2});
    drawing.insert(drawing.end(), {kOpCall, 1, 1, intersects, 1, 9, 2, 3, kOpCall, 1, 2, within, 1, 9, 1, 3});
    drawing.insert(drawing.end(), {kOpTick, 20});
    seeds.emplace_back("stageDrawing", with(drawing));
    // new(#bitmap) into register 0, its image set from the stage's; sprite 1's
    // behaviour list gets a sprite appended; sprite 2's rect; frames go by.
    seeds.emplace_back("newBitmapAndLists", with({kOpCall,    3,
                                                  0,          methodIndex(sym::kNew),
                                                  1,          3,
                                                  0,          0,
                                                  kOpSetProp, 0,
                                                  0,          25,
                                                  12,         kOpGetProp,
                                                  1,          1,
                                                  24,         1,
                                                  kOpCall,    0,
                                                  1,          methodIndex(sym::kAppend),
                                                  1,          9,
                                                  2,          2,
                                                  kOpGetProp, 1,
                                                  2,          20,
                                                  3,          kOpTick,
                                                  20,         kOpTick,
                                                  20}));
    return seeds;
}

void writeSeeds(const char* folder) {
    for (const auto& [name, bytes] : seedPrograms())
        writeFile(std::filesystem::path(folder) / name, bytes);
    std::printf("script_calls: %zu seeds written to %s\n", seedPrograms().size(), folder);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("KESTREL_SCRIPT_CALLS_SEEDS")) {
        writeSeeds(folder);
        std::exit(0);
    }
    values::setConstantValues();
    writeMediaFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sound::AudioDevice device(std::make_unique<platform::RecordingWaveOutput>(), 22050, true);
    sound::theAudioDevice = &device;
    platform::clearFaults();
    graphics::setPixelMemoryLimit(std::numeric_limits<size_t>::max());

    platform::ManualClock clock(10000);
    QuietWindow window;
    platform::PlatformObject platformObject(clock, &window);
    platform::thePlatform = &platformObject;
    Runner runner(clock, platformObject);
    Reader program{{data, size}};
    {
        // The spans keep pointers into their streams: these outlive the movie.
        std::deque<std::vector<int32_t>> streams;
        FuzzMovie movie(runner, program, streams);
        runner.movie = &movie;
        movie.open();
        runner.run(program);
        runner.stop();
        platform::clearFaults();
        graphics::setPixelMemoryLimit(std::numeric_limits<size_t>::max());
    }
    platform::thePlatform = nullptr;
    return 0;
}
