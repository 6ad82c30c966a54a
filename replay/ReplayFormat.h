#pragma once
// The replay file: a few lines of text a person can read (the header), a
// blank line, then the records of the run in the order they happened. Each
// record is a tag byte (kind in the low four bits, a small argument in the
// high four) and its operands as LEB128 varints, signed ones zigzag coded;
// times and pen positions are differences from the record before of their
// kind. Every round's end and the end of the run carry a check byte, the low
// byte of the FNV-1a hash of all record bytes before it. A round's end
// carries the loop's time as it ended (which paces what runs on virtual
// time in a replay, the sound output), as a difference from the last clock
// reading. docs/replay-format.md
// describes the layout byte by byte.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/Window.h"
#include "platform/WindowMessage.h"

namespace kestrel::replay {

// The first line's words, before the format's version number.
inline constexpr std::string_view kMagic = "KESTREL REPLAY";
inline constexpr int32_t kFormatVersion = 1;
// The header's text ends within this many bytes.
inline constexpr size_t kMaxHeaderBytes = 4096;
// The longest file name and text file a record may carry.
inline constexpr uint32_t kMaxNameBytes = 4096;
inline constexpr uint32_t kMaxTextBytes = 16 * 1024 * 1024;

// Kind 0 begins no record: a zero byte where a record would begin, and every
// byte after it zero, is room the writer had taken but not used.
enum class RecordKind : uint8_t {
    Clock = 1,      // a reading of the movie's clock, ms
    RoundEnd = 2,   // the end of a round of the message loop, at the loop's time ms
    Pen = 3,        // pen move, down or up at (x, y)
    Key = 4,        // key down, key up or character
    Signal = 5,     // focus gained or lost, low memory, the quit button
    Command = 6,    // a menu command
    TextFile = 7,   // a text file read: its name and its bytes, or none
    MessageBox = 8, // the answer to a message box
    FrameShown = 9, // a frame entry presented, ms since the run's first clock reading
    End = 10,       // the run ended
};
inline constexpr uint8_t kRecordKinds = 11;

// One record. `value` is the time (Clock, RoundEnd, FrameShown) or the
// answer (MessageBox); `message` the input (Pen, Key, Signal, Command); `name` and
// `text` the file read (TextFile).
struct Record {
    RecordKind kind = RecordKind::End;
    int32_t value = 0;
    platform::WindowMessage message;
    std::string name;
    std::optional<std::string> text;
};

// What the records before this one left for the next one's differences.
struct CodingState {
    int32_t clockMs = 0;
    int32_t frameMs = 0;
    int32_t penX = 0;
    int32_t penY = 0;
    uint32_t hash = 0x811C9DC5u; // FNV-1a of every record byte so far
};

// Whether records of `kind` carry a window message.
inline bool isInputKind(RecordKind kind) {
    return kind == RecordKind::Pen || kind == RecordKind::Key || kind == RecordKind::Signal ||
           kind == RecordKind::Command;
}

// Whether a window message comes from outside the movie and is recorded:
// input, focus, low memory, commands and the quit button; not the closes,
// quits and paints that the program makes itself.
bool isRecordedInput(platform::MessageKind kind);

// The record of an input message (isRecordedInput).
Record inputRecord(const platform::WindowMessage& message);

// Appends the bytes of `record` to `out`, moving `state` past it.
void encodeRecord(const Record& record, CodingState& state, std::string& out);

enum class DecodeResult {
    Ok,
    Truncated, // the bytes end inside the record, or only zero bytes are left
    Damaged,   // the bytes cannot be a record (`error` says why)
};

// Reads the record at `offset` in `bytes` into `record`, moving `offset` and
// `state` past it. On Truncated or Damaged neither moves.
DecodeResult decodeRecord(std::span<const uint8_t> bytes, size_t& offset, CodingState& state, Record& record,
                          std::string& error);

// The identity of the media a run played: size and FNV-1a 64-bit hash.
struct MediaIdentity {
    uint64_t sizeBytes = 0;
    uint64_t hash = 0;
    bool operator==(const MediaIdentity&) const = default;
};
MediaIdentity mediaIdentity(std::span<const uint8_t> container);
// "<16 hex digits> <size>", as the header writes it.
std::string mediaText(const MediaIdentity& media);

struct Header {
    int32_t formatVersion = kFormatVersion;
    std::string program; // the program and its version: "kestrel 0.1"
    std::string media;   // mediaText of the container
    int32_t depth = 16;  // the display: 16 or 32 bits
    std::string date;    // when the recording began, UTC, ISO 8601
    std::string run;     // how the run was started, for people
};

// The header's text, ending with its blank line.
std::string headerText(const Header& header);

// Reads the header at the start of `bytes`; `bodyOffset` is where the records
// begin. Nothing, with the reason in `error`, when it is not a replay, is of
// another format version, or lacks a line the replay needs.
std::optional<Header> parseHeader(std::span<const uint8_t> bytes, size_t& bodyOffset, std::string& error);

// The record's kind as a person would say it: "a clock reading", "a pen move".
std::string describe(const Record& record);

} // namespace kestrel::replay
