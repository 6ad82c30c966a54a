/*
 * Checks the pool that hands out fixed-size slots for small value objects. Several tests build a
 * pool of their own, so its counts start at zero, while value objects draw on the shared
 * objectPool(), whose count is compared with a reading taken first. Slots are cut from chunks of
 * 100, and released ones are reused last in, first out. Tests that depend on whether free slots
 * are poisoned skip themselves in the other kind of build. The out-of-memory handler is checked in
 * a child process.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <vector>

#include "values/FloatObject.h"
#include "values/IntegerObject.h"
#include "values/ObjectPool.h"
#include "values/OutOfMemory.h"
#include "values/String.h"
#include "values/SymbolObject.h"

using namespace kestrel::values;

namespace {

// Turns the build macro into a value, so the tests for both kinds of build are always compiled and
// the unfitting ones are skipped at run time.
bool isPoolPoisoning() {
#if KESTREL_POOL_POISONING
    return true;
#else
    return false;
#endif
}

} // namespace

TEST(ObjectPool, FirstAllocationMakesOneChunk) {
    ObjectPool pool;
    EXPECT_EQ(pool.chunkCount(), 0);
    void* slot = pool.allocate();
    EXPECT_EQ(pool.chunkCount(), 1);
    EXPECT_EQ(pool.liveCount(), 1);
    pool.release(slot);
    EXPECT_EQ(pool.liveCount(), 0);
}

TEST(ObjectPool, SlotsOfAChunkComeInAddressOrder) {
    ObjectPool pool;
    std::vector<void*> slots;
    for (int i = 0; i < ObjectPool::kSlotsPerChunk; ++i)
        slots.push_back(pool.allocate());
    // Nothing has been released yet, so the slots come from one untouched chunk and neighbours lie
    // exactly kSlotBytes apart. After releases the order would follow the reuse rule instead.
    for (std::size_t i = 1; i < slots.size(); ++i) {
        EXPECT_EQ(static_cast<char*>(slots[i]) - static_cast<char*>(slots[i - 1]),
                  static_cast<std::ptrdiff_t>(ObjectPool::kSlotBytes));
    }
    for (void* slot : slots)
        pool.release(slot);
}

TEST(ObjectPool, The101stAllocationMakesASecondChunk) {
    ObjectPool pool;
    std::vector<void*> slots;
    for (int i = 0; i < ObjectPool::kSlotsPerChunk; ++i)
        slots.push_back(pool.allocate());
    EXPECT_EQ(pool.chunkCount(), 1);
    slots.push_back(pool.allocate());
    EXPECT_EQ(pool.chunkCount(), 2);
    EXPECT_EQ(pool.liveCount(), 101);
    for (void* slot : slots)
        pool.release(slot);
    EXPECT_EQ(pool.liveCount(), 0);
    EXPECT_EQ(pool.chunkCount(), 2) << "slots never go back to the heap";
}

TEST(ObjectPool, ReuseIsMostRecentlyReleasedFirst) {
    ObjectPool pool;
    std::vector<void*> slots;
    for (int i = 0; i < 101; ++i)
        slots.push_back(pool.allocate());
    for (void* slot : slots)
        pool.release(slot);
    // The last released is handed out first, then the one before it.
    EXPECT_EQ(pool.allocate(), slots[100]);
    EXPECT_EQ(pool.allocate(), slots[99]);
    EXPECT_EQ(pool.chunkCount(), 2);
    pool.release(slots[99]);
    pool.release(slots[100]);
}

TEST(ObjectPool, NewChunkIsFilledWithABBeyondTheLink) {
    if (isPoolPoisoning()) GTEST_SKIP() << "free slots are unaddressable in sanitized builds";
    ObjectPool pool;
    auto* slot = static_cast<unsigned char*>(pool.allocate());
    // The check starts after the first pointer-sized bytes, which held the link to another free
    // slot and so lost the fill pattern.
    for (std::size_t i = sizeof(void*); i < ObjectPool::kSlotBytes; ++i)
        EXPECT_EQ(slot[i], 0xAB) << i;
    pool.release(slot);
}

TEST(ObjectPool, EveryPooledClassFitsASlot) {
    EXPECT_LE(sizeof(IntegerObject), ObjectPool::kSlotBytes);
    EXPECT_LE(sizeof(FloatObject), ObjectPool::kSlotBytes);
    EXPECT_LE(sizeof(SymbolObject), ObjectPool::kSlotBytes);
    EXPECT_LE(sizeof(String), ObjectPool::kSlotBytes);
    EXPECT_EQ(ObjectPool::kChunkBytes, ObjectPool::kSlotBytes * 100);
}

TEST(ObjectPool, ValueObjectsComeFromTheGlobalPool) {
    const int32_t before = objectPool().liveCount();
    auto* number = new IntegerObject(5);
    EXPECT_EQ(objectPool().liveCount(), before + 1);
    delete number;
    EXPECT_EQ(objectPool().liveCount(), before);
}

TEST(ObjectPoolDeathTest, AReleasedSlotIsUnaddressableInSanitizedBuilds) {
    if (!isPoolPoisoning()) GTEST_SKIP() << "only sanitized builds poison free slots";
    auto* number = new IntegerObject(5);
    delete number;
    // volatile keeps the compiler from dropping a read whose result is unused; the read itself has
    // to end the process.
    auto* bytes = reinterpret_cast<volatile unsigned char*>(number);
    EXPECT_DEATH(static_cast<void>(bytes[12]), "use-after-poison");
}

TEST(ObjectPoolDeathTest, BytesBeyondAShortTextAreUnaddressableInSanitizedBuilds) {
    if (!isPoolPoisoning()) GTEST_SKIP() << "only sanitized builds poison slot tails";
    const String shortText("abc");
    auto* bytes = reinterpret_cast<const volatile unsigned char*>(shortText.c_str());
    EXPECT_EQ(bytes[3], 0);
    EXPECT_DEATH(static_cast<void>(bytes[8]), "use-after-poison");
}

// A handler that runs out of memory itself (showing the message needs some)
// ends the process at once instead of calling itself again.
TEST(OutOfMemoryDeathTest, AHandlerThatRunsOutAgainEndsWithCode1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto runsOutAgain = [] {
        static const char kShown[] = "handler\n";
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, kShown, sizeof kShown - 1);
        outOfMemory();
    };
    // The handler is set inside the statement, so it is installed in the child process alone. The
    // pattern allows "handler" once: the second outOfMemory() has to print its own text and exit
    // with 1.
    EXPECT_EXIT(
        {
            setOutOfMemoryHandler(runsOutAgain);
            outOfMemory();
        },
        ::testing::ExitedWithCode(1), "^handler\nout of memory\n$");
}
