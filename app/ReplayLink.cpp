/*
 * Connects a run to the replay it plays, the one it writes, or both at once. open() comes first,
 * since it creates the session and the writer that the other methods test for; movieClock and
 * movieWindow then wrap the shell's services, and attach listens to the window procedure. When
 * both are in use, replayed values pass through the recording side, so the new file holds the old
 * run's times and texts. close() ends both and detaches the text file reader.
 */
#include "app/ReplayLink.h"

#include <ctime>

#include "cast/TextFiles.h"
#include "platform/Alert.h"
#include "platform/EmbeddedMedia.h"
#include "platform/FileOpening.h"
#include "platform/MappedFile.h"
#include "platform/MediaOverride.h"
#include "replay/ReplayReader.h"
#include "replay/ReplayWindow.h"

namespace kestrel::app {

namespace {

// The newline is cut because the version goes into a header field and into the middle of error
// lines.
std::string programVersion() {
    std::string v = versionText();
    while (!v.empty() && v.back() == '\n')
        v.pop_back();
    return v;
}

// The media container this run plays, as the movie will find it.
replay::MediaIdentity runMedia() {
    // The temporary mapping lives until the end of this statement, long enough for the identity to
    // be computed from its bytes.
    if (const std::filesystem::path& file = platform::mediaFileOverride(); !file.empty())
        return replay::mediaIdentity(platform::MappedFile(file).bytes());
    return replay::mediaIdentity(platform::embeddedMedia());
}

std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
#ifdef _WIN32
    // The two platforms take these arguments in opposite order.
    gmtime_s(&parts, &now);
#else
    gmtime_r(&now, &parts);
#endif
    char text[32];
    return std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts) > 0 ? text : "";
}

// How the run was started, for the person who reads the header.
std::string runText(const Options& o) {
    // Only file names go into the header, without their folders, and the step only when it is not
    // the default.
    std::string text = !o.replay.empty() ? "replay" : o.headless ? "headless" : "window";
    if (o.autoplay) text += " --autoplay";
    if (!o.input.empty()) text += " --input " + platform::utf8Path(o.input.filename());
    if (o.stepMs != 1) text += " --step-ms " + std::to_string(o.stepMs);
    if (!o.media.empty()) text += " --media " + platform::utf8Path(o.media.filename());
    return text;
}

} // namespace

// The result of close() is lost here; a caller that needs it must call close() itself.
ReplayLink::~ReplayLink() {
    if (!closed_) close();
}

bool ReplayLink::open(std::string& error) {
    if (options_.replay.empty() && options_.record.empty()) return true;
    const replay::MediaIdentity media = runMedia();
    // The replay is opened before the recording because its depth goes into the new recording's
    // header.
    if (!options_.replay.empty()) {
        auto reader = replay::ReplayReader::open(options_.replay, error);
        if (!reader) return false;
        const std::string name = platform::utf8Path(options_.replay);
        const replay::Header& h = reader->header();
        if (h.program != programVersion()) {
            error = name + ": recorded by " + h.program + "; this is " + programVersion();
            return false;
        }
        if (h.media != replay::mediaText(media)) {
            error = name + ": recorded with other media (" + h.media + "); this run's media is " +
                    replay::mediaText(media) + " (hash, bytes)";
            return false;
        }
        // `h` refers into the reader, so the depth and the start time are taken before the reader
        // is moved into the session.
        depth_ = h.depth;
        startMs_ = reader->firstClockMs();
        session_.emplace(std::move(*reader), name);
        cast::setTextFileReader([this](std::string_view file) { return session_->textFile(file); });
    }
    if (!options_.record.empty()) {
        replay::Header h;
        h.program = programVersion();
        h.media = replay::mediaText(media);
        h.depth = depth_;
        h.date = utcNow();
        h.run = runText(options_);
        if (!writer_.open(options_.record, h, error)) return false;
        // What the movie reads, served or from the data folder, is noted.
        cast::setTextFileReader([this, served = replaying()](std::string_view file) {
            replay::Record read;
            read.kind = replay::RecordKind::TextFile;
            read.name = std::string(file);
            read.text = served ? session_->textFile(file) : cast::readDataFolderTextFile(file);
            writer_.write(read);
            return read.text;
        });
    }
    return true;
}

// Only for a replaying run: the session is used without a test.
std::unique_ptr<platform::ShellWindow> ReplayLink::makeWindow(int32_t displayFormat,
                                                              platform::VirtualClock& virtualClock) {
    return std::make_unique<replay::ReplayWindow>(displayFormat, *session_, virtualClock);
}

// The recording clock wraps the replay clock, not the other way round, so it notes the times the
// movie really gets. The result may refer to a member of this link, so it must not outlive the
// link, and a second call replaces the clock handed out before.
platform::Clock& ReplayLink::movieClock(platform::Clock& clock, platform::VirtualClock& virtualClock) {
    platform::Clock* source = &clock;
    if (session_) source = &replayClock_.emplace(*session_, virtualClock);
    if (writer_.isOpen()) source = &recordingClock_.emplace(*source, writer_);
    return *source;
}

platform::Window& ReplayLink::movieWindow(platform::Window& window) {
    return writer_.isOpen() ? recordingWindow_.emplace(window, writer_) : window;
}

void ReplayLink::attach(WindowProcedure& procedure, platform::ShellWindow& window) {
    if (!session_ && !writer_.isOpen()) return;
    procedure.setObserver([this](const platform::WindowMessage& m) { observe(m); });
    if (session_) {
        // `window` is held by reference and must still exist when the replay ends.
        session_->setOnEnd([&window] {
            platform::WindowMessage quit;
            quit.kind = platform::MessageKind::QuitButton;
            window.postMessage(quit);
        });
    }
}

void ReplayLink::observe(const platform::WindowMessage& message) {
    if (!replay::isRecordedInput(message.kind)) return;
    if (session_) {
        // A quit the replay did not hand out is the run's own (a limit, a
        // signal): the replay serves nothing more.
        if (session_->tookInput())
            session_->clearTookInput();
        else if (message.kind == platform::MessageKind::QuitButton)
            session_->stop();
    }
    writer_.write(replay::inputRecord(message));
}

int64_t ReplayLink::frameShown(int64_t ms) {
    if (!session_ && !writer_.isOpen()) return ms;
    // The recorded time replaces `ms` before the record is written, so a recording made during a
    // replay repeats it.
    if (session_) ms = session_->frameShownMs(ms);
    replay::Record shown;
    shown.kind = replay::RecordKind::FrameShown;
    shown.value = static_cast<int32_t>(ms);
    writer_.write(shown);
    return ms;
}

void ReplayLink::endRound(int32_t nowMs) { writer_.endRound(nowMs); }

bool ReplayLink::close() {
    if (closed_) return true;
    // Set first, so a second call, such as the destructor's, does nothing and returns true
    // whatever the first returned.
    closed_ = true;
    // The installed reader holds a pointer to this link and must be gone before the link is.
    cast::setTextFileReader(nullptr);
    bool whole = true;
    if (session_ && !session_->finish()) whole = false;
    // The writer is closed even when the session did not finish well, so the recording is still
    // ended.
    if (writer_.isOpen() && !writer_.close()) {
        platform::warn(platform::utf8Path(options_.record) + ": cannot be written: " + writer_.failure());
        whole = false;
    }
    return whole;
}

} // namespace kestrel::app
