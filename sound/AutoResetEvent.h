#pragma once
// An event that wakes one waiter and resets itself. Signals given while
// nobody waits are kept as one: the next wait returns at once.
#include <condition_variable>
#include <mutex>

namespace kestrel::sound {

class AutoResetEvent {
  public:
    void set() {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            signaled_ = true;
        }
        condition_.notify_one();
    }

    // Blocks until the event is signalled, then resets it.
    void wait() {
        std::unique_lock<std::mutex> guard(mutex_);
        condition_.wait(guard, [this] { return signaled_; });
        signaled_ = false;
    }

  private:
    std::mutex mutex_;
    std::condition_variable condition_;
    bool signaled_ = false;
};

} // namespace kestrel::sound
