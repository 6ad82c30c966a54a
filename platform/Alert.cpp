/*
 * Formats each alert once and hands the same line to up to three outputs, held as file-wide state:
 * the log, stderr and the innermost capture. Captures form a stack linked through previous_.
 */
#include "platform/Alert.h"

#include <cstdio>

#include "platform/FileOpening.h"

namespace kestrel::platform {
namespace {

std::FILE* logFile = nullptr;
bool echo = false;
AlertCapture* capture = nullptr;

} // namespace

void alert(std::string_view text) {
    std::string line;
    // Five extra characters: three for the prefix, two for CR LF.
    line.reserve(text.size() + 5);
    line += "-- ";
    line += text;
    line += "\r\n";
    if (logFile != nullptr) {
        std::fwrite(line.data(), 1, line.size(), logFile);
        // Flushed line by line, so that a crash does not lose earlier alerts.
        std::fflush(logFile);
    }
    if (echo) {
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    if (capture != nullptr) {
        capture->text_ += line;
    }
}

void openLog(const std::filesystem::path& path) {
    closeLog();
    logFile = openFile(path, "wb");
}

void closeLog() {
    if (logFile != nullptr) {
        std::fclose(logFile);
        logFile = nullptr;
    }
}

bool logIsOpen() { return logFile != nullptr; }

void setAlertEcho(bool on) { echo = on; }

// With echo on, stderr gets both forms of the text.
void warn(std::string_view text) {
    alert(text);
    std::string line = "kestrel: ";
    line += text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

AlertCapture::AlertCapture() : previous_(capture) { capture = this; }

AlertCapture::~AlertCapture() {
    // Hand captured lines to an enclosing capture so that nesting loses nothing.
    if (previous_ != nullptr) {
        previous_->text_ += text_;
    }
    // Captures must end in reverse order of their creation, or this would restore the wrong one.
    capture = previous_;
}

} // namespace kestrel::platform
