// Collection costs: reading and appending list items, property lookups in both
// property-list kinds (the array kind unsorted and sorted), and value() reading
// the string form of a large nested list.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "values/Datum.h"
#include "values/List.h"
#include "values/PropListArray.h"
#include "values/PropListMap.h"
#include "values/String.h"
#include "values/SymbolObject.h"
#include "values/SymbolTable.h"
#include "values/ValueParser.h"

using namespace kestrel::values;

namespace {

constexpr int32_t kListItems = 10000;
constexpr int32_t kPairs = 1000;

void registerNames() {
    if (symbolTable().size() == 0) symbolTable().registerBuiltinSymbols();
}

Datum numberList(int32_t count) {
    std::vector<Datum> items;
    items.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        items.push_back(Datum(i));
    return makeList(std::move(items));
}

// getAt as scripts call it: the method with an integer argument.
void ListGetAtMethod(benchmark::State& state) {
    const Datum list = numberList(kListItems);
    const Datum indexes[] = {Datum(1), Datum(kListItems / 2), Datum(kListItems)};
    std::size_t i = 0;
    for (auto _ : state) {
        Datum item = list.callv(sym::kGetAt, {indexes[i++ % 3]});
        benchmark::DoNotOptimize(item);
    }
}
BENCHMARK(ListGetAtMethod);

// getAt as the runtime calls it: the list's own operation.
void ListGetAtDirect(benchmark::State& state) {
    const Datum list = numberList(kListItems);
    List& items = *static_cast<List*>(list.object());
    int32_t index = 0;
    for (auto _ : state) {
        Datum item = items.getAt(index % kListItems + 1);
        benchmark::DoNotOptimize(item);
        ++index;
    }
}
BENCHMARK(ListGetAtDirect);

// Appending 10,000 items to an empty list through the append method.
void ListAppend(benchmark::State& state) {
    const Datum item(7);
    for (auto _ : state) {
        const Datum list = makeList({});
        for (int32_t i = 0; i < kListItems; ++i)
            list.callv(sym::kAppend, {item});
        benchmark::DoNotOptimize(list.count());
    }
    state.SetItemsProcessed(state.iterations() * kListItems);
}
BENCHMARK(ListAppend);

std::vector<Datum> pairKeys() {
    registerNames();
    std::vector<Datum> keys;
    for (int32_t i = 0; i < kPairs; ++i)
        keys.push_back(internSymbol("key" + std::to_string(i)));
    return keys;
}

// getProp on 1,000 pairs, cycling through every key.
template <class MakeList> void propLookup(benchmark::State& state, MakeList make) {
    const std::vector<Datum> keys = pairKeys();
    const Datum list = make(keys);
    std::size_t i = 0;
    for (auto _ : state) {
        Datum value = list.callv(sym::kGetProp, {keys[i++ % keys.size()]});
        benchmark::DoNotOptimize(value);
    }
}

void PropListArrayGetPropUnsorted(benchmark::State& state) {
    propLookup(state, [](const std::vector<Datum>& keys) {
        Datum list = makePropListArray();
        for (std::size_t i = 0; i < keys.size(); ++i)
            list.callv(sym::kAddProp, {keys[i], Datum(static_cast<int32_t>(i))});
        return list;
    });
}
BENCHMARK(PropListArrayGetPropUnsorted);

void PropListArrayGetPropSorted(benchmark::State& state) {
    propLookup(state, [](const std::vector<Datum>& keys) {
        Datum list = makePropListArray();
        for (std::size_t i = 0; i < keys.size(); ++i)
            list.callv(sym::kAddProp, {keys[i], Datum(static_cast<int32_t>(i))});
        list.callv(sym::kSort);
        return list;
    });
}
BENCHMARK(PropListArrayGetPropSorted);

void PropListMapGetProp(benchmark::State& state) {
    propLookup(state, [](const std::vector<Datum>& keys) {
        Datum list = makePropListMap();
        for (std::size_t i = 0; i < keys.size(); ++i)
            list.callv(sym::kAddProp, {keys[i], Datum(static_cast<int32_t>(i))});
        return list;
    });
}
BENCHMARK(PropListMapGetProp);

// value() of the string form of 1,000 items, each a small list of numbers,
// text, a symbol, a point and a property list.
void ValueOfNestedList(benchmark::State& state) {
    registerNames();
    std::vector<Datum> items;
    for (int32_t i = 0; i < 1000; ++i) {
        String text;
        text.format("[%d, %d.25, \"item %d\", #key%d, point(%d, -%d), [#a: %d]]", i * 37, i, i, i % 50, i, i, i);
        items.push_back(value(Datum(text)));
    }
    const String form = makeList(std::move(items)).toString();
    const Datum text(form);
    for (auto _ : state) {
        Datum list = value(text);
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(state.iterations() * form.length());
    state.counters["text_bytes"] = form.length();
}
BENCHMARK(ValueOfNestedList);

} // namespace
