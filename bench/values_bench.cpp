// Value model costs: Datum copies, integer arithmetic, the object pool against
// the general heap (named "<case>/ours" and "<case>/new-delete" so that the
// report pairs them), and symbol lookups by name.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <new>

#include "values/Datum.h"
#include "values/ObjectPool.h"
#include "values/SymbolTable.h"

using namespace kestrel::values;

namespace {

// A 32-byte object, the size of the largest scalar value on a 32-bit device.
struct Payload32 {
    int64_t words[4];
};
static_assert(sizeof(Payload32) == 32);

void DatumCopy(benchmark::State& state) {
    const Datum original(5);
    for (auto _ : state) {
        Datum copy(original);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(DatumCopy);

void IntegerAdd(benchmark::State& state) {
    const Datum a(3);
    const Datum b(4);
    for (auto _ : state) {
        Datum sum = add(a, b);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(IntegerAdd);

void PoolAllocateRelease(benchmark::State& state) {
    ObjectPool& pool = objectPool();
    for (auto _ : state) {
        auto* object = ::new (pool.allocate(sizeof(Payload32))) Payload32{};
        benchmark::DoNotOptimize(object);
        pool.release(object);
    }
}
BENCHMARK(PoolAllocateRelease)->Name("PoolAllocateRelease/ours");

void NewDelete(benchmark::State& state) {
    for (auto _ : state) {
        auto* object = new Payload32{};
        benchmark::DoNotOptimize(object);
        delete object;
    }
}
BENCHMARK(NewDelete)->Name("PoolAllocateRelease/new-delete");

// A hundred objects alive at once, as in a frame that builds a list.
constexpr std::size_t kBatch = 100;

void PoolAllocateReleaseBatch(benchmark::State& state) {
    ObjectPool& pool = objectPool();
    std::array<Payload32*, kBatch> objects{};
    for (auto _ : state) {
        for (auto& object : objects)
            object = ::new (pool.allocate(sizeof(Payload32))) Payload32{};
        benchmark::DoNotOptimize(objects.data());
        for (auto* object : objects)
            pool.release(object);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}
BENCHMARK(PoolAllocateReleaseBatch)->Name("PoolAllocateReleaseBatch/ours");

void NewDeleteBatch(benchmark::State& state) {
    std::array<Payload32*, kBatch> objects{};
    for (auto _ : state) {
        for (auto& object : objects)
            object = new Payload32{};
        benchmark::DoNotOptimize(objects.data());
        for (auto* object : objects)
            delete object;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}
BENCHMARK(NewDeleteBatch)->Name("PoolAllocateReleaseBatch/new-delete");

void IdOfNameBuiltin(benchmark::State& state) {
    symbolTable().registerBuiltinSymbols();
    const std::array<const char*, 8> names = {"locH",       "ENTERFRAME", "void",      "size",
                                              "castLibNum", "getChunk",   "mouseDown", "notAName"};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(symbolTable().idOfName(names[i++ % names.size()]));
    }
    symbolTable().clear();
}
BENCHMARK(IdOfNameBuiltin);

} // namespace
