#pragma once
// A folder of the run's own under the system's temporary folder, made empty
// and private to the user, and removed with everything in it when the object
// ends. Headless runs keep their data there, so that a demo or a test never
// reads or changes the player's own settings.
#include <filesystem>
#include <string>

namespace kestrel::platform {

class TemporaryFolder {
  public:
    // Makes the folder; path() is empty (and `error` says why) when it cannot be made.
    explicit TemporaryFolder(std::string& error);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

} // namespace kestrel::platform
