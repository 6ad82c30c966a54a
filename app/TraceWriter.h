#pragma once
// Traces of a run: one JSON object per line at every frame entry,
//   {"ms":…,"frame":…,"vars":{…},"sprites":[[channel,memberNum,left,top,right,bottom,ink,blendLevel,visible],…]}
// with the milliseconds since the run started and the sprites of the draw list.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/MovieView.h"

namespace kestrel::app {

class TraceWriter {
  public:
    // Creates the file; false (with the reason in `error`) when it cannot be.
    bool open(const std::filesystem::path& file, std::string& error);
    void write(int64_t ms, int32_t frame, const std::string& variables, const std::vector<TraceSprite>& sprites);
    bool isOpen() const { return out_.is_open(); }
    // Flushes and closes; false when a write failed.
    bool close();
    // Why writing failed, in the system's words; empty while nothing failed.
    const std::string& failure() const { return failure_; }

    // One line as written (without the line feed).
    static std::string line(int64_t ms, int32_t frame, const std::string& variables,
                            const std::vector<TraceSprite>& sprites);

  private:
    // Keeps the reason of the first failure, read from errno right after it.
    void noteFailure();

    std::ofstream out_;
    std::string failure_;
};

} // namespace kestrel::app
