/*
 * Decodes a span's member or tempo from the first words of its stream and wraps spans in
 * reference-counted holders. The tempo calls both take memberKey apart again, so the packing there
 * and the masks here must change together.
 */
#include "engine/Span.h"

namespace kestrel::engine {

namespace {

// Spans are not values scripts see; their holders carry no built-in type code.
constexpr int32_t kSpanHolderType = 0;

} // namespace

int32_t Span::memberKey() const {
    if (streamLength < 4) return -65536;
    const uint32_t castLib = static_cast<uint32_t>(stream[1]);
    const uint32_t member = static_cast<uint32_t>(stream[3]);
    // Cast library 2 with member 5 gives 65541. Cast library -1 wraps to 0xFFFE in the upper half,
    // the mark isTempoSpan looks for; the short-stream key -65536 has 0xFFFF there and is no
    // tempo.
    return static_cast<int32_t>((castLib - 1u) * 65536u + member);
}

bool Span::isTempoSpan() const { return (static_cast<uint32_t>(memberKey()) >> 16) == 0xFFFEu; }

int32_t Span::tempo() const {
    const int32_t framesPerSecond = static_cast<int32_t>(static_cast<uint32_t>(memberKey()) & 0xFFFFu);
    return framesPerSecond == 0 ? 1 : framesPerSecond;
}

SpanHolder::SpanHolder(std::unique_ptr<Span> span) noexcept : ObjectBase(kSpanHolderType), span_(std::move(span)) {}

SpanHolder::~SpanHolder() = default;

values::String SpanHolder::toString() { return values::String("span"); }

values::ObjectBase* SpanHolder::duplicate() {
    addRef();
    return this;
}

Datum makeSpanHolder(int32_t spanNumber, int32_t firstFrame, int32_t lastFrame, int32_t channel, const int32_t* stream,
                     int32_t streamLength) {
    auto span = std::make_unique<Span>(spanNumber, firstFrame, lastFrame, channel, stream, streamLength);
    return Datum(new SpanHolder(std::move(span)), values::adoptRef);
}

const Span* spanOf(const Datum& holder) {
    if (holder.typeCode() != kSpanHolderType) return nullptr;
    // The type code is not proof enough of the class, so the cast decides and gives null for
    // another object.
    const auto* spanHolder = dynamic_cast<const SpanHolder*>(holder.object());
    return spanHolder != nullptr ? &spanHolder->span() : nullptr;
}

} // namespace kestrel::engine
