#pragma once
// One running copy per user and display: the first start claims a name (an
// abstract Unix socket bound to it); a later start finds the name taken, asks
// the holder to come to the front, and ends. The claim goes with the process.
#include <string>
#include <string_view>

namespace kestrel::platform {

class SingleInstance {
  public:
    // Claims `name` for this user. Without sockets the claim simply succeeds.
    explicit SingleInstance(std::string_view name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another copy of this user holds the name.
    bool isFirst() const { return first_; }
    // Asks the copy holding the name to come to the front; true when it was reached.
    bool askFirstToRaise();
    // True when later starts asked this copy to come to the front since the
    // last call. Never waits.
    bool raiseRequested();

    // The name a program with `title` claims: per user and per display.
    static std::string nameFor(std::string_view title);

  private:
    std::string name_;
#ifdef _WIN32
    void* mutex_ = nullptr; // the named mutex that is the claim
#else
    int listener_ = -1;
#endif
    bool first_ = true;
};

} // namespace kestrel::platform
