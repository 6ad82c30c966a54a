#pragma once
// A replay being served to a run: the movie's clock readings, the input of
// each loop round, the text files read, the answers to message boxes and the
// times frames were shown, in the order the recording has them. The replay
// ends when its records run out (a recording cut short) or when the run asks
// for something else than the recording has next (the run departs from it);
// either is said once on stderr with the loop round and the time, and the
// `onEnd` handler presses the quit button. From then on the clock stands
// still, no input comes, text files are not there and questions are answered
// No.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/WindowMessage.h"
#include "replay/ReplayReader.h"

namespace kestrel::replay {

class ReplaySession {
  public:
    // `name` names the replay in messages (its file).
    ReplaySession(ReplayReader reader, std::string name);

    // Called once when the replay ends before the run does.
    void setOnEnd(std::function<void()> onEnd) { onEnd_ = std::move(onEnd); }

    // The next clock reading.
    int32_t clockReading();
    // The next input message of the round, when the recording has one next.
    bool nextInput(platform::WindowMessage& message);
    // Ends the round: the input recorded before its end goes to `deliver`.
    // Gives the loop's time at the round's end.
    int32_t endRound(const std::function<void(const platform::WindowMessage&)>& deliver);
    // The bytes of the text file `name` as the recording read them.
    std::optional<std::string> textFile(std::string_view name);
    platform::MessageBoxAnswer messageBoxAnswer(platform::MessageBoxButtons buttons);
    // The time the next frame was shown, ms since the run's first clock reading.
    int64_t frameShownMs(int64_t ownMs);

    // The run stops on its own (its own limit, a signal): nothing more is served.
    void stop() {
        if (state_ == State::Playing) state_ = State::Stopped;
    }
    // Whether the last message handed out by nextInput or endRound was the
    // one being dispatched now (tells recorded input from the run's own).
    bool tookInput() const { return tookInput_; }
    void clearTookInput() { tookInput_ = false; }

    // At the end of the run: true when the recording ended there too; else
    // says on stderr where the run and the recording parted.
    bool finish();

    bool departed() const { return state_ == State::Departed; }
    int64_t round() const { return round_; }
    int32_t lastClockMs() const { return lastClockMs_; }

  private:
    enum class State { Playing, RanOut, Departed, Stopped };

    // Takes the next record when it is of `kind`; else ends the replay
    // (`wanted` says what the run asked for) and gives false.
    bool take(RecordKind kind, const char* wanted, Record& record);
    void end(State state, const std::string& why);
    std::string where() const;

    ReplayReader reader_;
    std::string name_;
    std::function<void()> onEnd_;
    State state_ = State::Playing;
    int64_t round_ = 0;
    int32_t firstClockMs_;
    int32_t lastClockMs_;
    int64_t lastFrameMs_ = 0;
    bool tookInput_ = false;
};

} // namespace kestrel::replay
