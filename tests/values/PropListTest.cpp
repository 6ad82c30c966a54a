// The two property lists: printing, lookups, the answers of every method, the
// sorted array kind with its search by halving, comparison and arithmetic.
#include "tests/values/CollectionTestSupport.h"
#include "values/List.h"
#include "values/PropListArray.h"
#include "values/PropListMap.h"
#include "values/SymbolTable.h"

using namespace kestrel::values;
using namespace kestrel::values::testing;

namespace {

class PropListTest : public ValuesTest {};

// The cast is unchecked and fits the array kind alone; a map has to be cast to PropListMap, as
// ArrayOperations does.
PropListArray& asArray(const Datum& value) { return *static_cast<PropListArray*>(value.object()); }

// Both kinds built from the same text.
std::vector<Datum> bothKinds(std::string_view text) { return {parsedArray(text), parsed(text)}; }

} // namespace

TEST_F(PropListTest, Printing) {
    EXPECT_EQ(str(parsedArray("[#a: 1, \"b\": 2]")), "[#a: 1, \"b\": 2]");
    EXPECT_EQ(str(makePropListArray()), "[:]");
    EXPECT_EQ(str(makePropListMap()), "[:]");
    EXPECT_EQ(str(parsedArray("[[1]: point(1, 2), 3: [#x: 1]]")), "[[1]: point(1, 2), 3: [#x: 1]]");
    // The map prints in id order: #alpha was registered before #beta.
    internSymbol("alpha");
    internSymbol("beta");
    EXPECT_EQ(str(parsed("[#beta: 1, #alpha: 2]")), "[#alpha: 2, #beta: 1]");
    EXPECT_EQ(str(parsedArray("[#beta: 1, #alpha: 2]")), "[#beta: 1, #alpha: 2]");
    // Only symbol keys enter a map; a later pair replaces an earlier one.
    EXPECT_EQ(str(parsed("[#a: 1, 2: 3, \"s\": 4, #a: 5]")), "[#a: 5]");
    // The array keeps both pairs under #a, where the map above kept the later one.
    EXPECT_EQ(str(parsedArray("[#a: 1, #a: 5]")), "[#a: 1, #a: 5]");
}

TEST_F(PropListTest, GetSetAndDeleteByKey) {
    for (const Datum& list : bothKinds("[#a: 1]")) {
        EXPECT_EQ(describe(invoke(list, sym::kGetProp, {parsed("#x")}).result), "void:<Void>");
        // setAProp adds the pair because the key is missing. The lookup with #X then finds it,
        // since symbols ignore case.
        invoke(list, sym::kSetAProp, {parsed("#x"), 7});
        EXPECT_EQ(describe(invoke(list, sym::kGetProp, {parsed("#x")}).result), "integer:7");
        EXPECT_EQ(describe(invoke(list, sym::kGetAProp, {parsed("#X")}).result), "integer:7");
        EXPECT_EQ(describe(invoke(list, sym::kDeleteProp, {parsed("#x")}).result), "integer:1");
        // deleteProp answers 1 whether or not the key was there; this second call removes nothing.
        EXPECT_EQ(describe(invoke(list, sym::kDeleteProp, {parsed("#x")}).result), "integer:1");
        EXPECT_EQ(str(list), "[#a: 1]");
        // As properties: the value under the symbol of the id.
        EXPECT_TRUE(list.setProp(sym::kLocH, Datum(5)));
        EXPECT_EQ(describe(list.getProp(sym::kLocH)), "integer:5");
        EXPECT_EQ(describe(list.getProp(sym::kLocV)), "void:<Void>");
        // The count is 2 because setProp added a pair for locH beside #a, whereas setProp on a
        // plain list's count is refused.
        EXPECT_EQ(describe(list.getProp(sym::kCount)), "integer:2");
        EXPECT_EQ(describe(list.getProp(sym::kIlk)), "symbol:#propList");
    }
    // The array kind matches other keys by equality, strings case-sensitively.
    const Datum array = parsedArray("[\"k\": 1, 2: \"two\", [1]: 3]");
    EXPECT_EQ(describe(invoke(array, sym::kGetProp, {"k"}).result), "integer:1");
    EXPECT_EQ(describe(invoke(array, sym::kGetProp, {"K"}).result), "void:<Void>");
    // 2.0 finds the key 2, and a newly parsed [1] finds the list used as a key: numbers match
    // across types and lists by content, not by identity.
    EXPECT_EQ(describe(invoke(array, sym::kGetProp, {2.0}).result), "string:\"two\"");
    EXPECT_EQ(describe(invoke(array, sym::kGetProp, {parsed("[1]")}).result), "integer:3");
}

TEST_F(PropListTest, PositionalReads) {
    for (const Datum& list : bothKinds("[#a: 10, #b: 20]")) {
        EXPECT_EQ(describe(invoke(list, sym::kGetAt, {2}).result), "integer:20");
        // 1.4 rounds to position 1, while a symbol is looked up as a key. Outside 1 to count the
        // answer is integer 0, not void as from a List.
        EXPECT_EQ(describe(invoke(list, sym::kGetAt, {1.4}).result), "integer:10");
        EXPECT_EQ(describe(invoke(list, sym::kGetAt, {parsed("#a")}).result), "integer:10");
        EXPECT_EQ(describe(invoke(list, sym::kGetAt, {3}).result), "integer:0");
        EXPECT_EQ(describe(invoke(list, sym::kGetAt, {0}).result), "integer:0");
        EXPECT_EQ(describe(invoke(list, sym::kGetPropAt, {2}).result), "symbol:#b");
        EXPECT_EQ(describe(invoke(list, sym::kGetPropAt, {3}).result), "integer:0");
        EXPECT_EQ(describe(invoke(list, sym::kGetPropAt, {"x"}).result), "integer:0");
    }
    // A string is a key, not a position.
    EXPECT_EQ(describe(invoke(parsedArray("[\"2\": 5, #b: 6]"), sym::kGetAt, {"2"}).result), "integer:5");
    EXPECT_EQ(describe(invoke(parsed("[#a: 10]"), sym::kGetAt, {"1"}).result), "void:<Void>");
}

// Both pairs hold the value 1. The array drops the first and keeps #b; the map does not act on
// deleteOne and keeps both.
TEST_F(PropListTest, DeleteOneRemovesOnlyTheFirstPair) {
    const Datum array = parsedArray("[#a: 1, #b: 1]");
    EXPECT_EQ(describe(invoke(array, sym::kDeleteOne, {1}).result), "integer:1");
    EXPECT_EQ(str(array), "[#b: 1]");
    const Datum map = parsed("[#a: 1, #b: 1]");
    invoke(map, sym::kDeleteOne, {1});
    EXPECT_EQ(str(map), "[#a: 1, #b: 1]");
}

// What every method answers on [#a: 1, #b: 2] of each kind: the handled flag,
// the result ("list" stands for the list itself) and the list afterwards.
TEST_F(PropListTest, MethodAnswers) {
    struct Case {
        int32_t method;
        std::vector<Datum> args;
        // A refused call leaves integer 1 in the result, where the plain lists leave 0. Many
        // handled calls answer 1 as well, so the flag is needed to tell the two apart.
        bool handled;
        const char* arrayResult;
        const char* arrayAfter;
        // A map accepts several methods without acting on them: setAt, deleteAt and deleteOne
        // answer 1 and change nothing, getPos answers 1 even for the absent value 9, and findPos
        // answers void even for a key that is there.
        const char* mapResult;
        const char* mapAfter;
    };
    // Serves both as the text to build from and as the expected text of an unchanged list. For the
    // map this needs #a to be registered before #b, since it prints in id order.
    const char* same = "[#a: 1, #b: 2]";
    const Datum a = parsed("#a");
    const Datum b = parsed("#b");
    const Datum c = parsed("#c");
    const Datum z = parsed("#z");
    // addProp on the existing #a gives the array a second pair, while the map replaces the value;
    // the map drops a string key but still answers the list. setProp writes to existing keys only
    // and answers void for #z, whereas setAProp adds it; then the array answers the list and the
    // map 1. setAt 3 does not grow an array of two pairs, unlike setAt on a List. findPosNear for
    // the missing #z gives 3, one past the end.
    const Case cases[] = {
        {sym::kAdd, {Datum(1)}, false, "integer:1", same, "integer:1", same},
        {sym::kAddAt, {Datum(1), Datum(1)}, false, "integer:1", same, "integer:1", same},
        {sym::kAppend, {Datum(1)}, false, "integer:1", same, "integer:1", same},
        {sym::kAddProp, {c, Datum(3)}, true, "list", "[#a: 1, #b: 2, #c: 3]", "list", "[#a: 1, #b: 2, #c: 3]"},
        {sym::kAddProp, {a, Datum(3)}, true, "list", "[#a: 1, #b: 2, #a: 3]", "list", "[#a: 3, #b: 2]"},
        {sym::kAddProp, {Datum("s"), Datum(3)}, true, "list", "[#a: 1, #b: 2, \"s\": 3]", "list", same},
        {sym::kAddProp, {a}, false, "integer:1", same, "integer:1", same},
        {sym::kCount, {}, true, "integer:2", same, "integer:2", same},
        {sym::kDeleteAll, {}, true, "integer:1", "[:]", "integer:1", "[:]"},
        {sym::kDeleteAt, {Datum(1)}, true, "integer:1", "[#b: 2]", "integer:1", same},
        {sym::kDeleteAt, {Datum(5)}, true, "integer:1", same, "integer:1", same},
        {sym::kDeleteOne, {Datum(2)}, true, "integer:1", "[#a: 1]", "integer:1", same},
        {sym::kDeleteProp, {b}, true, "integer:1", "[#a: 1]", "integer:1", "[#a: 1]"},
        {sym::kFindPos, {b}, true, "integer:2", same, "void:<Void>", same},
        {sym::kFindPos, {z}, true, "void:<Void>", same, "void:<Void>", same},
        {sym::kFindPosNear, {z}, true, "integer:3", same, "void:<Void>", same},
        {sym::kFindPosNear, {a}, true, "integer:1", same, "void:<Void>", same},
        {sym::kGetLast, {}, true, "integer:2", same, "integer:1", same},
        {sym::kGetLast, {Datum(1)}, false, "integer:1", same, "integer:1", same},
        {sym::kGetOne, {Datum(2)}, true, "integer:2", same, "integer:1", same},
        {sym::kGetPos, {Datum(9)}, true, "integer:0", same, "integer:1", same},
        {sym::kGetProp, {z}, true, "void:<Void>", same, "void:<Void>", same},
        {sym::kGetProp, {Datum(1)}, true, "void:<Void>", same, "void:<Void>", same},
        {sym::kIlk, {Datum(1), Datum(2)}, true, "symbol:#propList", same, "symbol:#propList", same},
        {sym::kSetAt, {Datum(2), Datum(9)}, true, "integer:1", "[#a: 1, #b: 9]", "integer:1", same},
        {sym::kSetAt, {Datum(3), Datum(9)}, true, "integer:1", same, "integer:1", same},
        {sym::kSetAt, {a, Datum(9)}, true, "integer:1", "[#a: 9, #b: 2]", "integer:1", same},
        {sym::kSetAt, {z, Datum(9)}, true, "void:<Void>", same, "integer:1", same},
        {sym::kSetProp, {b, Datum(9)}, true, "integer:1", "[#a: 1, #b: 9]", "integer:1", "[#a: 1, #b: 9]"},
        {sym::kSetProp, {z, Datum(9)}, true, "void:<Void>", same, "void:<Void>", same},
        {sym::kSetAProp, {b, Datum(9)}, true, "integer:1", "[#a: 1, #b: 9]", "integer:1", "[#a: 1, #b: 9]"},
        {sym::kSetAProp, {z, Datum(9)}, true, "list", "[#a: 1, #b: 2, #z: 9]", "integer:1", "[#a: 1, #b: 2, #z: 9]"},
        {sym::kSort, {}, true, "integer:1", same, "integer:1", same},
        {sym::kMax, {}, true, "integer:2", same, "integer:2", same},
        {sym::kMin, {Datum(7)}, true, "integer:1", same, "integer:1", same},
        {sym::kListP, {}, false, "integer:1", same, "integer:1", same},
        {sym::kGetAt, {}, false, "integer:1", same, "integer:1", same},
        // Any other count than the method takes: not handled, the list unchanged.
        {sym::kCount, {a}, false, "integer:1", same, "integer:1", same},
        {sym::kDeleteAll, {a}, false, "integer:1", same, "integer:1", same},
        {sym::kDeleteAt, {}, false, "integer:1", same, "integer:1", same},
        {sym::kDeleteOne, {}, false, "integer:1", same, "integer:1", same},
        {sym::kDeleteProp, {a, b}, false, "integer:1", same, "integer:1", same},
        {sym::kDuplicate, {a}, false, "integer:1", same, "integer:1", same},
        {sym::kFindPos, {}, false, "integer:1", same, "integer:1", same},
        {sym::kFindPosNear, {a, b}, false, "integer:1", same, "integer:1", same},
        {sym::kGetAProp, {}, false, "integer:1", same, "integer:1", same},
        {sym::kGetProp, {a, b}, false, "integer:1", same, "integer:1", same},
        {sym::kGetOne, {}, false, "integer:1", same, "integer:1", same},
        {sym::kGetPos, {a, b}, false, "integer:1", same, "integer:1", same},
        {sym::kGetPropAt, {}, false, "integer:1", same, "integer:1", same},
        {sym::kSetAt, {Datum(1)}, false, "integer:1", same, "integer:1", same},
        {sym::kSetProp, {b}, false, "integer:1", same, "integer:1", same},
        {sym::kSetAProp, {z}, false, "integer:1", same, "integer:1", same},
        {sym::kSort, {a}, false, "integer:1", same, "integer:1", same},
    };
    for (const Case& c : cases) {
        for (const bool arrayKind : {true, false}) {
            // Built anew for each row and kind, so a change made by one call cannot reach the
            // next.
            const Datum list = arrayKind ? parsedArray(same) : parsed(same);
            std::vector<Datum> copies = c.args;
            std::vector<Datum*> pointers;
            for (Datum& copy : copies)
                pointers.push_back(&copy);
            // No row expects this text, so a call that leaves the result unwritten is noticed.
            Datum result("untouched");
            const bool handled =
                list.object()->call(c.method, static_cast<int>(copies.size()), result, pointers.data(), true);
            const std::string kind = arrayKind ? "array" : "map";
            EXPECT_EQ(handled, c.handled) << kind << " method " << c.method;
            const std::string_view expected = arrayKind ? c.arrayResult : c.mapResult;
            if (expected == "list") {
                EXPECT_EQ(result.object(), list.object()) << kind << " method " << c.method;
            } else {
                EXPECT_EQ(describe(result), expected) << kind << " method " << c.method;
            }
            EXPECT_EQ(str(list), arrayKind ? c.arrayAfter : c.mapAfter) << kind << " method " << c.method;
        }
    }
    // An empty property list answers 1 to max and min, where an empty List answers 0.
    EXPECT_EQ(describe(invoke(makePropListArray(), sym::kMax).result), "integer:1");
    EXPECT_EQ(describe(invoke(makePropListMap(), sym::kMin).result), "integer:1");
    EXPECT_EQ(describe(invoke(makePropListArray(), sym::kGetLast).result), "void:<Void>");
}

TEST_F(PropListTest, SortedArrayInsertsAndSearchesInOrder) {
    const Datum list = parsedArray("[#c: 3, #a: 1, #b: 2]");
    invoke(list, sym::kSort);
    EXPECT_TRUE(asArray(list).isSorted());
    EXPECT_EQ(str(list), "[#a: 1, #b: 2, #c: 3]");
    // With the flag set, new pairs are placed by key: #bb goes between #b and #c, and a second #a
    // goes after the first one.
    invoke(list, sym::kAddProp, {parsed("#bb"), 22});
    invoke(list, sym::kAddProp, {parsed("#a"), 11});
    invoke(list, sym::kSetAProp, {parsed("#d"), 4});
    EXPECT_EQ(str(list), "[#a: 1, #a: 11, #b: 2, #bb: 22, #c: 3, #d: 4]");
    const std::pair<const char*, const char*> found[] = {
        {"#a", "integer:1"}, {"#b", "integer:2"}, {"#bb", "integer:22"}, {"#c", "integer:3"}, {"#d", "integer:4"}};
    // Two pairs share the key #a; the search has to return the earlier one, with value 1 and not
    // 11.
    for (const auto& [key, expected] : found)
        EXPECT_EQ(describe(invoke(list, sym::kGetProp, {parsed(key)}).result), expected) << key;
    EXPECT_EQ(describe(invoke(list, sym::kGetProp, {parsed("#bc")}).result), "void:<Void>");
    // The missing #bc would stand between #bb at position 4 and #c at 5, so the answer is 5. #e
    // lies past all six pairs and gives 7.
    EXPECT_EQ(describe(invoke(list, sym::kFindPosNear, {parsed("#bc")}).result), "integer:5");
    EXPECT_EQ(describe(invoke(list, sym::kFindPosNear, {parsed("#e")}).result), "integer:7");
    // The keys were ordered ignoring case but are searched respecting it: the
    // search by halving misses a key that the unsorted list finds.
    const Datum strings = parsedArray("[\"B\": 1, \"a\": 2, \"c\": 3]");
    EXPECT_EQ(describe(invoke(strings, sym::kGetProp, {"a"}).result), "integer:2");
    invoke(strings, sym::kSort);
    EXPECT_EQ(str(strings), "[\"a\": 2, \"B\": 1, \"c\": 3]");
    // Halving three keys starts at "B". Respecting case, both "c" and "a" come after "B", so both
    // searches go on to the right. "c" stands there and is found, but "a" stands on the left and
    // is not met.
    EXPECT_EQ(describe(invoke(strings, sym::kGetProp, {"c"}).result), "integer:3");
    EXPECT_EQ(describe(invoke(strings, sym::kGetProp, {"a"}).result), "void:<Void>");
}

TEST_F(PropListTest, SortRangeSortsOnlyItsPositions) {
    const Datum list = parsedArray("[#d: 4, #c: 3, #b: 2, #a: 1]");
    // Positions count from 1 and both ends are included: 2 to 3 puts #b before #c and leaves #d
    // and #a where they are.
    asArray(list).sortRange(2, 3);
    EXPECT_EQ(str(list), "[#d: 4, #b: 2, #c: 3, #a: 1]");
    // Ends outside the list are cut to 1 and 4, so the whole array is sorted. The flag stays clear
    // even then, unlike after the sort method.
    asArray(list).sortRange(-5, 99);
    EXPECT_EQ(str(list), "[#a: 1, #b: 2, #c: 3, #d: 4]");
    EXPECT_FALSE(asArray(list).isSorted());
}

TEST_F(PropListTest, ArrayOperations) {
    const Datum keep = parsedArray("[#a: \"X\", #b: 2, \"k\": \"x\"]");
    PropListArray& list = asArray(keep);
    EXPECT_EQ(list.keyPosition("k"), 3);
    EXPECT_EQ(list.keyPosition("K"), 0);
    EXPECT_EQ(describe(list.valueAt(2)), "integer:2");
    EXPECT_EQ(describe(list.valueAt(4)), "void:<Void>");
    EXPECT_EQ(describe(list.keyAt(1)), "symbol:#a");
    EXPECT_EQ(describe(list.keyAt(0)), "void:<Void>");
    // The exact search passes over "X" at position 1 and stops at "x" in position 3; ignoring
    // case, the first pair already matches.
    EXPECT_EQ(list.valuePosition("x"), 3);
    EXPECT_EQ(list.valuePositionIgnoringCase("x"), 1);
    EXPECT_EQ(list.valuePosition("y"), 0);
    const Datum keepMap = parsed("[#b: 2, #a: 1]");
    PropListMap& map = *static_cast<PropListMap*>(keepMap.object());
    EXPECT_EQ(describe(map.valueAt(1)), "integer:1"); // #a was interned first, above
    EXPECT_EQ(describe(map.valueAt(3)), "void:<Void>");
}

TEST_F(PropListTest, Comparison) {
    struct Case {
        Datum left;
        Datum right;
        int expected;
    };
    // Values meet by position, and a list with fewer pairs is smaller. The two kinds can be
    // compared with each other. A map reads in id order, so [#b: 2, #a: 1] equals [#a: 1, #b: 2]
    // whatever order the text had. A plain list is incomparable even when it holds the same
    // values, and one incomparable pair of values, 1 and #b, makes the lists incomparable.
    const Case cases[] = {
        {parsedArray("[#a: 1]"), parsed("[#a: 1]"), 0},
        {parsed("[#a: 1]"), parsedArray("[#a: 1]"), 0},
        {parsedArray("[#a: 1]"), parsedArray("[#b: 1]"), 0},          // keys are not compared
        {parsedArray("[#a: \"X\"]"), parsedArray("[#a: \"x\"]"), -1}, // values in mode 1
        {parsedArray("[#a: 2]"), parsedArray("[#a: 1]"), 1},
        {parsedArray("[#a: 1, #b: 2]"), parsedArray("[#a: 1]"), 1},
        {parsed("[#a: 1]"), parsed("[#a: 1, #b: 2]"), -1},
        {parsed("[#a: 1, #b: 2]"), parsed("[#b: 2, #a: 1]"), 0},
        {makePropListArray(), makePropListMap(), 0},
        {parsedArray("[#a: 1]"), parsed("[1]"), ObjectBase::kIncomparable},
        {parsed("[#a: 1]"), Datum(1), ObjectBase::kIncomparable},
        {parsedArray("[#a: 1]"), parsedArray("[#a: #b]"), ObjectBase::kIncomparable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.left.object()->compare(c.right, 0), c.expected) << str(c.left) << " vs " << str(c.right);
    }
    EXPECT_TRUE(parsedArray("[#a: 1]") == parsed("[#a: 1]"));
    EXPECT_FALSE(parsedArray("[#a: \"X\"]") == parsedArray("[#a: \"x\"]"));
}

TEST_F(PropListTest, Arithmetic) {
    const Datum list = parsedArray("[#a: 1, #b: 2]");
    EXPECT_EQ(str(add(list, Datum(10))), "[#a: 11, #b: 12]");
    // Pairs meet by position, not by key: the 3 under #x multiplies #a, and #b has no partner, so
    // 2 times void gives 0.
    EXPECT_EQ(str(multiply(list, parsedArray("[#x: 3]"))), "[#a: 3, #b: 0]"); // beyond the other's end: void
    // The map hands over its values in id order. With #z registered before #y that is 5 and then
    // 6, giving 1 + 5 and 2 + 6.
    EXPECT_EQ(str(add(list, parsed("[#z: 5, #y: 6]"))), "[#a: 6, #b: 8]");
    // A plain list is not paired off by position: each value is added to the whole of it, 1 + [1,
    // 2] under #a and 2 + [1, 2] under #b.
    EXPECT_EQ(str(add(list, parsed("[1, 2]"))), "[#a: [2, 3], #b: [3, 4]]");
    EXPECT_EQ(str(divide(parsedArray("[#a: 1.0]"), Datum(4))), "[#a: 0.2500]");
    // The result shares the keys.
    const Datum sum = add(list, Datum(1));
    // The pointers are compared because a copied key would look the same. A key object changed in
    // place would therefore change in both lists.
    EXPECT_EQ(asArray(sum).keys()[0].object(), asArray(list).keys()[0].object());
    // The map kind has no arithmetic.
    EXPECT_EQ(describe(add(parsed("[#a: 1]"), Datum(1))), "void:<Void>");
    EXPECT_EQ(describe(add(Datum(1), parsed("[#a: 1]"))), "void:<Void>");
}

TEST_F(PropListTest, DuplicateIsDeep) {
    for (const Datum& list : bothKinds("[#a: [1], #b: \"s\"]")) {
        const Datum copy = invoke(list, sym::kDuplicate).result;
        // getProp hands back the stored list and not a copy, so the append reaches the original.
        // The duplicate keeps [1] because its nested list was copied too.
        invoke(invoke(list, sym::kGetProp, {parsed("#a")}).result, sym::kAppend, {2});
        EXPECT_EQ(str(list), "[#a: [1, 2], #b: \"s\"]");
        EXPECT_EQ(str(copy), "[#a: [1], #b: \"s\"]");
    }
}

TEST_F(PropListTest, PoolOrHeap) {
    const int32_t before = objectPool().liveCount();
    {
        const Datum map = makePropListMap();
        EXPECT_EQ(objectPool().liveCount(), before + 1);
        const Datum array = makePropListArray();
        // The count does not move: the array object takes no pool slot, while the map took one.
        // Both are empty, so no keys or values disturb the count.
        EXPECT_EQ(objectPool().liveCount(), before + 1);
    }
    EXPECT_EQ(objectPool().liveCount(), before);
}
