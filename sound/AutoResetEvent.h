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
        ++waiters_;
        idle_.notify_all();
        condition_.wait(guard, [this] { return signaled_; });
        --waiters_;
        signaled_ = false;
    }

    // Blocks until a thread waits on the event with no signal pending: the
    // waiter has taken every signal given before.
    void waitUntilIdle() {
        std::unique_lock<std::mutex> guard(mutex_);
        idle_.wait(guard, [this] { return waiters_ > 0 && !signaled_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable condition_;
    std::condition_variable idle_;
    bool signaled_ = false;
    int waiters_ = 0;
};

} // namespace kestrel::sound
