/*
 * Exercises the reference-counted Datum handle and the object operations reached through it. Early
 * tests follow a heap object through copy, assignment, move and adoption, reading its reference
 * count and sometimes the pool's live count at each step. Later ones compare values of mixed kinds
 * and drive an object that has only the default operations. Results are often checked as
 * describe() text, which names the kind before the value, so a right number of the wrong kind
 * still fails. The last test needs a process in which the process-wide values are untouched.
 */
#include <vector>

#include "platform/Alert.h"
#include "tests/values/ValuesTest.h"
#include "values/SymbolObject.h"

using namespace kestrel::values;
using kestrel::values::testing::describe;
using kestrel::values::testing::text;

namespace {

class DatumTest : public kestrel::values::testing::ValuesTest {};

// A heap object with only the default operations, which also records calls.
class PlainObject final : public ObjectBase {
  public:
    PlainObject() : ObjectBase(sym::kInstance) {}
    String toString() override { return String("<plain>"); }
    // Hands out the same object, raising the count first so that the returned pointer carries a
    // reference of its own.
    ObjectBase* duplicate() override {
        addRef();
        return this;
    }
    // Answers kCount alone and leaves other methods to the base. The result packs the argument
    // count and the sum into one integer, so arguments 1, 2, 3 give 3 * 1000 + 6 = 3006; sums must
    // stay below 1000 for the two parts to remain readable.
    bool call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool flag) override {
        if (methodId != sym::kCount) return ObjectBase::call(methodId, argc, result, args, flag);
        int32_t sum = 0;
        for (int i = 0; i < argc; ++i)
            sum += args[i]->toInteger();
        lastFlag = flag;
        result = Datum(argc * 1000 + sum);
        return true;
    }
    // Starts false, so reading true after a call proves that the caller passed the flag.
    bool lastFlag = false;
};

} // namespace

TEST_F(DatumTest, DefaultIsTheSharedVoid) {
    const Datum value;
    EXPECT_EQ(value.object(), sharedVoidObject());
    EXPECT_EQ(text(value.toString()), "<Void>");
    EXPECT_EQ(describe(value.getProp(sym::kIlk)), "symbol:#void");
    // Void passes for both number kinds and converts to zero.
    EXPECT_TRUE(value.isInteger());
    EXPECT_TRUE(value.isFloat());
    EXPECT_EQ(value.toInteger(), 0);
    EXPECT_EQ(value.toFloat(), 0.0);
}

TEST_F(DatumTest, CopiesShareAndTheLastReleaseDeletes) {
    // The count is compared with this baseline, so objects already alive in the pool do not
    // matter.
    const int32_t before = objectPool().liveCount();
    {
        Datum original(42);
        EXPECT_EQ(original.object()->refCount(), 1);
        EXPECT_EQ(objectPool().liveCount(), before + 1);
        {
            const Datum copy(original);
            EXPECT_EQ(copy.object(), original.object());
            EXPECT_EQ(original.object()->refCount(), 2);
        }
        EXPECT_EQ(original.object()->refCount(), 1);
        EXPECT_EQ(objectPool().liveCount(), before + 1);
    }
    EXPECT_EQ(objectPool().liveCount(), before);
}

TEST_F(DatumTest, AssignmentReleasesTheOldObjectAndSelfAssignmentChangesNothing) {
    Datum a(1);
    Datum b(2);
    ObjectBase* second = b.object();
    // The object holding 1 loses its only handle here, while the one holding 2 goes from one
    // reference to two.
    a = b;
    EXPECT_EQ(a.object(), second);
    EXPECT_EQ(second->refCount(), 2);
    Datum& alias = a;
    // Through the alias this assigns a to itself; the count must stay at 2, one for a and one for
    // b.
    a = alias;
    EXPECT_EQ(second->refCount(), 2);
    EXPECT_EQ(a.toInteger(), 2);
}

TEST_F(DatumTest, MoveLeavesTheSourceVoid) {
    Datum a(7);
    ObjectBase* seven = a.object();
    // A move passes the pointer on without a new reference, so the count is still 1 afterwards.
    Datum b(std::move(a));
    EXPECT_TRUE(a.isVoid()); // NOLINT(bugprone-use-after-move): moved-from is void by contract
    EXPECT_EQ(b.object(), seven);
    EXPECT_EQ(seven->refCount(), 1);
    Datum c;
    c = std::move(b);
    EXPECT_EQ(c.object(), seven);
    EXPECT_TRUE(b.isVoid()); // NOLINT(bugprone-use-after-move)
}

TEST_F(DatumTest, AdoptKeepsTheCountAndShareAddsOne) {
    // A new object already has a count of 1. adoptRef takes that count over, while shareRef adds
    // another; using only shareRef on a fresh object would leave a reference that no handle
    // releases.
    auto* number = new IntegerObject(3);
    const Datum adopted(number, adoptRef);
    EXPECT_EQ(number->refCount(), 1);
    const Datum shared(number, shareRef);
    EXPECT_EQ(number->refCount(), 2);
}

TEST_F(DatumTest, VoidDatumsNeverDeleteTheSharedObject) {
    std::vector<Datum> voids(1000);
    std::vector<Datum> copies(voids);
    voids.clear();
    copies.clear();
    Datum adopted(sharedVoidObject(), adoptRef); // an unbalanced release must be harmless too
    EXPECT_EQ(text(Datum().toString()), "<Void>");
}

TEST_F(DatumTest, ConstructionFromEachKind) {
    struct Case {
        Datum value;
        const char* expected;
    };
    // A null character pointer becomes an empty string, not void.
    const Case cases[] = {
        {Datum(-5), "integer:-5"},
        {Datum(2.5), "float:2.5000"},
        {Datum("abc"), "string:\"abc\""},
        {Datum(static_cast<const char*>(nullptr)), "string:\"\""},
        {Datum(String("x y")), "string:\"x y\""},
        {Datum(SymbolObject(sym::kLocH)), "symbol:#locH"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(c.value), c.expected);
}

TEST_F(DatumTest, ComparisonOperators) {
    // One row per pair: ==, !=, <, >, <=, >=.
    struct Case {
        Datum a;
        Datum b;
        bool eq, ne, lt, gt, le, ge;
    };
    // When two values cannot be ordered, only != is true. Void acts as 0 against an integer but
    // cannot be compared with a float. Against a number a string is read as a number, so "1.9"
    // equals the integer 1 and "10" is greater than 9, while "x" has no order. Two strings compare
    // without regard to case.
    const Case cases[] = {
        {Datum(), Datum(0), true, false, false, false, true, true},
        {Datum(), Datum(1), false, true, true, false, true, false},
        {Datum(), Datum(-1), false, true, false, true, false, true},
        {Datum(), Datum(0.0), false, true, false, false, false, false},
        {Datum(0.0), Datum(), false, true, false, false, false, false},
        {Datum(1), Datum(1.0), true, false, false, false, true, true},
        {Datum(1), Datum("1"), true, false, false, false, true, true},
        {Datum(1), Datum("1.9"), true, false, false, false, true, true},
        {Datum(1), Datum("x"), false, true, false, false, false, false},
        {Datum(1.0), Datum("abc"), false, true, false, false, false, false},
        {Datum(2), Datum(10), false, true, true, false, true, false},
        {Datum("ABC"), Datum("abc"), true, false, false, false, true, false},
        {Datum("b"), Datum("A"), false, true, false, true, false, true},
        {Datum("10"), Datum(9), false, true, false, true, false, true},
        {Datum("10"), Datum(10.0), true, false, false, false, true, true},
        {Datum(SymbolObject(sym::kLoc)), Datum("loc"), false, true, false, false, false, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        // The operators yield bare booleans, so the trace supplies the failing row, counted from
        // zero.
        SCOPED_TRACE(row++);
        EXPECT_EQ(c.a == c.b, c.eq);
        EXPECT_EQ(c.a != c.b, c.ne);
        EXPECT_EQ(c.a < c.b, c.lt);
        EXPECT_EQ(c.a > c.b, c.gt);
        EXPECT_EQ(c.a <= c.b, c.le);
        EXPECT_EQ(c.a >= c.b, c.ge);
    }
}

TEST_F(DatumTest, TheSameObjectIsEqualWithoutAskingCompare) {
    const Datum plain(new PlainObject(), adoptRef);
    const Datum same(plain);
    EXPECT_TRUE(plain == same);
    EXPECT_FALSE(plain != same);
    EXPECT_FALSE(plain < same);
    EXPECT_FALSE(plain > same);
    EXPECT_TRUE(plain <= same);
    EXPECT_TRUE(plain >= same);
    // A distinct object with the same content is not equal, and even <= is false: identity alone
    // made the pair above match.
    const Datum other(new PlainObject(), adoptRef);
    EXPECT_FALSE(plain == other);
    EXPECT_FALSE(plain <= other);
}

TEST_F(DatumTest, DefaultOperationsOfTheBase) {
    // The capture must exist before the calls below, because the default operations report through
    // alerts.
    kestrel::platform::AlertCapture alerts;
    const Datum plain(new PlainObject(), adoptRef);
    EXPECT_EQ(plain.count(), 0);
    EXPECT_TRUE(alerts.contains("-- This object does not support the count() function\r\n"));
    // Unsupported arithmetic gives back the left operand, not void.
    const Datum sum = add(plain, Datum(1));
    EXPECT_EQ(sum.object(), plain.object());
    EXPECT_TRUE(alerts.contains("-- This object does not support arithmetic operations\r\n"));
    EXPECT_EQ(describe(plain.getProp(sym::kIlk)), "symbol:#instance");
    EXPECT_TRUE(plain.getProp(sym::kLocH).isVoid());
    EXPECT_FALSE(plain.setProp(sym::kLocH, Datum(1)));
    Datum result(5);
    EXPECT_FALSE(plain.object()->call(sym::kLocH, 0, result, nullptr, true));
    EXPECT_EQ(result.toInteger(), 5) << "an unhandled call leaves the result alone";
    // The qualified names run the base versions directly, whatever a subclass overrides.
    EXPECT_FALSE(plain.object()->ObjectBase::isInteger());
    EXPECT_EQ(plain.object()->ObjectBase::toInteger(), 0);
    EXPECT_EQ(plain.object()->ObjectBase::toFloat(), 0.0);
}

TEST_F(DatumTest, CallvPassesEveryArgumentWithTheFlagSet) {
    const Datum plain(new PlainObject(), adoptRef);
    // The cast holds because the line above built a PlainObject; it is needed to reach lastFlag.
    auto* object = static_cast<PlainObject*>(plain.object());
    EXPECT_EQ(plain.callv(sym::kCount).toInteger(), 0);
    EXPECT_TRUE(object->lastFlag);
    EXPECT_EQ(plain.callv(sym::kCount, {1, 2, 3}).toInteger(), 3006);
    // More than eight arguments take the heap path.
    EXPECT_EQ(plain.callv(sym::kCount, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}).toInteger(), 12012);
    EXPECT_TRUE(plain.callv(sym::kLocH, {1}).isVoid()) << "an unknown method gives void";
}

TEST_F(DatumTest, ZeroAndOneValues) {
    EXPECT_EQ(describe(zeroValue()), "integer:0");
    EXPECT_EQ(describe(oneValue()), "integer:1");
    resetConstantValues();
    // After the reset they are made again on first use.
    EXPECT_EQ(describe(oneValue()), "integer:1");
}

TEST_F(DatumTest, DuplicateCopiesValuesAndSharesSymbols) {
    const Datum number(5);
    const Datum copy = number.duplicate();
    // Numbers get a new object, whereas a symbol's duplicate below is the same object.
    EXPECT_NE(copy.object(), number.object());
    EXPECT_EQ(describe(copy), "integer:5");
    const Datum symbol = symbolValue(sym::kLocH);
    const Datum same = symbol.duplicate();
    EXPECT_EQ(same.object(), symbol.object());
    EXPECT_EQ(describe(Datum().duplicate()), "void:<Void>");
    EXPECT_EQ(describe(Datum(1.5).duplicate()), "float:1.5000");
    EXPECT_EQ(describe(Datum("a").duplicate()), "string:\"a\"");
}

TEST(ProcessWideValues, ExistFromStartSoFirstUseTakesNoPoolSlot) {
    // Run as its own process by ctest: nothing has touched these before.
    const int32_t live = objectPool().liveCount();
    EXPECT_EQ(valueSettings().floatPrecision, 4);
    EXPECT_EQ(text(valueSettings().itemDelimiter), ",");
    EXPECT_EQ(zeroValue().toInteger(), 0);
    EXPECT_EQ(oneValue().toInteger(), 1);
    resetValueSettings();
    EXPECT_EQ(objectPool().liveCount(), live);
}
