// A test program that crashes: the crash guard must make it fail.
#include <gtest/gtest.h>

namespace {

TEST(CrashGuard, ACrashFails) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

} // namespace
