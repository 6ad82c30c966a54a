/*
 * Pins down how void, integer and float values calculate, compare, convert and print, mostly
 * through tables of operands and expected results. Arithmetic rows go through checkArithmetic,
 * which evaluates each row under its own alert capture and compares a text naming the result's
 * type as well as its value, so integer:3 and float:3.0000 are different outcomes. ComponentList
 * serves as a right operand that reports what it was asked to calculate. Comparison rows call
 * compare() directly to see its raw code, and the print test changes the shared valueSettings()
 * before each row.
 */
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/Alert.h"
#include "tests/values/ValuesTest.h"
#include "values/SymbolObject.h"

using namespace kestrel::values;
using kestrel::values::testing::describe;
using kestrel::values::testing::text;

namespace {

class ScalarTest : public kestrel::values::testing::ValuesTest {};

// Stands in for a component-wise class (list, point...): answers `left op this`
// with the string form of each `left op item`, so the test sees what reached it.
class ComponentList final : public ObjectBase {
  public:
    explicit ComponentList(std::vector<Datum> items) : ObjectBase(sym::kList), items_(std::move(items)) {}
    String toString() override { return String("<list>"); }
    // Returns this same object with one more reference, which the caller then owns. Nothing in the
    // class changes items_ after construction, so a real copy would hold the same items.
    ObjectBase* duplicate() override {
        addRef();
        return this;
    }
    // Keeps the scalar on the left for each item, which matters for subtraction: void minus [1,
    // 2.5, "a"] gives -1 and -2.5, where swapped operands would give 1 and 2.5. An empty list
    // answers "[]".
    Datum arithmeticWithScalarLeft(int32_t op, const Datum& left) override {
        String joined("[");
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (i > 0) joined += ", ";
            joined += kestrel::values::arithmetic(op, left, items_[i]).toString();
        }
        joined += "]";
        return Datum(joined);
    }

  private:
    std::vector<Datum> items_;
};

constexpr int32_t kAdd = sym::kAdd;
constexpr int32_t kSub = sym::kSubtract;
constexpr int32_t kMul = sym::kMultiply;
constexpr int32_t kDiv = sym::kDivide;
constexpr int32_t kMod = sym::kMod;

// The C++ type of a literal chooses the kind of operand: 2 is an integer, 2.0 a float, "2" a
// string and Datum() void. Writing 2 for 2.0 therefore tests another rule.
struct ArithmeticCase {
    Datum left;
    int32_t op;
    Datum right;
    const char* expected;
    // A row that leaves this out still makes a claim: its operation must raise no alert.
    bool alerts = false;
};

void checkArithmetic(const std::vector<ArithmeticCase>& cases) {
    int row = 0;
    for (const ArithmeticCase& c : cases) {
        SCOPED_TRACE(row++);
        // A new capture for each row keeps an alert raised by one row from counting for the next.
        // The operation must run before alerts.text() is read.
        kestrel::platform::AlertCapture alerts;
        EXPECT_EQ(describe(arithmetic(c.op, c.left, c.right)), c.expected);
        EXPECT_EQ(!alerts.text().empty(), c.alerts) << alerts.text();
    }
}

} // namespace

// Division truncates toward zero and mod takes the sign of the left operand: -7 / 2 is -3 and -7
// mod 2 is -1. Results wrap at 32 bits, so 65536 * 65536 = 2^32 gives 0. Signed overflow is
// undefined in plain C++, and INT_MIN / -1 overflows as well, so these rows need defined handling
// in the implementation.
TEST_F(ScalarTest, IntegerArithmetic) {
    // A float or numeric string on the right turns the result into a float, except for mod, which
    // stays integer. Text with no number in it gives void silently. 16777217 is 2^24 + 1, which
    // single precision can't hold, hence the sum of 16777216.
    checkArithmetic({
        {7, kAdd, 2, "integer:9"},
        {7, kSub, 9, "integer:-2"},
        {7, kMul, -3, "integer:-21"},
        {7, kDiv, 2, "integer:3"},
        {-7, kDiv, 2, "integer:-3"},
        {-7, kMod, 2, "integer:-1"},
        {7, kMod, -2, "integer:1"},
        {2147483647, kAdd, 1, "integer:-2147483648"},
        {INT_MIN, kSub, 1, "integer:2147483647"},
        {65536, kMul, 65536, "integer:0"},
        {INT_MIN, kDiv, -1, "integer:-2147483648"},
        {INT_MIN, kMod, -1, "integer:0"},
        {1, kAdd, Datum(), "integer:1"},
        {7, kDiv, 2.0, "float:3.5000"},
        {7, kAdd, 0.5, "float:7.5000"},
        {7, kMod, 2.6, "integer:1"},  // the divisor is 2.6 + 0.5 truncated: 3
        {7, kMod, -2.6, "integer:1"}, // -2.1 truncated: -2
        {1, kAdd, "2", "float:3.0000"},
        {1, kAdd, "x", "void:<Void>"},
        {1, kMod, "2", "integer:1"},
        {7, kMod, "abc", "void:<Void>"},
        {7, kDiv, "2", "float:3.5000"},
        {16777217, kAdd, "0", "float:16777216.0000"}, // the integer passes through single precision
        {1, sym::kLocH, 2, "void:<Void>"},
        {1, kAdd, symbolValue(sym::kLoc), "void:<Void>"},
    });
}

// Void counts as zero but the other operand still sets the result type: void - 2.5 is a float,
// void + 1 an integer. Two voids add up to integer 0, not to void.
TEST_F(ScalarTest, VoidArithmeticIsThatOfZero) {
    checkArithmetic({
        {Datum(), kAdd, 1, "integer:1"},
        {Datum(), kSub, 2.5, "float:-2.5000"},
        {Datum(), kMul, "3", "float:0.0000"},
        {Datum(), kAdd, Datum(), "integer:0"},
        {Datum(), kMod, 0, "void:<Void>", true},
    });
}

// Mod works on rounded integers even when both operands are floats: -2.5 becomes -3, and -3 mod 2
// is -1. Division by zero yields a signed infinity without an alert.
TEST_F(ScalarTest, FloatArithmetic) {
    checkArithmetic({
        {2.5, kAdd, 1, "float:3.5000"},
        {2.5, kAdd, Datum(), "float:2.5000"},
        {2.5, kMul, 2.0, "float:5.0000"},
        {2.5, kMod, 2, "integer:1"}, // 2.5 rounds to 3
        {-2.5, kMod, 2, "integer:-1"},
        {7.4, kMod, 2.6, "integer:1"}, // 7 mod 3
        {2.5, kAdd, "1.5", "float:4.0000"},
        {2.5, kAdd, "x", "void:<Void>"},
        {2.5, kMod, "2", "integer:1"},
        {2.5, kDiv, 0, "float:inf"},
        {-2.5, kDiv, 0.0, "float:-inf"},
        {2.5, sym::kLocH, 1, "void:<Void>"},
        {2.5, kAdd, symbolValue(sym::kLoc), "void:<Void>"},
    });
}

// A string on the left is read as a float, also for mod: "2.5" rounds to 3 and 3 mod 2 is 1,
// whereas an integer reading of 2 would give 0.
TEST_F(ScalarTest, StringsDoArithmeticAsFloats) {
    checkArithmetic({
        {"3", kAdd, 1, "float:4.0000"},
        {"x", kAdd, 1, "void:<Void>"},
        {"2.5", kMod, 2, "integer:1"},
        {" 12abc", kMul, 2, "float:24.0000"},
    });
}

// The -0.7 row separates two roundings: adding 0.5 and truncating gives 0 and an alert, while
// rounding half away from zero would give -1 and a valid divisor.
TEST_F(ScalarTest, DivisionAndModByZeroGiveVoidWithAnAlert) {
    checkArithmetic({
        {5, kDiv, 0, "void:<Void>", true},
        {5, kMod, 0, "void:<Void>", true},
        {5, kDiv, Datum(), "void:<Void>", true},
        {5, kMod, Datum(), "void:<Void>", true},
        {5, kMod, 0.3, "void:<Void>", true},  // 0.3 + 0.5 truncates to 0
        {5, kMod, -0.7, "void:<Void>", true}, // -0.2 truncates to 0
        {5, kMod, "0", "void:<Void>", true},
        {5, kDiv, "0", "float:inf"}, // string division is in floating point
        {Datum(), kDiv, 0, "void:<Void>", true},
        {2.5, kMod, 0, "void:<Void>", true},
        {2.5, kMod, 0.4, "void:<Void>", true},
        {2.5, kMod, ".5", "void:<Void>", true}, // a float reading but no integer reading
        {2.5, kMod, Datum(), "void:<Void>", true},
        {"7", kMod, 0, "void:<Void>", true},
    });
}

// The kLocH rows expect plain void. A bracketed string there would mean that the list had been
// asked to apply something that isn't an arithmetic operator.
TEST_F(ScalarTest, ComponentWiseRightOperandsGetTheScalarAsLeftOperand) {
    const Datum list(new ComponentList({Datum(1), Datum(2.5), Datum("a")}), adoptRef);
    checkArithmetic({
        {2, kMul, list, "string:\"[2, 5.0000, <Void>]\""},
        {0.5, kAdd, list, "string:\"[1.5000, 3.0000, <Void>]\""},
        {Datum(), kSub, list, "string:\"[-1, -2.5000, <Void>]\""},
        {"2", kMul, list, "string:\"[2.0000, 5.0000, <Void>]\""},
        {2, sym::kLocH, list, "void:<Void>"},
        {2.0, sym::kLocH, list, "void:<Void>"},
    });
}

// The codes -1, 0 and 1 give the order; -10 means that the two values can't be ordered, as with
// NaN or unreadable text. An integer reads a string as an integer, so 1 equals "1.9". Void
// compares with integers as 0, but not with floats.
TEST_F(ScalarTest, Comparison) {
    struct Case {
        Datum a;
        Datum b;
        int mode;
        int expected;
    };
    const Case cases[] = {
        {Datum(), Datum(), 0, 0},
        {Datum(), 0, 0, 0},
        {Datum(), -3, 0, 1},
        {Datum(), 3, 0, -1},
        {Datum(), 0.0, 0, -10},
        {Datum(), "0", 0, -10},
        {1, 1.0, 0, 0},
        {1, 1.0 + 1e-14, 0, 0},
        {1, 1.0 + 1e-12, 0, -1},
        {3, Datum(), 0, 1},
        {-3, Datum(), 0, -1},
        {1, "1.9", 0, 0},
        {2, "1", 0, 1},
        {1, "abc", 0, -10},
        {1, symbolValue(sym::kLoc), 0, -10},
        {0.0, Datum(), 0, -10},
        {0.5, 1, 0, -1},
        {1.0, "1", 0, 0},
        {0.1, "0.1", 0, -1}, // the text is read in single precision: 0.1f is larger
        {1.0, "abc", 0, -10},
        {std::nan(""), 1.0, 0, -10},
        {1, std::nan(""), 0, -10},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        EXPECT_EQ(c.a.object()->compare(c.b, c.mode), c.expected);
    }
    // In double precision 0.1 + 0.2 misses 0.3 by about 5.6e-17, so equality needs a tolerance.
    // The string "0.1" is read as 0.1f, about 1.5e-9 too large, which is beyond it.
    EXPECT_TRUE(add(Datum(0.1), Datum(0.2)) == Datum(0.3));
    EXPECT_FALSE(Datum("0.1") == Datum(0.1));
}

TEST_F(ScalarTest, StringForms) {
    struct Case {
        Datum value;
        int precision;
        const char* expected;
    };
    const Case cases[] = {
        {-12, 4, "-12"},        {INT_MIN, 4, "-2147483648"},
        {3.14159, 4, "3.1416"}, {2.0, 4, "2.0000"},
        {2.6, 0, "3"},          {divide(Datum(1), Datum(3.0)), 2, "0.33"},
        {-0.5, 1, "-0.5"},      {2.6, -3, "3"}, // a negative precision counts as 0
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        // Precision applies when the value is printed, not when it is calculated, so it can be set
        // after the table, with its quotient 1 / 3.0, has been built.
        valueSettings().floatPrecision = c.precision;
        EXPECT_EQ(text(c.value.toString()), c.expected);
    }
    // The requested 1000 digits are capped at kMaxPrecision; the 2 stands for the leading "0.".
    EXPECT_EQ(FloatObject::format(1.0 / 3.0, 1000).length(), 2 + FloatObject::kMaxPrecision);
    const String huge = FloatObject::format(-1e308, 4);
    // One sign, 309 digits before the point, then the point and four decimals: 315 characters,
    // which a small fixed buffer couldn't hold.
    EXPECT_EQ(huge.length(), 1 + 309 + 5);
    EXPECT_EQ(text(String(huge, huge.length() - 3, huge.length())), "0000");
}

// Converting an out-of-range double or a NaN to int is undefined in C++, so toInteger() has to
// handle those inputs itself: it clamps to the int32 limits and maps NaN to 0.
TEST_F(ScalarTest, FloatToIntegerRoundsHalfAwayFromZeroAndSaturates) {
    struct Case {
        double value;
        int32_t expected;
    };
    const Case cases[] = {
        {2.5, 3},
        {-2.5, -3},
        {2.49, 2},
        {-0.4, 0},
        {1e20, INT_MAX},
        {-1e20, INT_MIN},
        {2147483647.4, INT_MAX},
        {std::numeric_limits<double>::infinity(), INT_MAX},
        {std::nan(""), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Datum(c.value).toInteger(), c.expected) << c.value;
}

TEST_F(ScalarTest, ConversionFlags) {
    // The flags say whether a value can be read as that kind of number, not which type it has: 2.5
    // answers isInteger() with true, and so does void.
    for (const Datum& value : {Datum(), Datum(3), Datum(2.5)}) {
        EXPECT_TRUE(value.isInteger());
        EXPECT_TRUE(value.isFloat());
    }
    EXPECT_EQ(Datum(7).toFloat(), 7.0);
    // -2^31 is a power of two, so it stays exact even in single precision.
    EXPECT_EQ(Datum(INT_MIN).toFloat(), -2147483648.0);
}

TEST_F(ScalarTest, IlkOfEachScalar) {
    EXPECT_EQ(describe(Datum().getProp(sym::kIlk)), "symbol:#void");
    EXPECT_EQ(describe(Datum(1).getProp(sym::kIlk)), "symbol:#integer");
    EXPECT_EQ(describe(Datum(1.0).getProp(sym::kIlk)), "symbol:#float");
    EXPECT_TRUE(Datum(1).getProp(sym::kLocH).isVoid());
}

TEST_F(ScalarTest, VoidCountReportsTheDefaultAlert) {
    kestrel::platform::AlertCapture alerts;
    EXPECT_EQ(Datum().count(), 0);
    EXPECT_TRUE(alerts.contains("count() function"));
}
