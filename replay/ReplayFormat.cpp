/*
 * Turns replay records into bytes and back, and writes and parses the text header before them. A
 * record begins with a tag byte, the kind in its low four bits and an argument in its high four;
 * larger values follow as varints. Times and pen positions are stored as differences from values
 * in CodingState, so writer and reader must pass through the same records in the same order from
 * equal states. The state also carries a running hash, whose low byte is stored in RoundEnd and
 * End records as a check.
 */
#include "replay/ReplayFormat.h"

#include <charconv>
#include <cstdio>

namespace kestrel::replay {

namespace {

using platform::MessageKind;

// The argument that says "the value follows as a varint".
constexpr uint8_t kFollows = 15;

// These numbers and those below are stored in the tag's argument; changing one changes what
// existing replays mean.
constexpr uint8_t kPenMove = 0, kPenDown = 1, kPenUp = 2;
// The type takes the low two bits and kExtended is a flag above them: an extended key-up is 1 | 4
// = 5.
constexpr uint8_t kKeyDown = 0, kKeyUp = 1, kChar = 2, kExtended = 4;
constexpr uint8_t kSetFocus = 0, kKillFocus = 1, kLowMemory = 2, kQuitButton = 3;
constexpr uint8_t kNoFile = 0, kFileBytes = 1;

// Moves the sign into the lowest bit, so that small negative numbers make short varints too: 0,
// -1, 1, -2 become 0, 1, 2, 3.
uint32_t zigzag(int32_t v) { return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31); }
int32_t unzigzag(uint32_t v) { return static_cast<int32_t>((v >> 1) ^ (0u - (v & 1u))); }

// Subtracts as unsigned, where overflow wraps instead of being undefined. wrappedSum undoes it
// exactly: the step from INT32_MIN to INT32_MAX is stored as -1, and adding -1 wraps back to
// INT32_MAX.
int32_t wrappedDifference(int32_t to, int32_t from) {
    return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
}
int32_t wrappedSum(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Appends one record to out, and on destruction folds that record's bytes, from start_ on, into
// the state's hash. One Encoder serves one record; the decoder must update its hash over the same
// bytes.
class Encoder {
  public:
    Encoder(std::string& out, CodingState& state) : out_(out), state_(state), start_(out.size()) {}
    ~Encoder() {
        for (size_t i = start_; i < out_.size(); ++i)
            state_.hash = (state_.hash ^ static_cast<uint8_t>(out_[i])) * 0x01000193u;
    }
    // A copy would fold the same bytes into the hash twice.
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Kind number 3 with argument 2 gives 0x23. The argument has four bits, so it must not exceed
    // 15.
    void tag(RecordKind kind, uint8_t argument) {
        out_ += static_cast<char>(static_cast<uint8_t>(kind) | static_cast<uint8_t>(argument << 4));
    }
    // Seven bits to a byte, the lowest first, with the top bit set on every byte but the last: 300
    // becomes 0xAC 0x02.
    void varint(uint32_t v) {
        while (v >= 0x80) {
            out_ += static_cast<char>((v & 0x7F) | 0x80);
            v >>= 7;
        }
        out_ += static_cast<char>(v);
    }
    // The length goes first, so the text may hold any bytes, line breaks and nulls included.
    void bytes(std::string_view b) {
        varint(static_cast<uint32_t>(b.size()));
        out_ += b;
    }
    // A difference: in the argument when it is small, else after the tag.
    void difference(RecordKind kind, int32_t d) {
        // 0 to 14 fit into the tag, since 15 is the marker. A difference of 15 takes the marker
        // and the varint 30, and a negative one takes the longer form as well.
        if (d >= 0 && d < kFollows) {
            tag(kind, static_cast<uint8_t>(d));
        } else {
            tag(kind, kFollows);
            varint(zigzag(d));
        }
    }
    // The check byte: the hash of every byte before it.
    void check() {
        // Works on a copy of the hash: the destructor later adds these bytes and the check byte to
        // the state, and changing the state here would count them twice.
        uint32_t h = state_.hash;
        for (size_t i = start_; i < out_.size(); ++i)
            h = (h ^ static_cast<uint8_t>(out_[i])) * 0x01000193u;
        out_ += static_cast<char>(h & 0xFF);
    }

  private:
    std::string& out_;
    CodingState& state_;
    size_t start_;
};

// Reads one record from its own position, leaving the caller's offset alone. After a false return,
// damaged() tells malformed bytes, with the reason in error, from bytes that simply ran out.
class Decoder {
  public:
    Decoder(std::span<const uint8_t> bytes, size_t offset, std::string& error)
        : bytes_(bytes), at_(offset), error_(error) {}

    // False at the end of the bytes (truncated) or on a malformed varint (damaged_).
    bool byte(uint8_t& b) {
        if (at_ >= bytes_.size()) return false;
        b = bytes_[at_++];
        return true;
    }
    bool varint(uint32_t& v) {
        v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            uint8_t b = 0;
            if (!byte(b)) return false;
            // Only bits 28 to 31 are left for the fifth byte. A value above 0x0F has bits beyond
            // those or asks for a sixth byte.
            if (shift == 28 && b > 0x0F) return damage("a number longer than 32 bits");
            v |= static_cast<uint32_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) return true;
        }
        return false; // not reached: the fifth byte ends the number or is damage
    }
    bool signedVarint(int32_t& v) {
        uint32_t u = 0;
        if (!varint(u)) return false;
        v = unzigzag(u);
        return true;
    }
    bool difference(uint8_t argument, int32_t& d) {
        if (argument != kFollows) {
            d = argument;
            return true;
        }
        return signedVarint(d);
    }
    bool bytes(uint32_t limit, const char* what, std::string& out) {
        uint32_t size = 0;
        if (!varint(size)) return false;
        // Tested before the remaining length, so that an oversized number is reported as damage
        // and not mistaken for a replay that was cut off.
        if (size > limit)
            return damage(std::string(what) + " of " + std::to_string(size) + " bytes, more than " +
                          std::to_string(limit));
        // Written as a subtraction because at_ + size could overflow where size_t has 32 bits; at_
        // never passes the end here.
        if (bytes_.size() - at_ < size) return false;
        out.assign(reinterpret_cast<const char*>(bytes_.data() + at_), size);
        at_ += size;
        return true;
    }
    // Takes the hash as it stood before this record and adds the record's bytes read so far, which
    // repeats what Encoder::check did before it appended the byte.
    bool check(uint32_t hash, size_t recordStart) {
        for (size_t i = recordStart; i < at_; ++i)
            hash = (hash ^ bytes_[i]) * 0x01000193u;
        uint8_t stored = 0;
        if (!byte(stored)) return false;
        if (stored != (hash & 0xFF)) return damage("the check byte does not match the records before it");
        return true;
    }
    // Returns false so that a reader can record the reason and fail in one statement.
    bool damage(std::string why) {
        damaged_ = true;
        error_ = std::move(why);
        return false;
    }

    bool damaged() const { return damaged_; }
    size_t at() const { return at_; }

  private:
    std::span<const uint8_t> bytes_;
    size_t at_;
    std::string& error_;
    bool damaged_ = false;
};

std::string hex16(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// from_chars stops at the first character it cannot use, so the end is compared too: "16" passes,
// while "16 bit" and an empty text fail.
bool parseNumber(std::string_view text, int32_t& value) {
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
    return failed == std::errc() && end == text.data() + text.size();
}

} // namespace

// The three kinds refused here have no coding of their own: inputRecord would make each a Signal,
// and encodeRecord would write that as the quit button.
bool isRecordedInput(MessageKind kind) {
    return kind != MessageKind::Close && kind != MessageKind::Quit && kind != MessageKind::Paint;
}

Record inputRecord(const platform::WindowMessage& message) {
    Record r;
    switch (message.kind) {
    case MessageKind::PenMove:
    case MessageKind::PenDown:
    case MessageKind::PenUp:
        r.kind = RecordKind::Pen;
        break;
    case MessageKind::KeyDown:
    case MessageKind::KeyUp:
    case MessageKind::Char:
        r.kind = RecordKind::Key;
        break;
    case MessageKind::Command:
        r.kind = RecordKind::Command;
        break;
    default:
        r.kind = RecordKind::Signal;
        break;
    }
    r.message = message;
    return r;
}

void encodeRecord(const Record& record, CodingState& state, std::string& out) {
    Encoder e(out, state);
    const platform::WindowMessage& m = record.message;
    switch (record.kind) {
    case RecordKind::Clock:
        // After a reading of 1000, 1007 takes one byte with the argument 7; 1016 takes two, the
        // marker and the varint 32.
        e.difference(record.kind, wrappedDifference(record.value, state.clockMs));
        state.clockMs = record.value;
        break;
    case RecordKind::FrameShown:
        e.difference(record.kind, wrappedDifference(record.value, state.frameMs));
        state.frameMs = record.value;
        break;
    case RecordKind::RoundEnd:
        // Measured from the last clock reading, but state.clockMs stays unchanged. decodeRecord
        // does the same; if only one side moved it, the later clock readings would come out wrong.
        e.difference(record.kind, wrappedDifference(record.value, state.clockMs));
        e.check();
        break;
    case RecordKind::End:
        e.tag(record.kind, 0);
        e.check();
        break;
    case RecordKind::Pen:
        e.tag(record.kind, m.kind == MessageKind::PenDown ? kPenDown
                           : m.kind == MessageKind::PenUp ? kPenUp
                                                          : kPenMove);
        // A move from (100, 50) to (97, 52) is stored as -3 and 2, which zigzag turns into 5 and
        // 4.
        e.varint(zigzag(wrappedDifference(m.x, state.penX)));
        e.varint(zigzag(wrappedDifference(m.y, state.penY)));
        state.penX = m.x;
        state.penY = m.y;
        break;
    case RecordKind::Key: {
        const uint8_t type = m.kind == MessageKind::KeyDown ? kKeyDown : m.kind == MessageKind::KeyUp ? kKeyUp : kChar;
        e.tag(record.kind, static_cast<uint8_t>(type | (m.extended ? kExtended : 0)));
        e.varint(m.key);
        break;
    }
    case RecordKind::Signal:
        e.tag(record.kind, m.kind == MessageKind::SetFocus    ? kSetFocus
                           : m.kind == MessageKind::KillFocus ? kKillFocus
                           : m.kind == MessageKind::LowMemory ? kLowMemory
                                                              : kQuitButton);
        break;
    case RecordKind::Command:
        e.tag(record.kind, 0);
        e.varint(zigzag(m.value));
        break;
    case RecordKind::TextFile:
        // A missing file has only its name, while an empty one has the length 0 after it, so the
        // two stay distinct when read back.
        e.tag(record.kind, record.text ? kFileBytes : kNoFile);
        e.bytes(record.name);
        if (record.text) e.bytes(*record.text);
        break;
    case RecordKind::MessageBox:
        e.tag(record.kind, static_cast<uint8_t>(record.value));
        break;
    }
}

// Reads the record at offset. On Ok, offset, state and record all move on together; otherwise none
// of them changes, so a caller may try again from the same place. The error is set only for
// damage.
DecodeResult decodeRecord(std::span<const uint8_t> bytes, size_t& offset, CodingState& state, Record& record,
                          std::string& error) {
    Decoder d(bytes, offset, error);
    CodingState next = state;
    Record r;
    const auto result = [&](bool complete) {
        if (complete) {
            // The check byte is included, just as in the Encoder's destructor.
            for (size_t i = offset; i < d.at(); ++i)
                next.hash = (next.hash ^ bytes[i]) * 0x01000193u;
            state = next;
            offset = d.at();
            record = std::move(r);
            return DecodeResult::Ok;
        }
        return d.damaged() ? DecodeResult::Damaged : DecodeResult::Truncated;
    };
    uint8_t tag = 0;
    if (!d.byte(tag)) return result(false);
    const uint8_t kind = tag & 0x0F;
    const auto argument = static_cast<uint8_t>(tag >> 4);
    // Kind 0 is not a valid record, so a zero tag can only be padding. Zeros up to the end count
    // as truncation; any other byte after them counts as damage.
    if (tag == 0) {
        // The writer's unused room, left by a run that did not close its replay.
        for (size_t i = offset; i < bytes.size(); ++i)
            if (bytes[i] != 0) {
                d.damage("a zero byte where a record begins, and records after it");
                return result(false);
            }
        return result(false);
    }
    // Tested before the cast: the switch below has no default, so an unknown kind would otherwise
    // pass as a complete record.
    if (kind == 0 || kind >= kRecordKinds) {
        d.damage("an unknown record kind " + std::to_string(kind));
        return result(false);
    }
    r.kind = static_cast<RecordKind>(kind);
    platform::WindowMessage& m = r.message;
    const auto bad = [&](const char* what) {
        d.damage(std::string(what) + " " + std::to_string(argument));
        return result(false);
    };
    switch (r.kind) {
    case RecordKind::Clock:
    case RecordKind::FrameShown: {
        int32_t delta = 0;
        if (!d.difference(argument, delta)) return result(false);
        // Refers into next and not state, so a new time takes effect only once the whole record
        // has been read.
        int32_t& last = r.kind == RecordKind::Clock ? next.clockMs : next.frameMs;
        last = wrappedSum(last, delta);
        r.value = last;
        break;
    }
    case RecordKind::RoundEnd: {
        int32_t delta = 0;
        if (!d.difference(argument, delta)) return result(false);
        r.value = wrappedSum(next.clockMs, delta);
        if (!d.check(state.hash, offset)) return result(false);
        break;
    }
    case RecordKind::End:
        if (argument != 0) return bad("the end of the run with the argument");
        if (!d.check(state.hash, offset)) return result(false);
        break;
    case RecordKind::Pen: {
        if (argument > kPenUp) return bad("a pen record of the type");
        m.kind = argument == kPenDown ? MessageKind::PenDown
                 : argument == kPenUp ? MessageKind::PenUp
                                      : MessageKind::PenMove;
        int32_t dx = 0;
        int32_t dy = 0;
        if (!d.signedVarint(dx) || !d.signedVarint(dy)) return result(false);
        next.penX = m.x = wrappedSum(next.penX, dx);
        next.penY = m.y = wrappedSum(next.penY, dy);
        break;
    }
    case RecordKind::Key: {
        const uint8_t type = argument & 3;
        // Lets through 0, 1, 2 and, with the extended flag, 4, 5, 6. The type 3 and the unused top
        // bit are damage.
        if (type > kChar || argument > (kChar | kExtended)) return bad("a key record of the type");
        m.kind = type == kKeyDown ? MessageKind::KeyDown : type == kKeyUp ? MessageKind::KeyUp : MessageKind::Char;
        m.extended = (argument & kExtended) != 0;
        if (!d.varint(m.key)) return result(false);
        break;
    }
    case RecordKind::Signal:
        if (argument > kQuitButton) return bad("a signal of the type");
        m.kind = argument == kSetFocus    ? MessageKind::SetFocus
                 : argument == kKillFocus ? MessageKind::KillFocus
                 : argument == kLowMemory ? MessageKind::LowMemory
                                          : MessageKind::QuitButton;
        break;
    case RecordKind::Command:
        if (argument != 0) return bad("a command with the argument");
        m.kind = MessageKind::Command;
        if (!d.signedVarint(m.value)) return result(false);
        break;
    case RecordKind::TextFile:
        if (argument > kFileBytes) return bad("a text file record of the type");
        if (!d.bytes(kMaxNameBytes, "a file name", r.name)) return result(false);
        if (argument == kFileBytes) {
            // Makes the text present before its bytes are read, so a file of length 0 comes back
            // as empty rather than missing.
            r.text.emplace();
            if (!d.bytes(kMaxTextBytes, "a text file", *r.text)) return result(false);
        }
        break;
    case RecordKind::MessageBox:
        if (argument > static_cast<uint8_t>(platform::MessageBoxAnswer::No)) return bad("a message box answer");
        r.value = argument;
        break;
    }
    return result(true);
}

// Takes in the bytes in order, wrapping at 64 bits; an empty container gives the starting value
// and the size 0.
MediaIdentity mediaIdentity(std::span<const uint8_t> container) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const uint8_t b : container)
        hash = (hash ^ b) * 0x100000001B3ull;
    return {container.size(), hash};
}

std::string mediaText(const MediaIdentity& media) { return hex16(media.hash) + " " + std::to_string(media.sizeBytes); }

// The empty line ends the header for parseHeader. A line break inside a value would therefore
// split its line, and two in a row would end the header early.
std::string headerText(const Header& header) {
    std::string text = std::string(kMagic) + " " + std::to_string(header.formatVersion) + "\n";
    text += "program: " + header.program + "\n";
    text += "media: " + header.media + "\n";
    text += "display: " + std::to_string(header.depth) + "\n";
    text += "date: " + header.date + "\n";
    text += "run: " + header.run + "\n";
    text += "\n";
    return text;
}

// Reads the header and sets bodyOffset to the first byte after its empty line. On failure it
// returns nothing, leaves bodyOffset alone and puts the reason into error.
std::optional<Header> parseHeader(std::span<const uint8_t> bytes, size_t& bodyOffset, std::string& error) {
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), std::min(bytes.size(), kMaxHeaderBytes));
    const size_t blank = all.find("\n\n");
    // Asked before the missing end is reported, so that some other kind of file is called not a
    // replay.
    if (!all.starts_with(std::string(kMagic) + " ")) {
        error = "not a replay (it does not begin with \"" + std::string(kMagic) + "\")";
        return std::nullopt;
    }
    if (blank == std::string_view::npos) {
        error = "the header does not end within " + std::to_string(kMaxHeaderBytes) + " bytes";
        return std::nullopt;
    }
    // Keeps the line break of the last line, so that each search for one in the loop finds it.
    const std::string_view text = all.substr(0, blank + 1);
    Header h;
    bool hasProgram = false, hasMedia = false, hasDisplay = false;
    size_t lineStart = 0;
    for (size_t lineNumber = 1; lineStart < text.size(); ++lineNumber) {
        const size_t end = text.find('\n', lineStart);
        const std::string_view line = text.substr(lineStart, end - lineStart);
        lineStart = end + 1;
        if (lineNumber == 1) {
            if (!parseNumber(line.substr(kMagic.size() + 1), h.formatVersion)) {
                error = "the first line is \"" + std::string(line) + "\", expected \"" + std::string(kMagic) + " " +
                        std::to_string(kFormatVersion) + "\"";
                return std::nullopt;
            }
            // Settled on the first line, before the lines of another format are read by this
            // format's rules.
            if (h.formatVersion != kFormatVersion) {
                error = "a replay of format " + std::to_string(h.formatVersion) + "; this program reads format " +
                        std::to_string(kFormatVersion);
                return std::nullopt;
            }
            continue;
        }
        // Splits at the first colon and space, so a value may hold more of them: "run: a: b" gives
        // the value "a: b".
        const size_t colon = line.find(": ");
        if (colon == std::string_view::npos) {
            error = "header line " + std::to_string(lineNumber) + " is not \"name: value\"";
            return std::nullopt;
        }
        const std::string_view name = line.substr(0, colon);
        const std::string value(line.substr(colon + 2));
        if (name == "program") {
            h.program = value;
            hasProgram = true;
        } else if (name == "media") {
            h.media = value;
            hasMedia = true;
        } else if (name == "display") {
            if (!parseNumber(value, h.depth) || (h.depth != 16 && h.depth != 32)) {
                error = "the display is \"" + value + "\", expected 16 or 32";
                return std::nullopt;
            }
            hasDisplay = true;
        } else if (name == "date") {
            h.date = value;
        } else if (name == "run") {
            h.run = value;
        } // lines of later versions are left to them
    }
    // The date and run lines may be missing; these three may not.
    for (const auto& [has, name] : {std::pair{hasProgram, "program"}, {hasMedia, "media"}, {hasDisplay, "display"}}) {
        if (!has) {
            error = std::string("the header has no \"") + name + "\" line";
            return std::nullopt;
        }
    }
    // Steps over both line breaks: with blank at 99, the records begin at 101.
    bodyOffset = blank + 2;
    return h;
}

// Gives a short phrase to put into a message. Apart from the kind it uses only the message's kind
// and the file's name, so times, positions and keys do not show.
std::string describe(const Record& record) {
    switch (record.kind) {
    case RecordKind::Clock:
        return "a clock reading";
    case RecordKind::RoundEnd:
        return "the end of a loop round";
    case RecordKind::Pen:
        return record.message.kind == MessageKind::PenDown ? "a pen down"
               : record.message.kind == MessageKind::PenUp ? "a pen up"
                                                           : "a pen move";
    case RecordKind::Key:
        return record.message.kind == MessageKind::Char ? "a typed character" : "a key";
    case RecordKind::Signal:
        return record.message.kind == MessageKind::SetFocus    ? "the focus gained"
               : record.message.kind == MessageKind::KillFocus ? "the focus lost"
               : record.message.kind == MessageKind::LowMemory ? "a low-memory warning"
                                                               : "the quit button";
    case RecordKind::Command:
        return "a menu command";
    case RecordKind::TextFile:
        return "the text file \"" + record.name + "\" read";
    case RecordKind::MessageBox:
        return "a message box answered";
    case RecordKind::FrameShown:
        return "a frame shown";
    case RecordKind::End:
        return "the end of the run";
    }
    return "a record";
}

} // namespace kestrel::replay
