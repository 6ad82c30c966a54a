/*
 * Exercises the symbol table and symbol values: looking names and ids up in both directions,
 * registering, interning, clearing, and how a symbol prints, compares and answers operations. The
 * fixture registers the built-in symbols before each test and clears the table after it, so ids
 * taken in one test are free in the next. Interning draws new ids from a counter in the shared
 * table, and tests that need a known id set that counter first. Symbol objects hold a copy of
 * their name, so they print the same after the table has been cleared.
 */
#include <string>

#include "platform/Alert.h"
#include "tests/values/ValuesTest.h"
#include "values/SymbolObject.h"

using namespace kestrel::values;
using kestrel::values::testing::describe;
using kestrel::values::testing::text;

namespace {

class SymbolTest : public kestrel::values::testing::ValuesTest {};

} // namespace

TEST_F(SymbolTest, BuiltinIdsAndNames) {
    struct Case {
        int32_t id;
        const char* name;
    };
    // The first and last of every line of ten, plus the ids the runtime leans on.
    const Case cases[] = {
        {100, "void"},
        {109, "symbol"},
        {110, "sprite"},
        {119, "script"},
        {125, "locH"},
        {131, "rect"},
        {153, "member"},
        {157, "add"},
        {176, "ilk"},
        {186, "enterFrame"},
        {200, "new"},
        {224, "subtract"},
        {227, "mod"},
        {257, "line"},
        {295, "web216"},
        {298, "char"},
        {315, "word"},
        {316, "item"},
        {317, "itemDelimiter"},
        {326, "getChunk"},
        {342, "floatPrecision"},
        {345, "intList"},
        {359, "deactiveApplication"},
        {363, "size"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(symbolTable().nameOfId(c.id)), c.name);
        EXPECT_EQ(symbolTable().idOfName(c.name), c.id);
    }
    // Ids 100 to 363 without a gap make 363 - 100 + 1 = 264 symbols. Adding or removing a built-in
    // changes this count here and in the clear test.
    EXPECT_EQ(symbolTable().size(), 264);
    EXPECT_EQ(sym::kEnterFrame, 186);
    EXPECT_EQ(sym::kIntList, 345);
}

TEST_F(SymbolTest, EveryBuiltinIdFrom100To363HasAName) {
    for (int32_t id = 100; id <= 363; ++id) {
        const String& name = symbolTable().nameOfId(id);
        ASSERT_FALSE(name.isEmpty()) << id;
        EXPECT_EQ(symbolTable().idOfName(name.view()), id);
    }
    // The ids just outside the range give an empty name rather than an error.
    EXPECT_TRUE(symbolTable().nameOfId(99).isEmpty());
    EXPECT_TRUE(symbolTable().nameOfId(364).isEmpty());
}

TEST_F(SymbolTest, NamesIgnoreLetterCase) {
    EXPECT_EQ(symbolTable().idOfName("ENTERFRAME"), 186);
    EXPECT_EQ(symbolTable().idOfName("EnterFrame"), 186);
    // 0 is the answer for an unknown name, which is why registration refuses 0 as an id.
    EXPECT_EQ(symbolTable().idOfName("neverRegistered"), 0);
    EXPECT_EQ(symbolTable().idOfName(""), 0);
}

TEST_F(SymbolTest, RegistrationRefusesATakenIdOrName) {
    // Each refusal has one cause: 125 already belongs to "locH", "LOCH" is the same name in
    // another case, and 0 means "not found".
    EXPECT_FALSE(symbolTable().registerSymbol(125, "somethingElse"));
    EXPECT_FALSE(symbolTable().registerSymbol(500, "LOCH"));
    EXPECT_FALSE(symbolTable().registerSymbol(0, "zero"));
    // Id 500 is still free here, so the refused "LOCH" attempt above left nothing behind.
    EXPECT_TRUE(symbolTable().registerSymbol(500, "movestick"));
    EXPECT_EQ(symbolTable().idOfName("MoveStick"), 500);
    EXPECT_EQ(text(symbolTable().nameOfId(500)), "movestick");
}

TEST_F(SymbolTest, InterningGivesNewNamesTheNextFreeId) {
    EXPECT_EQ(symbolTable().nextSymbolId(), sym::kFirstFreeId);
    symbolTable().setNextSymbolId(375);
    // A name already in the table gives its own id and leaves the counter alone; only a new name
    // moves it.
    EXPECT_EQ(symbolTable().intern("enterframe"), 186);
    EXPECT_EQ(symbolTable().nextSymbolId(), 375);
    const Datum first = internSymbol("HelloThere");
    const Datum second = internSymbol("HELLOTHERE");
    // Every interning makes its own object. The two are equal because they share id 375, and both
    // print with the spelling that was registered first.
    EXPECT_NE(first.object(), second.object());
    EXPECT_EQ(static_cast<SymbolObject*>(first.object())->id(), 375);
    EXPECT_EQ(static_cast<SymbolObject*>(second.object())->id(), 375);
    EXPECT_EQ(text(second.toString()), "#HelloThere");
    EXPECT_EQ(symbolTable().nextSymbolId(), 376);
    EXPECT_TRUE(first == second);
}

TEST_F(SymbolTest, InterningOntoATakenIdStillUsesItUp) {
    // The counter points at an id that is taken. Interning "brandNew" can't register it, yet it
    // returns 186 and moves on to 187, so the symbol prints as the name already stored there and
    // "brandNew" stays unknown.
    symbolTable().setNextSymbolId(186);
    const Datum symbol = internSymbol("brandNew");
    EXPECT_EQ(static_cast<SymbolObject*>(symbol.object())->id(), 186);
    EXPECT_EQ(text(symbol.toString()), "#enterFrame");
    EXPECT_EQ(symbolTable().idOfName("brandNew"), 0);
    EXPECT_EQ(symbolTable().nextSymbolId(), 187);
}

TEST_F(SymbolTest, InterningAtTheLastIdDoesNotOverflow) {
    // The counter stays at INT32_MAX instead of wrapping round. The first new name gets that id,
    // and every later one shares it without being registered, so "another" prints as "#lastOne".
    symbolTable().setNextSymbolId(INT32_MAX);
    EXPECT_EQ(symbolTable().intern("lastOne"), INT32_MAX);
    EXPECT_EQ(symbolTable().intern("oneTooMany"), INT32_MAX);
    EXPECT_EQ(symbolTable().idOfName("oneTooMany"), 0);
    EXPECT_EQ(text(internSymbol("another").toString()), "#lastOne");
}

TEST_F(SymbolTest, ClearEmptiesTheTableAndTheBuiltinsComeBack) {
    const Datum cached = symbolValue(sym::kLocH);
    EXPECT_EQ(text(cached.toString()), "#locH");
    symbolTable().setNextSymbolId(400);
    symbolTable().clear();
    EXPECT_EQ(symbolTable().size(), 0);
    EXPECT_EQ(symbolTable().idOfName("locH"), 0);
    EXPECT_EQ(symbolTable().nextSymbolId(), sym::kFirstFreeId);
    EXPECT_EQ(text(cached.toString()), "#locH") << "a symbol keeps the name it copied";
    // A symbol made while the table is empty finds no name to copy and prints as a bare "#",
    // unlike the one made before the clear.
    EXPECT_EQ(text(symbolValue(sym::kLocH).toString()), "#");
    symbolTable().registerBuiltinSymbols();
    EXPECT_EQ(symbolTable().idOfName("locH"), 125);
    EXPECT_EQ(symbolTable().size(), 264);
}

TEST_F(SymbolTest, SymbolValues) {
    EXPECT_EQ(text(symbolValue(sym::kEnterFrame).toString()), "#enterFrame");
    EXPECT_EQ(text(symbolValue(9999).toString()), "#");
    EXPECT_EQ(describe(symbolValue(sym::kLoc).getProp(sym::kIlk)), "symbol:#symbol");
    EXPECT_EQ(describe(Datum(5).getProp(sym::kIlk)), "symbol:#integer");
    EXPECT_FALSE(symbolValue(sym::kLoc).isInteger());
    EXPECT_FALSE(symbolValue(sym::kLoc).isFloat());
    EXPECT_EQ(symbolValue(sym::kLoc).toInteger(), 0);
    Datum result;
    // A symbol has no length and no settable properties: both requests return false, and neither
    // ends the test with an error.
    EXPECT_FALSE(symbolValue(sym::kLoc).object()->call(sym::kLength, 0, result, nullptr, true));
    EXPECT_FALSE(symbolValue(sym::kLoc).setProp(sym::kLocH, 1));
}

TEST_F(SymbolTest, Comparison) {
    struct Case {
        Datum a;
        Datum b;
        int expected;
    };
    // Named symbols are ordered by name: "loc" is a prefix of "locH" and so comes first, and "top"
    // comes after "bottom". Anything that is not a symbol gives -10, even a string with the same
    // letters. The second argument of compare makes no difference in these rows.
    const Case cases[] = {
        {symbolValue(sym::kLoc), symbolValue(sym::kLoc), 0},
        {symbolValue(sym::kLoc), symbolValue(sym::kLocH), -1},
        {symbolValue(sym::kTop), symbolValue(sym::kBottom), 1},
        {symbolValue(sym::kLoc), Datum("loc"), -10},
        {symbolValue(sym::kLoc), Datum(1), -10},
        {symbolValue(9998), symbolValue(9999), -1}, // both unnamed: the ids decide
        {symbolValue(9999), symbolValue(9998), 1},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        EXPECT_EQ(c.a.object()->compare(c.b, 0), c.expected);
        EXPECT_EQ(c.a.object()->compare(c.b, 1), c.expected);
    }
    // Both symbols print as "#", but their ids differ, so they are not equal.
    EXPECT_FALSE(symbolValue(9998) == symbolValue(9999));
    EXPECT_FALSE(symbolValue(sym::kLoc) == Datum("loc"));
}

TEST_F(SymbolTest, ArithmeticOnASymbolAlertsAndGivesTheSymbol) {
    kestrel::platform::AlertCapture alerts;
    const Datum foo = internSymbol("foo");
    const Datum sum = add(foo, Datum(1));
    // The result is the very same object, not a copy: the failed addition hands back its left
    // operand after the alert.
    EXPECT_EQ(sum.object(), foo.object());
    EXPECT_EQ(text(sum.toString()), "#foo");
    EXPECT_TRUE(alerts.contains("does not support arithmetic operations"));
    EXPECT_EQ(foo.count(), 0);
    EXPECT_TRUE(alerts.contains("does not support the count() function"));
}

TEST_F(SymbolTest, LongNamesAreCachedToo) {
    const std::string longName(200, 'q');
    const Datum symbol = internSymbol(longName);
    EXPECT_EQ(text(symbol.toString()), "#" + longName);
    EXPECT_EQ(symbol.object()->compare(internSymbol(longName), 0), 0);
}
