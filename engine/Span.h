#pragma once
// The score's unit: one channel's run of frames with its stream of property
// settings, and the shared holder through which the movie and every sprite made
// for the span refer to it. The holder is a reference-counted object so that a
// Datum can carry it (the cast hands it back when it makes a sprite); the span
// goes when the last holder reference does.
#include <cstdint>
#include <memory>

#include "values/Datum.h"
#include "values/String.h"

namespace kestrel::engine {

using values::Datum;

struct Span {
    Span(int32_t number, int32_t first, int32_t last, int32_t channelNumber, const int32_t* words, int32_t length)
        : spanNumber(number), firstFrame(first), lastFrame(last), channel(channelNumber), stream(words),
          streamLength(words != nullptr && length > 0 ? length : 0) {}
    virtual ~Span() = default;

    int32_t spanNumber;
    int32_t firstFrame; // inclusive
    int32_t lastFrame;  // inclusive
    int32_t channel;    // the sprite number
    // (opcode, operand) words; static data of the movie definition, never copied or freed.
    const int32_t* stream;
    int32_t streamLength;

    // The member-table key of the span's member, from words 1 and 3 of the
    // stream: (castLib - 1) * 65536 + member number, wrapping. A stream too
    // short to name a member gives -65536 (no sprite).
    int32_t memberKey() const;
    // A tempo span (castLib -1) carries a tempo instead of a member.
    bool isTempoSpan() const;
    // The tempo of a tempo span in frames per second (0 counts as 1).
    int32_t tempo() const;
};

class SpanHolder final : public values::ObjectBase {
  public:
    explicit SpanHolder(std::unique_ptr<Span> span) noexcept;
    ~SpanHolder() override;

    values::String toString() override;
    ObjectBase* duplicate() override;

    const Span& span() const { return *span_; }

  private:
    std::unique_ptr<Span> span_;
};

// A new holder (one reference) for a new span.
Datum makeSpanHolder(int32_t spanNumber, int32_t firstFrame, int32_t lastFrame, int32_t channel, const int32_t* stream,
                     int32_t streamLength);
// The span a holder value carries, or null for any other value.
const Span* spanOf(const Datum& holder);

} // namespace kestrel::engine
