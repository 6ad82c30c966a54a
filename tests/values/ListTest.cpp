// List and IntList: comparison, sorted insertion, gap filling, searches, the
// answers of every method, arithmetic and sorting.
#include <algorithm>
#include <random>

#include "platform/Alert.h"
#include "tests/values/CollectionTestSupport.h"
#include "values/IntList.h"
#include "values/List.h"
#include "values/PointObject.h"

using namespace kestrel::values;
using namespace kestrel::values::testing;

namespace {

class ListTest : public ValuesTest {};

// The cast is unchecked, so the value must hold a List; an intList needs a cast to IntList
// instead. The reference does not keep the object alive, so a Datum holding it has to outlive the
// use.
List& asList(const Datum& value) { return *static_cast<List*>(value.object()); }
Datum intList(std::vector<int32_t> items) { return makeIntList(std::move(items)); }
// The list is sorted by the method even when the text is already in order, since it is the call
// that sets the sorted flag, and add and findPosNear act differently once that flag is set.
Datum sortedList(std::string_view text) {
    Datum list = parsed(text);
    invoke(list, sym::kSort);
    return list;
}

} // namespace

TEST_F(ListTest, Comparison) {
    struct Case {
        Datum left;
        Datum right;
        int expected;
    };
    // Length decides before content: [3] is smaller than [1, 2] although 3 is greater than 1. At
    // equal length the items decide. Points, rects and intLists are read as sequences of items and
    // can equal a list, while a property list or a plain number cannot be compared with one. A
    // single pair of incomparable items, such as "a" and 2, makes the lists incomparable.
    const Case cases[] = {
        {parsed("[1, 2]"), parsed("[1, 2]"), 0},
        {parsed("[1, 2]"), parsed("[1, 2, 3]"), -1}, // the shorter list is smaller
        {parsed("[3]"), parsed("[1, 2]"), -1},
        {parsed("[1, 2]"), parsed("point(1, 2)"), 0},
        {parsed("[1, 2, 3, 4]"), parsed("rect(1, 2, 3, 4)"), 0},
        {parsed("[1, 2]"), intList({1, 2}), 0},
        {parsed("[1, 3]"), parsed("[1, 2]"), 1},
        {parsed("[\"ABC\"]"), parsed("[\"abc\"]"), 0}, // items compare ignoring case
        {parsed("[1, \"a\"]"), parsed("[1, 2]"), ObjectBase::kIncomparable},
        {parsed("[1, 2]"), Datum(1), ObjectBase::kIncomparable},
        {parsed("[1, 2]"), parsed("[#a: 1, #b: 2]"), ObjectBase::kIncomparable},
        {intList({1, 2}), parsed("[1, 2]"), 0},
        {intList({1, 2}), parsed("[1, 2.0]"), 0},
        {intList({2}), parsed("[\"2\"]"), 0},
        {intList({1, 5}), parsed("point(1, 4)"), 1},
        {intList({}), parsed("[]"), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.left.object()->compare(c.right, 1), c.expected) << str(c.left) << " vs " << str(c.right);
    }
    EXPECT_TRUE(parsed("[1, 2]") < parsed("[1, 2, 3]"));
    EXPECT_FALSE(parsed("[3]") > parsed("[1, 2]"));
    // The operators turn kIncomparable into plain answers: such lists are unequal, yet < is false
    // for them, so a false < does not prove the opposite order.
    EXPECT_TRUE(parsed("[1, \"a\"]") != parsed("[1, 2]"));
    EXPECT_FALSE(parsed("[1, \"a\"]") < parsed("[1, 2]"));
}

// The searches match more strictly than the comparison above: strings must agree in case, so "abc"
// does not find "ABC". Numbers still match across types: 1.0 and "1" both find the integer 1.
// Position 0 stands for not found.
TEST_F(ListTest, SearchesAreCaseSensitive) {
    const Datum list = parsed("[\"ABC\", \"abc\", 1]");
    EXPECT_EQ(describe(invoke(parsed("[\"ABC\"]"), sym::kFindPos, {"abc"}).result), "integer:0");
    EXPECT_EQ(describe(invoke(list, sym::kFindPos, {"abc"}).result), "integer:2");
    EXPECT_EQ(describe(invoke(list, sym::kGetPos, {1.0}).result), "integer:3");
    EXPECT_EQ(describe(invoke(list, sym::kGetOne, {"1"}).result), "integer:3");
    // deleteOne uses the same exact match, so it passes over "ABC" at position 1 and removes
    // position 2.
    invoke(list, sym::kDeleteOne, {"abc"});
    EXPECT_EQ(str(list), "[\"ABC\", 1]");
    const Datum numbers = intList({1, 2, 1});
    EXPECT_EQ(describe(invoke(numbers, sym::kFindPos, {"2"}).result), "integer:2");
    invoke(numbers, sym::kDeleteOne, {1});
    EXPECT_EQ(str(numbers), "[2, 1]");
}

TEST_F(ListTest, SortedInsertion) {
    Datum list = sortedList("[3, 1]");
    EXPECT_EQ(str(list), "[1, 3]");
    // With the flag set, add looks for the place by value: 2 lands between 1 and 3, not at the
    // end.
    invoke(list, sym::kAdd, {2});
    EXPECT_EQ(str(list), "[1, 2, 3]");
    // An equal value goes after the existing one.
    invoke(list, sym::kAdd, {3.0});
    EXPECT_EQ(str(list), "[1, 2, 3, 3.0000]");
    EXPECT_TRUE(asList(list).isSorted());
    // Strings ignore case when ordered.
    Datum words = sortedList("[\"b\", \"C\", \"a\"]");
    EXPECT_EQ(str(words), "[\"a\", \"b\", \"C\"]");
    // "B" equals "b" when case is ignored, so it follows "b" just as 3.0 followed 3, and still
    // precedes "C".
    invoke(words, sym::kAdd, {"B"});
    EXPECT_EQ(str(words), "[\"a\", \"b\", \"B\", \"C\"]");
    // After append the list is no longer sorted and add appends.
    invoke(list, sym::kAppend, {0});
    EXPECT_FALSE(asList(list).isSorted());
    invoke(list, sym::kAdd, {2});
    EXPECT_EQ(str(list), "[1, 2, 3, 3.0000, 0, 2]");

    // An intList stores what is added as integers: "3" becomes 3 and goes between 1 and 5, and 9.6
    // is rounded to 10.
    Datum numbers = intList({5, 1});
    invoke(numbers, sym::kSort);
    invoke(numbers, sym::kAdd, {"3"});
    invoke(numbers, sym::kAdd, {9.6});
    EXPECT_EQ(str(numbers), "[1, 3, 5, 10]");
}

TEST_F(ListTest, SortedFlagKeptOrCleared) {
    struct Case {
        int32_t method;
        std::vector<Datum> args;
        bool sortedAfter;
    };
    // The flag follows the operation and not the content. setAt(1, 0) turns [1, 3] into [0, 3],
    // which is still in order, yet the flag is cleared. setAt at index 0 and addAt at "x" clear it
    // too, although neither changes an item. To get sorted insertion back after such a call, the
    // list has to be sorted again.
    const Case cases[] = {
        {sym::kAdd, {Datum(2)}, true},
        {sym::kDeleteAll, {}, true},
        {sym::kDeleteAt, {Datum(1)}, true},
        {sym::kAppend, {Datum(2)}, false},
        {sym::kSetAt, {Datum(1), Datum(0)}, false},
        {sym::kSetAt, {Datum(0), Datum(0)}, false},
        {sym::kAddAt, {Datum(1), Datum(0)}, false},
        {sym::kAddAt, {Datum("x"), Datum(0)}, false},
        // A wrong argument count changes nothing, the flag included.
        {sym::kAddAt, {Datum(1)}, true},
        {sym::kSetAt, {Datum(1)}, true},
        {sym::kAppend, {}, true},
    };
    for (const Case& c : cases) {
        for (Datum list : {sortedList("[1, 3]"), intList({1, 3})}) {
            if (list.typeCode() == sym::kIntList) invoke(list, sym::kSort);
            std::vector<Datum*> pointers;
            // call() takes pointers to Datums that are not const, while the table is const, so the
            // arguments are copied first. The pointers are taken once copies has its final size;
            // growing it afterwards could leave them dangling.
            std::vector<Datum> copies = c.args;
            for (Datum& copy : copies)
                pointers.push_back(&copy);
            Datum result;
            list.object()->call(c.method, static_cast<int>(copies.size()), result, pointers.data(), true);
            const bool sorted = list.typeCode() == sym::kList ? asList(list).isSorted()
                                                              : static_cast<IntList*>(list.object())->isSorted();
            EXPECT_EQ(sorted, c.sortedAfter) << "method " << c.method << " on " << str(list);
        }
    }
    // duplicate copies the flag.
    const Datum copy = invoke(sortedList("[2, 1]"), sym::kDuplicate).result;
    EXPECT_TRUE(asList(copy).isSorted());
}

TEST_F(ListTest, SetAtAndAddAtFillGaps) {
    struct Case {
        const char* list;
        int32_t method;
        Datum index;
        const char* expected;
    };
    // Positions start at 1. A position past the end grows the list, with 0 in the places between:
    // setAt 5 on [1] fills positions 2 to 4 and puts #x at 5. Inside the list setAt replaces an
    // item, while addAt moves the rest up. Position 0 changes nothing in either method, and
    // neither does "abc" in addAt, whereas "3" counts as 3.
    const Case cases[] = {
        {"[1]", sym::kSetAt, Datum(5), "[1, 0, 0, 0, #x]"},
        {"[1, 2]", sym::kSetAt, Datum(2), "[1, #x]"},
        {"[1]", sym::kSetAt, Datum(0), "[1]"},
        {"[1]", sym::kSetAt, Datum(-4), "[1]"},
        {"[1]", sym::kSetAt, Datum("3"), "[1, 0, #x]"},
        {"[1]", sym::kSetAt, Datum(2.5), "[1, 0, #x]"}, // 2.5 rounds to 3
        {"[1, 3]", sym::kAddAt, Datum(2), "[1, #x, 3]"},
        {"[1, 3]", sym::kAddAt, Datum(3), "[1, 3, #x]"},
        {"[1]", sym::kAddAt, Datum(4), "[1, 0, 0, #x]"},
        {"[1]", sym::kAddAt, Datum(0), "[1]"},
        {"[1]", sym::kAddAt, Datum("abc"), "[1]"},
        {"[]", sym::kAddAt, Datum(1), "[#x]"},
    };
    for (const Case& c : cases) {
        const Datum list = parsed(c.list);
        invoke(list, c.method, {c.index, parsed("#x")});
        EXPECT_EQ(str(list), c.expected) << c.list << " method " << c.method << " at " << str(c.index);
    }
    // An intList fills gaps in the same way: going from 5 items to 7 puts 0 at position 6, and the
    // text "9" is stored as a number.
    const Datum numbers = intList({1});
    invoke(numbers, sym::kSetAt, {5, 7});
    EXPECT_EQ(str(numbers), "[1, 0, 0, 0, 7]");
    invoke(numbers, sym::kAddAt, {7, "9"});
    EXPECT_EQ(str(numbers), "[1, 0, 0, 0, 7, 0, 9]");
    invoke(numbers, sym::kAddAt, {0, 3});
    EXPECT_EQ(str(numbers), "[1, 0, 0, 0, 7, 0, 9]");
}

TEST_F(ListTest, GapBeyondTheLimitChangesNothing) {
    for (const Datum& list : {parsed("[1]"), intList({1})}) {
        for (const int32_t method : {sym::kSetAt, sym::kAddAt}) {
            kestrel::platform::AlertCapture alerts;
            // The limit has to be checked before a single filler is added, or the list would no
            // longer print as [1]. The alert names the count that the position would have
            // required.
            invoke(list, method, {INT32_MAX, 5});
            EXPECT_EQ(str(list), "[1]");
            EXPECT_TRUE(alerts.contains("a list cannot grow to 2147483647 items"));
        }
    }
}

TEST_F(ListTest, FindPosNear) {
    struct Case {
        Datum list;
        bool sort;
        Datum value;
        int32_t expected;
    };
    // On a sorted list the answer is the position of the match, or else of the place where the
    // value would go: 4 in [1, 3, 5] gives 3, where 5 stands, and 0 in [1, 3] gives 1. In an
    // intList 3.4 gives 2, because it is searched as 3; unrounded it would fall between 3 and 5
    // and give 3.
    const Case cases[] = {
        {parsed("[1, 3, 5]"), true, Datum(4), 3},  {parsed("[1, 3]"), true, Datum(4), 3}, // count + 1
        {parsed("[1, 3]"), true, Datum(0), 1},     {parsed("[1, 3]"), true, Datum(3), 2},
        {parsed("[5, 1]"), false, Datum(4), 0}, // not sorted: as findPos
        {parsed("[5, 1]"), false, Datum(1), 2},    {intList({1, 3, 5}), true, Datum(4), 3},
        {intList({1, 3, 5}), true, Datum(3.4), 2}, {intList({1, 3}), true, Datum(9), 3},
        {intList({5, 1}), false, Datum(4), 0},
    };
    for (const Case& c : cases) {
        // The table is const, but its Datum refers to an object that can still change, so this
        // sorts the list in the table itself, and the message below prints it sorted.
        if (c.sort) invoke(c.list, sym::kSort);
        EXPECT_EQ(describe(invoke(c.list, sym::kFindPosNear, {c.value}).result),
                  "integer:" + std::to_string(c.expected))
            << str(c.list) << " near " << str(c.value);
    }
}

TEST_F(ListTest, MaxAndMinKeepTheFirstOfEqualItems) {
    struct Case {
        Datum list;
        int32_t method;
        const char* expected;
    };
    // 5 and 5.0 are equal, so the type in the answer shows which one was kept: [1, 5, 5.0] answers
    // the integer and [5.0, 1, 5] the float. An empty list answers integer 0, just as a list whose
    // greatest item is 0 would.
    const Case cases[] = {
        {parsed("[1, 5, 5.0]"), sym::kMax, "integer:5"},
        {parsed("[5.0, 1, 5]"), sym::kMax, "float:5.0000"},
        {parsed("[2, 1.0, 1]"), sym::kMin, "float:1.0000"},
        {parsed("[]"), sym::kMin, "integer:0"},
        {parsed("[]"), sym::kMax, "integer:0"},
        {parsed("[\"b\", \"a\", \"B\"]"), sym::kMin, "string:\"a\""},
        {intList({3, 9, 2}), sym::kMax, "integer:9"},
        {intList({3, 9, 2}), sym::kMin, "integer:2"},
        {intList({}), sym::kMax, "integer:0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(invoke(c.list, c.method, {}).result), c.expected) << str(c.list);
    }
    const Datum list = parsed("[1, 5, 5.0]");
    // Comparing object pointers shows that max hands back the stored item itself; a copy would
    // print the same.
    EXPECT_EQ(invoke(list, sym::kMax).result.object(), asList(list).items()[1].object());
}

// What every method answers on [1, 2] and on an intList holding 1 and 2: the
// handled flag and the result ("list" stands for the list itself).
TEST_F(ListTest, MethodAnswers) {
    struct Case {
        int32_t method;
        std::vector<Datum> args;
        bool handled;
        // Type and value as describe prints them. The result is written for unhandled calls too,
        // which leave integer 0.
        const char* result;
        const char* after;
    };
    // getLast, ilk, max and min accept arguments and ignore them, whereas count refuses one. addAt
    // answers void after inserting and integer 0 when its index is no number, yet both count as
    // handled. add answers the list, but append answers 0.
    const Case cases[] = {
        {sym::kAdd, {Datum(3)}, true, "list", "[1, 2, 3]"},
        {sym::kAdd, {}, false, "integer:0", "[1, 2]"},
        {sym::kAddAt, {Datum(1), Datum(0)}, true, "void:<Void>", "[0, 1, 2]"},
        {sym::kAddAt, {Datum("x"), Datum(0)}, true, "integer:0", "[1, 2]"},
        {sym::kAppend, {Datum(3)}, true, "integer:0", "[1, 2, 3]"},
        {sym::kCount, {}, true, "integer:2", "[1, 2]"},
        {sym::kCount, {Datum(1)}, false, "integer:0", "[1, 2]"},
        {sym::kDeleteAll, {}, true, "integer:0", "[]"},
        {sym::kDeleteAt, {Datum(1)}, true, "integer:0", "[2]"},
        {sym::kDeleteAt, {Datum(3)}, true, "integer:0", "[1, 2]"},
        {sym::kDeleteOne, {Datum(2)}, true, "integer:0", "[1]"},
        {sym::kDeleteProp, {Datum(2)}, true, "integer:0", "[1]"},
        {sym::kFindPos, {Datum(2)}, true, "integer:2", "[1, 2]"},
        {sym::kGetAProp, {Datum(2)}, true, "integer:2", "[1, 2]"},
        {sym::kGetAt, {Datum(1)}, true, "integer:1", "[1, 2]"},
        {sym::kGetLast, {Datum(7), Datum(8)}, true, "integer:2", "[1, 2]"},
        {sym::kSetAt, {Datum(1), Datum(9)}, true, "void:<Void>", "[9, 2]"},
        {sym::kSort, {}, true, "integer:0", "[1, 2]"},
        {sym::kIlk, {Datum(1), Datum(2), Datum(3)}, true, "symbol:#list", "[1, 2]"},
        {sym::kGetProp, {Datum(1)}, false, "integer:0", "[1, 2]"},
        {sym::kAddProp, {Datum(1), Datum(2)}, false, "integer:0", "[1, 2]"},
        {sym::kListP, {}, false, "integer:0", "[1, 2]"},
        {sym::kMap, {}, false, "integer:0", "[1, 2]"},
        {sym::kMax, {Datum(7)}, true, "integer:2", "[1, 2]"},
        {sym::kMin, {Datum(7), Datum(8)}, true, "integer:1", "[1, 2]"},
        // Any other count than the method takes: not handled, the list unchanged.
        {sym::kAddAt, {Datum(1)}, false, "integer:0", "[1, 2]"},
        {sym::kAppend, {}, false, "integer:0", "[1, 2]"},
        {sym::kDeleteAll, {Datum(1)}, false, "integer:0", "[1, 2]"},
        {sym::kDeleteAt, {}, false, "integer:0", "[1, 2]"},
        {sym::kDeleteOne, {Datum(1), Datum(2)}, false, "integer:0", "[1, 2]"},
        {sym::kDeleteProp, {}, false, "integer:0", "[1, 2]"},
        {sym::kDuplicate, {Datum(1)}, false, "integer:0", "[1, 2]"},
        {sym::kFindPos, {}, false, "integer:0", "[1, 2]"},
        {sym::kFindPosNear, {Datum(1), Datum(2)}, false, "integer:0", "[1, 2]"},
        {sym::kGetAProp, {}, false, "integer:0", "[1, 2]"},
        {sym::kGetAt, {Datum(1), Datum(2)}, false, "integer:0", "[1, 2]"},
        {sym::kGetOne, {}, false, "integer:0", "[1, 2]"},
        {sym::kGetPos, {Datum(1), Datum(2)}, false, "integer:0", "[1, 2]"},
        {sym::kSetAt, {Datum(1)}, false, "integer:0", "[1, 2]"},
        {sym::kSort, {Datum(1)}, false, "integer:0", "[1, 2]"},
    };
    for (const Datum& list : {parsed("[1, 2]"), intList({1, 2})}) {
        for (const Case& c : cases) {
            // Many rows change their list, so each one works on a duplicate and starts again from
            // [1, 2].
            const Datum target = list.duplicate();
            std::vector<Datum> copies = c.args;
            std::vector<Datum*> pointers;
            for (Datum& copy : copies)
                pointers.push_back(&copy);
            // No row expects this text, so a call that returned without writing its result would
            // fail the comparison below.
            Datum result(Datum("untouched"));
            const bool handled =
                target.object()->call(c.method, static_cast<int>(copies.size()), result, pointers.data(), true);
            EXPECT_EQ(handled, c.handled) << str(list) << " method " << c.method;
            if (std::string_view(c.result) == "list") {
                EXPECT_EQ(result.object(), target.object()) << "method " << c.method;
            } else {
                EXPECT_EQ(describe(result), c.result) << str(list) << " method " << c.method;
            }
            EXPECT_EQ(str(target), c.after) << str(list) << " method " << c.method;
        }
    }
    // Outside the items: void from a List, 0 from an intList.
    EXPECT_EQ(describe(invoke(parsed("[1]"), sym::kGetAt, {2}).result), "void:<Void>");
    EXPECT_EQ(describe(invoke(intList({1}), sym::kGetAt, {0}).result), "integer:0");
}

TEST_F(ListTest, GetLastOfAnEmptyList) {
    EXPECT_EQ(describe(invoke(parsed("[]"), sym::kGetLast).result), "void:<Void>");
    EXPECT_EQ(describe(invoke(intList({}), sym::kGetLast).result), "integer:0");
}

TEST_F(ListTest, Properties) {
    for (const Datum& list : {parsed("[1, 2, 3]"), intList({1, 2, 3})}) {
        EXPECT_EQ(describe(list.getProp(sym::kCount)), "integer:3");
        EXPECT_EQ(describe(list.getProp(sym::kIlk)), "symbol:#list");
        EXPECT_EQ(describe(list.getProp(sym::kLocH)), "void:<Void>");
        // count can be read but not written: setProp answers false and all three items stay.
        EXPECT_FALSE(list.setProp(sym::kCount, Datum(1)));
        EXPECT_EQ(list.count(), 3);
    }
}

TEST_F(ListTest, DuplicateIsDeep) {
    const Datum list = parsed("[1, [2, 3], \"s\"]");
    const Datum copy = invoke(list, sym::kDuplicate).result;
    // The nested list is changed through the original. If the copy shared it, the copy would print
    // [2, 3, 4] as well.
    invoke(asList(list).items()[1], sym::kAppend, {4});
    EXPECT_EQ(str(list), "[1, [2, 3, 4], \"s\"]");
    EXPECT_EQ(str(copy), "[1, [2, 3], \"s\"]");
    EXPECT_NE(asList(copy).items()[2].object(), asList(list).items()[2].object());
    // Putting a value in shares it.
    const Datum shared = parsed("[9]");
    invoke(list, sym::kAppend, {shared});
    EXPECT_EQ(asList(list).items()[3].object(), shared.object());
}

TEST_F(ListTest, Arithmetic) {
    const auto op = [](const Datum& a, int32_t code, const Datum& b) { return arithmetic(code, a, b); };
    struct Case {
        Datum result;
        const char* expected;
    };
    // Two sequences are paired by position and the result ends with the shorter one: [1, 2, 3]
    // times [2, 2] gives [2, 4]. A single value meets each item in turn, nested lists included.
    // When both sides are lists, the left one sets the kind of the result. An intList rounds after
    // the operation: 2 times 1.5 gives 3, not 2 times 2. Integer division cuts towards zero, so 7
    // by 2 gives 3 and 7 by -2 gives -3. An operand that is no number leaves void in a List and 0
    // in an intList.
    const Case cases[] = {
        {op(parsed("[1, 2]"), sym::kAdd, Datum(1)), "list:[2, 3]"},
        {op(parsed("[1, 2, 3]"), sym::kMultiply, parsed("[2, 2]")), "list:[2, 4]"},
        {op(parsed("[1, 2]"), sym::kAdd, parsed("point(10, 20)")), "list:[11, 22]"},
        {op(parsed("[1, 2, 3]"), sym::kSubtract, parsed("rect(1, 1, 1, 1)")), "list:[0, 1, 2]"},
        {op(parsed("[1, 2]"), sym::kAdd, intList({5})), "list:[6]"},
        {op(parsed("[1, 2]"), sym::kAdd, parsedArray("[#a: 10, #b: 20, #c: 30]")), "list:[11, 22]"},
        // #a was interned before #b (row above): the map reads in id order.
        {op(parsed("[1, 2]"), sym::kAdd, parsed("[#b: 10, #a: 20]")), "list:[21, 12]"},
        {op(parsed("[1, \"2\"]"), sym::kMultiply, Datum(2.5)), "list:[2.5000, 5.0000]"},
        {op(parsed("[7, [1, 2]]"), sym::kMod, Datum(4)), "list:[3, [1, 2]]"},
        {op(parsed("[]"), sym::kAdd, Datum(1)), "list:[]"},
        {op(parsed("[1, 2]"), sym::kAdd, parsed("#a")), "list:[<Void>, <Void>]"},
        {op(Datum(2), sym::kMultiply, parsed("[1, 2.5, \"a\"]")), "list:[2, 5.0000, <Void>]"},
        {op(Datum(10), sym::kSubtract, parsed("[1, 2]")), "list:[9, 8]"},
        {op(Datum(0.5), sym::kAdd, parsed("[1]")), "list:[1.5000]"},
        {op(Datum(), sym::kSubtract, parsed("[1]")), "list:[-1]"},
        {op(intList({1, 2}), sym::kMultiply, Datum(1.5)), "intList:[2, 3]"},
        {op(intList({1, 2}), sym::kAdd, parsed("[0.4, 2.5, 9]")), "intList:[1, 5]"},
        {op(intList({1, 2}), sym::kAdd, Datum("x")), "intList:[0, 0]"},
        {op(intList({1, 2}), sym::kAdd, parsed("point(1, 1)")), "intList:[2, 3]"},
        {op(Datum(1.5), sym::kMultiply, intList({1, 2})), "intList:[2, 3]"},
        {op(Datum(10), sym::kSubtract, intList({1, 2})), "intList:[9, 8]"},
        {op(Datum(7), sym::kDivide, intList({2, -2})), "intList:[3, -3]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(c.result), c.expected);
    }
    {
        // A zero divisor raises an alert but does not stop the operation: both items become void
        // and the list keeps its length.
        kestrel::platform::AlertCapture alerts;
        EXPECT_EQ(describe(op(parsed("[1, 2]"), sym::kDivide, Datum(0))), "list:[<Void>, <Void>]");
        EXPECT_TRUE(alerts.contains("Division by zero"));
    }
    // Part of the arithmetic of integers: 2 times a list at precision 4.
    valueSettings().floatPrecision = 4;
    // multiply() has to agree with the table row that goes through arithmetic(). The four decimals
    // of 5.0000 come from the precision set just above.
    EXPECT_EQ(str(multiply(Datum(2), parsed("[1, 2.5, \"a\"]"))), "[2, 5.0000, <Void>]");
}

TEST_F(ListTest, SortOrdersByLessThan) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> number(-50, 50);
    std::vector<Datum> items;
    std::vector<int32_t> plain;
    for (int i = 0; i < 500; ++i) {
        const int32_t n = number(random);
        plain.push_back(n);
        // Every third item is a float a quarter above an integer, so floats have to find their
        // place among the integers: 3.25 goes after 3 and before 4.
        items.push_back(i % 3 == 0 ? Datum(n + 0.25) : Datum(n));
    }
    Datum list = makeList(items);
    invoke(list, sym::kSort);
    const auto& sorted = asList(list).items();
    ASSERT_EQ(sorted.size(), items.size());
    for (std::size_t i = 1; i < sorted.size(); ++i)
        EXPECT_FALSE(sorted[i] < sorted[i - 1]) << "at " << i;

    Datum numbers = makeIntList(plain);
    invoke(numbers, sym::kSort);
    std::sort(plain.begin(), plain.end());
    EXPECT_EQ(static_cast<IntList*>(numbers.object())->items(), plain);

    // Items that cannot be compared with each other count as equal: the sort
    // ends and keeps every item, in some order.
    const Datum mixed = parsed("[3, #b, \"c\", 1, [2], \"A\", point(1, 1), 2]");
    std::vector<std::string> before;
    for (const Datum& item : asList(mixed).items())
        before.push_back(str(item));
    invoke(mixed, sym::kSort);
    std::vector<std::string> after;
    for (const Datum& item : asList(mixed).items())
        after.push_back(str(item));
    // No order is promised for mixed items, so both text lists are sorted here; what remains to
    // compare is whether an item was lost, doubled or altered.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

// itemAt counts from 1 and gives void past the end, and also for a value without items such as 3.
// From a property list it reads the value, not the key.
TEST_F(ListTest, ItemAtReadsAnyValue) {
    EXPECT_EQ(describe(itemAt(parsed("[4, 5]"), 2)), "integer:5");
    EXPECT_EQ(describe(itemAt(parsed("[4, 5]"), 3)), "void:<Void>");
    EXPECT_EQ(describe(itemAt(intList({4, 5}), 1)), "integer:4");
    EXPECT_EQ(describe(itemAt(parsed("point(1.5, 2)"), 1)), "float:1.5000");
    EXPECT_EQ(describe(itemAt(parsed("rect(1, 2, 3, 4)"), 4)), "integer:4");
    EXPECT_EQ(describe(itemAt(parsed("[#a: 7]"), 1)), "integer:7");
    EXPECT_EQ(describe(itemAt(Datum(3), 1)), "void:<Void>");
}

TEST_F(ListTest, PooledClassesUseThePool) {
    const int32_t before = objectPool().liveCount();
    {
        const Datum list = makeList({});
        const Datum numbers = makeIntList({});
        // Both lists are empty, so no item can take a slot: the two slots belong to the list
        // objects and return when the Datums leave the block.
        EXPECT_EQ(objectPool().liveCount(), before + 2);
    }
    EXPECT_EQ(objectPool().liveCount(), before);
}
