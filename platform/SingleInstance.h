#pragma once
// One running copy per user and display: the first start claims a name (an
// abstract Unix socket bound to it); a later start finds the name taken and
// asks the holder to come to the front. Only a holder of the same user that
// answers is a running copy: the later start ends then, and plays otherwise.
// The claim goes with the process.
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

    // False when something holds the name already.
    bool isFirst() const { return first_; }
    // Asks the copy holding the name to come to the front; true only when a
    // copy of this user answered, within two seconds at most.
    bool askFirstToRaise();
    // True when later starts of this user asked this copy to come to the
    // front since the last call; each is answered. Never waits.
    bool raiseRequested();

    // The name a program with `title` claims: per user and per display.
    static std::string nameFor(std::string_view title);

  private:
    std::string name_;
#if defined(_WIN32)
    void* mutex_ = nullptr; // the named mutex that is the claim
#elif !defined(__EMSCRIPTEN__)
    int listener_ = -1;
#endif
    bool first_ = true;
};

} // namespace kestrel::platform
