#pragma once
// The diagnostics channel: one alert line is "-- " + text + CR LF. Lines go to
// the log file when one is open, to stderr when echo is on, and to any
// capturing listener (tests). Nothing is shown to the user.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kestrel::platform {

// Writes one alert line for `text`.
void alert(std::string_view text);

// Creates the log file anew at `path` (replacing an earlier log). A file that
// cannot be created leaves no log open; alerts still reach the other outputs.
void openLog(const std::filesystem::path& path);
void closeLog();
bool logIsOpen();

// Echo alert lines to stderr (the shell's --debug).
void setAlertEcho(bool on);

// Something the person running the program should know (settings that could
// not be saved): an alert line, and one line "kestrel: " + text on stderr
// whether echo is on or not.
void warn(std::string_view text);

// Collects every alert line written while it lives (lines keep "-- " and CR LF).
class AlertCapture {
  public:
    AlertCapture();
    ~AlertCapture();
    AlertCapture(const AlertCapture&) = delete;
    AlertCapture& operator=(const AlertCapture&) = delete;

    const std::string& text() const { return text_; }
    bool contains(std::string_view needle) const { return text_.find(needle) != std::string::npos; }
    void clear() { text_.clear(); }

  private:
    friend void alert(std::string_view text);
    std::string text_;
    AlertCapture* previous_;
};

} // namespace kestrel::platform
