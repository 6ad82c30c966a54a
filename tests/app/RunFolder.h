/*
 * Ties a directory under the system's temporary path to the lifetime of one object: the
 * constructor empties and creates it, the helpers write and read files in it by name, and the
 * destructor deletes it with its contents.
 */
#pragma once
// A fresh folder for one test's files, removed afterwards.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kestrel::apptest {

class RunFolder {
  public:
    // The process id keeps test processes that run at the same time apart. Two live objects with
    // the same name in one process would share a folder, and the second would empty it.
    explicit RunFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / ("kestrel_" + name + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~RunFolder() {
        // With an error_code, remove_all reports file system errors there instead of throwing out
        // of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the folder while the other object still uses it.
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string, so a missing file and an empty one
    // look alike.
    std::string read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<std::string> lines(const std::string& name) const {
        std::vector<std::string> out;
        std::ifstream in(path_ / name);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

  private:
    std::filesystem::path path_;
};

} // namespace kestrel::apptest
