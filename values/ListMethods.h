#pragma once
// The script methods of the two linear lists (internal): List and IntList take
// the same methods with the same argument counts, so one table, written once,
// serves both. Where they differ, an overload per list says how: a List keeps
// the argument Datum as its item, an IntList its toInteger. Both classes hold the result 0
// before they dispatch: the methods that answer nothing of their own leave it.
#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "values/CollectionRules.h"
#include "values/IntList.h"
#include "values/List.h"
#include "values/MethodTable.h"

namespace kestrel::values::detail {

// An argument as an item of the list.
inline const Datum& itemOf(const List& /*list*/, const Datum& value) { return value; }
inline int32_t itemOf(const IntList& /*list*/, const Datum& value) { return value.toInteger(); }

template <class ListClass> struct ListMethods {
    static void add(ListClass& list, MethodArgs args, Datum& result) {
        result = Datum(&list.add(itemOf(list, args[0])), shareRef);
    }
    // Clears the sorted flag even when the position is not a number.
    static void addAt(ListClass& list, MethodArgs args, Datum& result) {
        list.sorted_ = false;
        if (!args[0].isInteger()) return;
        list.addAt(args[0].toInteger(), itemOf(list, args[1]));
        result = Datum();
    }
    static void append(ListClass& list, MethodArgs args, Datum& /*result*/) { list.append(itemOf(list, args[0])); }
    // Keeps the sorted flag.
    static void deleteAll(ListClass& list, MethodArgs /*args*/, Datum& /*result*/) { list.items_.clear(); }
    static void deleteAt(ListClass& list, MethodArgs args, Datum& /*result*/) { list.deleteAt(args[0].toInteger()); }
    static void deleteOne(ListClass& list, MethodArgs args, Datum& /*result*/) { list.deleteAt(list.findPos(args[0])); }
    static void findPos(ListClass& list, MethodArgs args, Datum& result) { result = Datum(list.findPos(args[0])); }
    static void findPosNear(ListClass& list, MethodArgs args, Datum& result) {
        result = Datum(list.findPosNear(args[0]));
    }
    // An empty list answers what getAt answers outside the list.
    static void getLast(ListClass& list, MethodArgs /*args*/, Datum& result) {
        result = Datum(list.getAt(list.count()));
    }
    static void setAt(ListClass& list, MethodArgs args, Datum& result) {
        list.setAt(args[0].toInteger(), itemOf(list, args[1]));
        result = Datum();
    }
    static void sort(ListClass& list, MethodArgs /*args*/, Datum& /*result*/) { list.sort(); }
    // max (kMax) and min: a List keeps the first of equal items and answers 0
    // when empty; an IntList answers the integer, and leaves the result when empty.
    template <bool kMax> static void extreme(ListClass& list, MethodArgs /*args*/, Datum& result) {
        const auto& items = list.items_;
        if constexpr (std::is_same_v<ListClass, List>) {
            result = selectExtreme(items.begin(), items.end(), kMax, zeroValue(),
                                   [](const Datum& item) -> const Datum& { return item; });
        } else if (!items.empty()) {
            result = Datum(kMax ? *std::max_element(items.begin(), items.end())
                                : *std::min_element(items.begin(), items.end()));
        }
    }

    static constexpr MethodRow<ListClass> kRows[] = {
        {sym::kAdd, 1, add},
        {sym::kAddAt, 2, addAt},
        {sym::kAppend, 1, append},
        {sym::kCount, 0, countMethod<ListClass>},
        {sym::kDeleteAll, 0, deleteAll},
        {sym::kDeleteAt, 1, deleteAt},
        {sym::kDeleteOne, 1, deleteOne},
        {sym::kDeleteProp, 1, deleteAt},
        {sym::kDuplicate, 0, duplicateMethod<ListClass>},
        {sym::kFindPos, 1, findPos},
        {sym::kFindPosNear, 1, findPosNear},
        {sym::kGetAProp, 1, getAtMethod<ListClass>},
        {sym::kGetAt, 1, getAtMethod<ListClass>},
        {sym::kGetLast, kAnyArgCount, getLast},
        {sym::kGetOne, 1, findPos},
        {sym::kGetPos, 1, findPos},
        {sym::kIlk, kAnyArgCount, ilkMethod<ListClass, sym::kList>},
        {sym::kSetAt, 2, setAt},
        {sym::kSort, 0, sort},
        {sym::kMax, kAnyArgCount, extreme<true>},
        {sym::kMin, kAnyArgCount, extreme<false>},
    };
    static constexpr MethodTable kTable{kRows};
};

} // namespace kestrel::values::detail
