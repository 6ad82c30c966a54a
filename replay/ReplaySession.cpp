/*
 * Answers a run's questions from the recording, checking that they come in the recorded order.
 * Most requests go through take, which compares the kind of the next record with the one asked for
 * and ends the replay when they differ or nothing is left. Input is the exception: nextInput looks
 * ahead and simply reports none when another kind comes next. Once state_ has left Playing no more
 * records are served, and each method falls back to an answer of its own.
 */
#include "replay/ReplaySession.h"

#include <cstdio>

#include "platform/Alert.h"

namespace kestrel::replay {

// The clock fields read reader_, not the parameter it was moved from, so reader_ must stay
// declared before them.
ReplaySession::ReplaySession(ReplayReader reader, std::string name)
    : reader_(std::move(reader)), name_(std::move(name)), firstClockMs_(reader_.firstClockMs()),
      lastClockMs_(firstClockMs_) {}

std::string ReplaySession::where() const {
    char text[96];
    // Subtracted as unsigned, so the difference wraps instead of overflowing. A first reading of
    // 1000 and a last of 3500 give 2500, shown as 2.500 s.
    const auto ms = static_cast<int32_t>(static_cast<uint32_t>(lastClockMs_) - static_cast<uint32_t>(firstClockMs_));
    std::snprintf(text, sizeof text, "loop round %lld (%d.%03d s)", static_cast<long long>(round_ + 1), ms / 1000,
                  ms % 1000);
    return text;
}

void ReplaySession::end(State state, const std::string& why) {
    // Set before the handler runs, so that a call it makes back into the session finds the replay
    // already ended.
    state_ = state;
    platform::warn(name_ + ": " + why);
    if (onEnd_) onEnd_();
}

bool ReplaySession::take(RecordKind kind, const char* wanted, Record& record) {
    if (state_ != State::Playing) return false;
    const Record* next = reader_.peek();
    if (next == nullptr) {
        end(State::RanOut, "the replay ends at " + where() + ", cut short; stopping as at the quit button");
        return false;
    }
    if (next->kind != kind) {
        end(State::Departed, "the run departs from the replay at " + where() + ": it asks for " + wanted +
                                 " where the replay has " + describe(*next) + "; stopping as at the quit button");
        return false;
    }
    reader_.take(record);
    return true;
}

int32_t ReplaySession::clockReading() {
    Record r;
    if (take(RecordKind::Clock, "a clock reading", r)) lastClockMs_ = r.value;
    return lastClockMs_;
}

bool ReplaySession::nextInput(platform::WindowMessage& message) {
    const Record* next = state_ == State::Playing ? reader_.peek() : nullptr;
    if (next == nullptr || !isInputKind(next->kind)) {
        // A recording that runs out between rounds ends here too.
        if (next == nullptr && state_ == State::Playing)
            end(State::RanOut, "the replay ends at " + where() + ", cut short; stopping as at the quit button");
        return false;
    }
    Record r;
    reader_.take(r);
    message = r.message;
    tookInput_ = true;
    return true;
}

int32_t ReplaySession::endRound(const std::function<void(const platform::WindowMessage&)>& deliver) {
    platform::WindowMessage message;
    while (nextInput(message))
        deliver(message);
    Record r;
    // If nextInput has just ended the replay, take fails without a second message; the last clock
    // reading stands in for the loop's time and the round is not counted.
    if (!take(RecordKind::RoundEnd, "the end of a loop round", r)) return lastClockMs_;
    ++round_;
    return r.value;
}

std::optional<std::string> ReplaySession::textFile(std::string_view name) {
    Record r;
    if (!take(RecordKind::TextFile, "a text file", r)) return std::nullopt;
    if (r.name != name) {
        end(State::Departed, "the run departs from the replay at " + where() + ": it reads the text file \"" +
                                 std::string(name) + "\" where the replay read \"" + r.name +
                                 "\"; stopping as at the quit button");
        return std::nullopt;
    }
    return r.text;
}

platform::MessageBoxAnswer ReplaySession::messageBoxAnswer(platform::MessageBoxButtons buttons) {
    const auto refused =
        buttons == platform::MessageBoxButtons::Ok ? platform::MessageBoxAnswer::Ok : platform::MessageBoxAnswer::No;
    Record r;
    if (!take(RecordKind::MessageBox, "a message box's answer", r)) return refused;
    return static_cast<platform::MessageBoxAnswer>(r.value);
}

int64_t ReplaySession::frameShownMs(int64_t ownMs) {
    Record r;
    if (take(RecordKind::FrameShown, "a frame shown", r)) lastFrameMs_ = r.value;
    // After the end the run's own time is used, but not below the last recorded one: after 5000,
    // an own time of 4200 gives 5000 and 5100 gives 5100.
    return state_ == State::Playing ? lastFrameMs_ : std::max(ownMs, lastFrameMs_);
}

bool ReplaySession::finish() {
    if (state_ == State::Departed) return false;
    // A replay that ran out or was stopped has nothing left to compare, which counts as agreement.
    if (state_ != State::Playing) return true;
    // The last round of a run ends with its quit, not with a round's end.
    while (reader_.peek() != nullptr && reader_.peek()->kind == RecordKind::RoundEnd) {
        Record r;
        reader_.take(r);
    }
    const Record* next = reader_.peek();
    if (next == nullptr || next->kind == RecordKind::End) return true;
    platform::warn(name_ + ": the run ended at " + where() + " before the replay did (it has " + describe(*next) +
                   " next)");
    // Set here rather than through end, which would call onEnd_ for a run that is already over.
    state_ = State::Departed;
    return false;
}

} // namespace kestrel::replay
