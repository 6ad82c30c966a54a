// Points, rects and colours: string forms, properties, methods, comparison,
// arithmetic, and the rect utilities on plain IntRects.
#include "platform/Alert.h"
#include "tests/values/CollectionTestSupport.h"
#include "values/ColorObject.h"
#include "values/IntList.h"
#include "values/PointObject.h"
#include "values/RectObject.h"
#include "values/RectUtilities.h"

using namespace kestrel::values;
using namespace kestrel::values::testing;

namespace {

class GeometryTest : public ValuesTest {};

// The cast is unchecked, so the value must hold a point. The reference is good only while some
// Datum keeps the object alive; for a temporary such as makePoint(1, 2) that is the end of the
// full expression.
PointObject& asPoint(const Datum& value) { return *static_cast<PointObject*>(value.object()); }
// Has the same precondition as asPoint: the value must hold a colour.
ColorObject& asColor(const Datum& value) { return *static_cast<ColorObject*>(value.object()); }

// One row of an arithmetic table. The order of the operands matters, because a number on the left
// follows other rules than a number on the right.
struct ArithmeticCase {
    Datum left;
    int32_t op;
    Datum right;
    // The kind stands before the value, so a list [2, 3] cannot pass for a point (2, 3).
    const char* expected; // describe() of the result
};

// Checks rows independently, so one failure does not hide later ones; the message rebuilds the
// expression from both operands and the operator's number.
void expectArithmetic(const std::vector<ArithmeticCase>& cases) {
    for (const ArithmeticCase& c : cases) {
        EXPECT_EQ(describe(arithmetic(c.op, c.left, c.right)), c.expected)
            << str(c.left) << " op " << c.op << " " << str(c.right);
    }
}

} // namespace

TEST_F(GeometryTest, PointModesAndRounding) {
    const Datum integer = makePoint(3, 4);
    EXPECT_EQ(str(integer), "point(3, 4)");
    EXPECT_FALSE(asPoint(integer).isFloatMode());
    // One float coordinate puts the whole point in float mode, so the integer 2 also prints with
    // decimals.
    const Datum mixed = pointFromValues(Datum(1.5), Datum(2));
    EXPECT_EQ(str(mixed), "point(1.5000, 2.0000)");
    EXPECT_EQ(asPoint(mixed).intPoint(), (IntPoint{2, 2}));
    EXPECT_EQ(asPoint(makeFloatPoint(-1.7, 0.0)).intPoint().h, -1); // truncate(-1.7 + 0.5)
    // The halves show the rule: -2.5 + 0.5 is -2, and 2.5 + 0.5 is 3.
    EXPECT_EQ(asPoint(makeFloatPoint(-2.5, 2.5)).intPoint(), (IntPoint{-2, 3}));
    // A string holding an integer counts as an integer, so the point stays in integer mode.
    EXPECT_EQ(str(pointFromValues(Datum("7"), Datum(2))), "point(7, 2)");
    // Four decimals whatever the float precision; single precision inside.
    valueSettings().floatPrecision = 1;
    // Single precision holds 1e10 exactly, so the large coordinate prints without a rounding
    // error.
    EXPECT_EQ(str(makeFloatPoint(0.1, 1e10)), "point(0.1000, 10000000000.0000)");
    // Coordinates beyond the 32-bit range stop at its limits instead of wrapping.
    EXPECT_EQ(asPoint(makeFloatPoint(1e300, -1e300)).intPoint(), (IntPoint{INT32_MAX, INT32_MIN}));
    // Read as a property, the coordinate is an ordinary float value and follows the precision of 1
    // set above, unlike the point's own string form.
    EXPECT_EQ(describe(makeFloatPoint(0.1, 0).getProp(sym::kLocH)), "float:0.1");
}

TEST_F(GeometryTest, PointProperties) {
    const Datum point = makePoint(1, 2);
    EXPECT_EQ(describe(point.getProp(sym::kLocH)), "integer:1");
    EXPECT_EQ(describe(point.getProp(sym::kLocV)), "integer:2");
    EXPECT_EQ(describe(point.getProp(sym::kCount)), "integer:2");
    EXPECT_EQ(describe(point.getProp(sym::kIlk)), "symbol:#point");
    // An unknown property reads as void.
    EXPECT_EQ(describe(point.getProp(sym::kWidth)), "void:<Void>");
    EXPECT_EQ(point.count(), 2);

    // A float value switches to float mode; the other coordinate keeps its integer.
    EXPECT_TRUE(point.setProp(sym::kLocH, Datum(2.5)));
    EXPECT_EQ(str(point), "point(2.5000, 2.0000)");
    EXPECT_EQ(asPoint(point).intPoint(), (IntPoint{3, 2}));
    // Only locH was given a float, yet locV now reads as a float too: the mode belongs to the
    // point, not to one coordinate.
    EXPECT_EQ(describe(point.getProp(sym::kLocV)), "float:2.0000");
    // An integer in float mode sets both representations.
    EXPECT_TRUE(point.setProp(sym::kLocV, Datum("7")));
    EXPECT_EQ(str(point), "point(2.5000, 7.0000)");
    EXPECT_EQ(asPoint(point).intPoint(), (IntPoint{3, 7}));
    // Not a number: not handled, nothing changes.
    EXPECT_FALSE(point.setProp(sym::kLocH, Datum("abc")));
    EXPECT_FALSE(point.setProp(sym::kLocH, parsed("#a")));
    EXPECT_FALSE(point.setProp(sym::kWidth, Datum(1)));
    EXPECT_EQ(str(point), "point(2.5000, 7.0000)");

    // Setting rounds half away from zero; building truncates value + 0.5.
    const Datum negative = makePoint(0, 0);
    // The const covers the handle and not the object it points to, so this changes the point, and
    // other handles to the same object would see the change.
    negative.setProp(sym::kLocH, Datum(-2.5));
    EXPECT_EQ(asPoint(negative).intPoint().h, -3);
    // The duplicate is built anew from the float value, where truncate(-2.5 + 0.5) gives -2,
    // although the source was rounded to -3. A copy can therefore have another integer pair than
    // its source.
    EXPECT_EQ(asPoint(negative.duplicate()).intPoint().h, -2);
    EXPECT_EQ(str(negative.duplicate()), "point(-2.5000, 0.0000)");
}

TEST_F(GeometryTest, PointMethods) {
    const Datum point = makePoint(5, 5);
    EXPECT_EQ(describe(invoke(point, sym::kGetAt, {2}).result), "integer:5");
    // Indexes start at 1, so 3 is past the last coordinate.
    EXPECT_EQ(describe(invoke(point, sym::kGetAt, {3}).result), "void:<Void>");
    // ilk accepts surplus arguments, unlike duplicate, which is refused below when given one.
    EXPECT_EQ(describe(invoke(point, sym::kIlk, {1, 2}).result), "symbol:#point");
    const CallOutcome set = invoke(point, sym::kSetAt, {2, 9});
    EXPECT_TRUE(set.handled);
    EXPECT_EQ(describe(set.result), "void:<Void>");
    EXPECT_EQ(str(point), "point(5, 9)");
    // An index out of range changes nothing.
    invoke(point, sym::kSetAt, {3, 1});
    EXPECT_EQ(str(point), "point(5, 9)");
    // Puts point(5, 5) back, which the inside and map checks below rely on.
    invoke(point, sym::kSetAt, {2, 5});

    const Datum square = makeRect(0, 0, 5, 5);
    // The right and bottom edges belong to the rect, so its corner (5, 5) is inside.
    EXPECT_EQ(describe(invoke(point, sym::kInside, {square}).result), "integer:1");
    EXPECT_EQ(describe(invoke(makePoint(6, 5), sym::kInside, {square}).result), "integer:0");
    EXPECT_EQ(describe(invoke(makePoint(0, -1), sym::kInside, {square}).result), "integer:0");
    // The test uses the integer pair: 5.4 becomes 5, which still lies on the edge.
    EXPECT_EQ(describe(invoke(makeFloatPoint(5.4, 0), sym::kInside, {square}).result), "integer:1");
    EXPECT_EQ(describe(invoke(point, sym::kInside, {square, 1, 2}).result), "integer:1");
    // An argument of the wrong kind is still handled and gives void. That differs from a wrong
    // argument count, which map below reports as not handled.
    const CallOutcome noRect = invoke(point, sym::kInside, {5});
    EXPECT_TRUE(noRect.handled);
    EXPECT_EQ(describe(noRect.result), "void:<Void>");
    EXPECT_EQ(describe(invoke(point, sym::kInside).result), "void:<Void>");

    // Each axis is scaled by the ratio of the two sizes: 5 * 100 / 10 = 50 and 5 * 50 / 10 = 25.
    EXPECT_EQ(str(invoke(point, sym::kMap, {makeRect(0, 0, 10, 10), makeRect(0, 0, 100, 50)}).result), "point(50, 25)");
    // A point outside the from rect is carried on by the same scale and not clamped: -5 * 10 =
    // -50.
    EXPECT_EQ(str(invoke(makePoint(-5, 3), sym::kMap, {makeRect(0, 0, 10, 10), makeRect(0, 0, 100, 50)}).result),
              "point(-50, 15)");
    // A from rect without width: that axis is moved, not scaled.
    EXPECT_EQ(str(invoke(point, sym::kMap, {makeRect(2, 0, 2, 10), makeRect(10, 0, 100, 50)}).result), "point(13, 25)");
    // With both sizes zero the point just moves by the difference of the origins, 5 + 1 = 6 on
    // each axis.
    EXPECT_EQ(str(invoke(point, sym::kMap, {makeRect(0, 0, 0, 0), makeRect(1, 1, 1, 1)}).result), "point(6, 6)");
    EXPECT_EQ(describe(invoke(point, sym::kMap, {makeRect(0, 0, 1, 1), 5}).result), "void:<Void>");
    EXPECT_FALSE(invoke(point, sym::kMap, {makeRect(0, 0, 1, 1)}).handled);
    EXPECT_FALSE(invoke(point, sym::kOffset, {1, 1}).handled);
    EXPECT_FALSE(invoke(point, sym::kDuplicate, {1}).handled);
    const Datum copy = invoke(point, sym::kDuplicate).result;
    EXPECT_NE(copy.object(), point.object());
    EXPECT_EQ(str(copy), "point(5, 5)");
}

TEST_F(GeometryTest, PointComparison) {
    struct Case {
        Datum left;
        Datum right;
        int expected;
    };
    // Zero means equal, and -1 or 1 gives the order. Points, rects and lists compare with each
    // other by their elements: (2, 0) is greater than (1, 3) because h decides first. If the
    // shared elements match, the shorter side is smaller, as with [1, 2, 3]. A numeric string
    // equals its number, but one element that is not a number makes the pair incomparable.
    const Case cases[] = {
        {makePoint(1, 2), makePoint(1, 2), 0},
        {makePoint(1, 2), makeFloatPoint(1.0, 2.0), 0},
        {makePoint(1, 2), parsed("[1, 2]"), 0},
        {makePoint(1, 2), makePoint(1, 3), -1},
        {makePoint(2, 0), makePoint(1, 3), 1},
        {makePoint(1, 2), parsed("[1]"), 1},
        {makePoint(1, 2), parsed("[1, 2, 3]"), -1},
        {makePoint(1, 2), makeRect(1, 2, 3, 4), -1},
        {makePoint(1, 2), parsed("[1, \"x\"]"), ObjectBase::kIncomparable},
        {makePoint(1, 2), Datum(1), ObjectBase::kIncomparable},
        {makeFloatPoint(1.5, 2), parsed("[1.5, \"2\"]"), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.left.object()->compare(c.right, 0), c.expected) << str(c.left) << " vs " << str(c.right);
}

TEST_F(GeometryTest, PointArithmetic) {
    // This point has the float pair (1.5, 2.5) and the integer pair (2, 3), and the results show
    // which was used. Adding the integer 1 gives (2.5, 3.5), from the floats, while adding an
    // integer point gives (3, 4), from the integers. With the number 2 on the left, the floats are
    // doubled and the result is an integer point, (3, 5).
    const Datum floatPoint = makeFloatPoint(1.5, 2.5);
    // Integer division drops the fraction, so 7 / 2 is 3, and the remainder keeps the sign of the
    // left side, so -9 mod 4 is -1. Void counts as zero. A two-element list gives a point, in
    // float mode if an element is a float; another length gives a list cut to the shorter side, so
    // adding [5] to (1, 2) leaves [6]. With a number on the left the result is rounded to
    // integers: 0.5 * (1, 3) is (1, 2). Symbols, property lists, colours and a symbol that is no
    // operator give void.
    expectArithmetic({
        {makePoint(1, 2), sym::kAdd, Datum(1), "point:point(2, 3)"},
        {makePoint(7, 9), sym::kDivide, Datum(2), "point:point(3, 4)"},
        {makePoint(7, -9), sym::kMod, Datum(4), "point:point(3, -1)"},
        {makePoint(1, 2), sym::kAdd, Datum(), "point:point(1, 2)"},
        {makePoint(1, 2), sym::kMultiply, Datum(1.5), "point:point(1.5000, 3.0000)"},
        {floatPoint, sym::kMultiply, Datum(2.0), "point:point(4.0000, 6.0000)"}, // from the pair (2, 3)
        {floatPoint, sym::kAdd, Datum(1), "point:point(2.5000, 3.5000)"},
        {makePoint(1, 2), sym::kAdd, Datum("2.5"), "point:point(3.5000, 4.5000)"},
        {makePoint(1, 2), sym::kAdd, Datum("x"), "void:<Void>"},
        {makePoint(1, 2), sym::kAdd, makePoint(3, 4), "point:point(4, 6)"},
        {makePoint(1, 2), sym::kAdd, makeFloatPoint(0.5, 0.25), "point:point(1.5000, 2.2500)"},
        {floatPoint, sym::kAdd, makeFloatPoint(0.5, 0.25), "point:point(2.0000, 2.7500)"},
        {floatPoint, sym::kAdd, makePoint(1, 1), "point:point(3, 4)"},
        {makePoint(1, 2), sym::kAdd, parsed("[1, 1]"), "point:point(2, 3)"},
        {makePoint(1, 2), sym::kAdd, parsed("[1, 1.5]"), "point:point(2.0000, 3.5000)"},
        {makePoint(1, 2), sym::kAdd, makeIntList({10, 20}), "point:point(11, 22)"},
        {makePoint(1, 2), sym::kAdd, parsed("[1, 1, 1]"), "list:[2, 3]"},
        {makePoint(1, 2), sym::kAdd, parsed("[5]"), "list:[6]"},
        {makePoint(1, 2), sym::kAdd, makeRect(1, 2, 3, 4), "list:[2, 4]"},
        {makePoint(1, 2), sym::kAdd, parsed("#a"), "void:<Void>"},
        {makePoint(1, 2), sym::kAdd, parsed("[#a: 1, #b: 1]"), "void:<Void>"},
        {makePoint(1, 2), sym::kAdd, makeRgb(1, 1, 1), "void:<Void>"},
        {Datum(10), sym::kSubtract, makePoint(1, 2), "point:point(9, 8)"},
        {Datum(1.5), sym::kMultiply, makePoint(1, 2), "point:point(2, 3)"},
        {Datum(0.5), sym::kMultiply, makePoint(1, 3), "point:point(1, 2)"},
        {Datum(), sym::kSubtract, makePoint(1, 2), "point:point(-1, -2)"},
        {Datum(2), sym::kMultiply, floatPoint, "point:point(3, 5)"},
        {Datum(2), sym::kAdd, makeRect(1, 2, 3, 4), "rect:rect(3, 4, 5, 6)"},
        {Datum(2), sym::kLocH, makePoint(1, 2), "void:<Void>"},
    });
    kestrel::platform::AlertCapture alerts;
    // Dividing by zero raises an alert and still yields a point, with both coordinates zero.
    expectArithmetic({{makePoint(1, 2), sym::kDivide, Datum(0), "point:point(0, 0)"}});
    EXPECT_TRUE(alerts.contains("Division by zero"));
}

TEST_F(GeometryTest, RectPropertiesAndMethods) {
    const Datum rect = makeRect(0, 0, 10, 20);
    EXPECT_EQ(str(rect), "rect(0, 0, 10, 20)");
    EXPECT_EQ(describe(rect.getProp(sym::kWidth)), "integer:10");
    EXPECT_EQ(describe(rect.getProp(sym::kHeight)), "integer:20");
    // Width is right minus left, 1 - 5 = -4; a reversed rect is neither reordered nor clamped.
    EXPECT_EQ(describe(makeRect(5, 5, 1, 1).getProp(sym::kWidth)), "integer:-4");
    EXPECT_EQ(describe(rect.getProp(sym::kRight)), "integer:10");
    EXPECT_EQ(describe(rect.getProp(sym::kCount)), "integer:4");
    EXPECT_EQ(describe(rect.getProp(sym::kIlk)), "symbol:#rect");
    EXPECT_EQ(rect.count(), 4);
    // A rect has integer edges, so 2.6 is rounded to 3 instead of switching to a float mode as a
    // point does.
    EXPECT_TRUE(rect.setProp(sym::kTop, Datum(2.6)));
    EXPECT_TRUE(rect.setProp(sym::kLeft, Datum("1")));
    EXPECT_FALSE(rect.setProp(sym::kBottom, Datum("x")));
    // Width can be read but not set; it follows from the edges.
    EXPECT_FALSE(rect.setProp(sym::kWidth, Datum(50)));
    EXPECT_EQ(str(rect), "rect(1, 3, 10, 20)");
    invoke(rect, sym::kSetAt, {3, 30});
    // Elements run left, top, right, bottom from index 1, so 3 above set the right edge and 5 here
    // is ignored.
    invoke(rect, sym::kSetAt, {5, 30});
    EXPECT_EQ(str(rect), "rect(1, 3, 30, 20)");
    EXPECT_EQ(describe(invoke(rect, sym::kGetAt, {4}).result), "integer:20");
    EXPECT_EQ(describe(invoke(rect, sym::kGetAt, {0}).result), "void:<Void>");

    struct Case {
        Datum rect;
        int32_t method;
        std::vector<Datum> args;
        bool handled;
        const char* expected;
    };
    // Many rows share this one object, so a method that changed its target would disturb the rows
    // after it; the check after the loop confirms that it is unchanged.
    const Datum box = makeRect(0, 0, 10, 10);
    // Rects that only touch intersect in a rect of no size at the shared corner, while separate
    // ones give rect(0, 0, 0, 0). Inflating by 1 and 2.5 rounds the second to 3, so top becomes -3
    // and bottom 13. In the map row whose from rect has no width, each edge moves by the
    // difference of the matching edges: left 0 + (10 - 3) = 7 and right 5 + (20 - 3) = 22.
    const Case cases[] = {
        {box, sym::kIntersect, {makeRect(10, 10, 20, 20)}, true, "rect:rect(10, 10, 10, 10)"},
        {box, sym::kIntersect, {makeRect(11, 11, 20, 20)}, true, "rect:rect(0, 0, 0, 0)"},
        {box, sym::kIntersect, {makeRect(-5, 2, 5, 30)}, true, "rect:rect(0, 2, 5, 10)"},
        {box, sym::kIntersect, {Datum(5)}, true, "void:<Void>"},
        {box, sym::kUnion, {makeRect(5, -5, 20, 8)}, true, "rect:rect(0, -5, 20, 10)"},
        {box, sym::kUnion, {parsed("[1, 2, 3, 4]")}, true, "void:<Void>"},
        {box, sym::kOffset, {Datum(2), Datum("3")}, true, "rect:rect(2, 3, 12, 13)"},
        {box, sym::kOffset, {Datum(2)}, false, "void:<Void>"},
        {box, sym::kInflate, {Datum(1), Datum(2.5)}, true, "rect:rect(-1, -3, 11, 13)"},
        {box, sym::kInflate, {Datum(1), Datum(2), Datum(3)}, false, "void:<Void>"},
        {makeRect(0, 0, 5, 5), sym::kMap, {box, makeRect(0, 0, 100, 50)}, true, "rect:rect(0, 0, 50, 25)"},
        {makeRect(0, 0, 5, 5),
         sym::kMap,
         {makeRect(3, 0, 3, 10), makeRect(10, 0, 20, 10)},
         true,
         "rect:rect(7, 0, 22, 5)"},
        {makeRect(0, 0, 5, 5), sym::kMap, {box}, false, "void:<Void>"},
        {makeRect(0, 0, 5, 5), sym::kMap, {box, Datum()}, true, "void:<Void>"},
        {box, sym::kDuplicate, {}, true, "rect:rect(0, 0, 10, 10)"},
        {box, sym::kIlk, {}, true, "symbol:#rect"},
        {box, sym::kInside, {box}, false, "void:<Void>"},
    };
    for (const Case& c : cases) {
        // The call takes pointers to non-const values, so the const row's arguments are copied
        // first. The pointers refer into this vector, which must not grow while they are in use.
        std::vector<Datum> copies = c.args;
        std::vector<Datum*> pointers;
        for (Datum& copy : copies)
            pointers.push_back(&copy);
        // Starts void, so an expected void alone cannot tell an unhandled call from a handled one
        // that gave void; the handled column does that.
        Datum result;
        EXPECT_EQ(c.rect.object()->call(c.method, static_cast<int>(copies.size()), result, pointers.data(), true),
                  c.handled)
            << "method " << c.method;
        EXPECT_EQ(describe(result), c.expected) << "method " << c.method;
    }
    EXPECT_EQ(str(box), "rect(0, 0, 10, 10)");
}

// A method a point or rect does not answer, or any other argument count than
// the method takes, reports false and leaves the result as it was.
TEST_F(GeometryTest, UnansweredCallsLeaveTheResult) {
    struct Case {
        Datum target;
        int32_t method;
        std::vector<Datum> args;
    };
    const Datum point = makePoint(1, 2);
    const Datum box = makeRect(0, 0, 10, 10);
    // Some methods here exist elsewhere: count is a property of both kinds but not a method, union
    // belongs to the rect, and inside to the point. The other rows name a method the target has,
    // with one argument too many or too few.
    const Case cases[] = {
        {point, sym::kDuplicate, {Datum(1)}},
        {point, sym::kGetAt, {}},
        {point, sym::kGetAt, {Datum(1), Datum(2)}},
        {point, sym::kSetAt, {Datum(1)}},
        {point, sym::kMap, {box}},
        {point, sym::kCount, {}},
        {point, sym::kUnion, {box}},
        {box, sym::kDuplicate, {Datum(1)}},
        {box, sym::kGetAt, {}},
        {box, sym::kSetAt, {Datum(1), Datum(2), Datum(3)}},
        {box, sym::kIntersect, {}},
        {box, sym::kUnion, {box, box}},
        {box, sym::kOffset, {Datum(1)}},
        {box, sym::kInflate, {}},
        {box, sym::kMap, {box, box, box}},
        {box, sym::kInside, {box}},
        {box, sym::kCount, {}},
    };
    for (const Case& c : cases) {
        // A text is placed in the result beforehand, since starting from void would not show
        // whether the call had overwritten it with void.
        const CallOutcome outcome = invoke(c.target, c.method, c.args, Datum("untouched"));
        EXPECT_FALSE(outcome.handled) << str(c.target) << " method " << c.method;
        EXPECT_EQ(describe(outcome.result), "string:\"untouched\"") << str(c.target) << " method " << c.method;
    }
    // The refused setAt calls must not have changed their targets either.
    EXPECT_EQ(str(point), "point(1, 2)");
    EXPECT_EQ(str(box), "rect(0, 0, 10, 10)");
}

TEST_F(GeometryTest, RectComparisonAndArithmetic) {
    // For a rect the length decides before the values: four edges against three elements give 1,
    // even though 0 is less than 1 in first place.
    EXPECT_EQ(makeRect(0, 0, 10, 10).object()->compare(parsed("[1, 2, 3]"), 0), 1);
    EXPECT_EQ(makeRect(0, 0, 10, 10).object()->compare(parsed("[0, 0, 10, 10, 0]"), 0), -1);
    EXPECT_TRUE(makeRect(0, 0, 10, 10) == parsed("[0, 0, 10, 10]"));
    // The first three edges match, so the last one decides, 10 against 11.
    EXPECT_TRUE(makeRect(0, 0, 10, 10) < makeRect(0, 0, 10, 11));
    EXPECT_EQ(makeRect(0, 0, 1, 1).object()->compare(makeRgb(0, 0, 0), 0), ObjectBase::kIncomparable);

    const Datum rect = makeRect(0, 0, 10, 20);
    // Results stay whole numbers: adding "1.5" gives 1.5, 1.5, 11.5 and 21.5, rounded to 2, 2, 12
    // and 22. Four elements on the right give a rect. Any other length gives a list cut to the
    // shorter side, so a point yields two elements, and five elements yield a list of four, not a
    // rect.
    expectArithmetic({
        {rect, sym::kAdd, Datum(1), "rect:rect(1, 1, 11, 21)"},
        {rect, sym::kMultiply, Datum(1.5), "rect:rect(0, 0, 15, 30)"},
        {rect, sym::kAdd, Datum(), "rect:rect(0, 0, 10, 20)"},
        {rect, sym::kAdd, Datum("1.5"), "rect:rect(2, 2, 12, 22)"},
        {rect, sym::kAdd, Datum("x"), "void:<Void>"},
        {rect, sym::kAdd, makePoint(1, 2), "list:[1, 2]"},
        {rect, sym::kAdd, makeFloatPoint(0.5, 2), "list:[0.5000, 2.0000]"},
        {rect, sym::kAdd, parsed("[1, 2, 3, 4]"), "rect:rect(1, 2, 13, 24)"},
        {rect, sym::kAdd, makeRect(1, 1, 1, 1), "rect:rect(1, 1, 11, 21)"},
        {rect, sym::kAdd, parsed("[1, 2]"), "list:[1, 2]"},
        {rect, sym::kAdd, parsed("[1, 2, 3, 4, 5]"), "list:[1, 2, 13, 24]"},
        {rect, sym::kAdd, parsed("#a"), "void:<Void>"},
        {rect, sym::kAdd, parsed("[#a: 1]"), "void:<Void>"},
        {Datum(100), sym::kSubtract, rect, "rect:rect(100, 100, 90, 80)"},
        {Datum(0.5), sym::kMultiply, rect, "rect:rect(0, 0, 5, 10)"},
    });
}

TEST_F(GeometryTest, RectUtilities) {
    const IntRect a{0, 0, 10, 10};
    struct Case {
        IntRect b;
        bool intersects;
        bool within;
    };
    // within asks whether a lies inside b, so the small {2, 2, 3, 3} fails. Equal edges count as
    // inside, and {0, 0, 10, 9} fails only because a's bottom of 10 passes 9.
    const Case cases[] = {
        {{10, 10, 20, 20}, true, false}, // touching corners intersect
        {{11, 0, 20, 10}, false, false}, {{0, 11, 10, 20}, false, false}, {{-5, -5, -1, 20}, false, false},
        {{0, -9, 10, -1}, false, false}, {{-5, -5, 20, 20}, true, true},  {{0, 0, 10, 10}, true, true},
        {{2, 2, 3, 3}, true, false},     {{0, 0, 10, 9}, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(intersects(a, c.b), c.intersects) << c.b.left << "," << c.b.top;
        // Swapping the arguments must not change the answer; within has no such symmetry and is
        // checked one way only.
        EXPECT_EQ(intersects(c.b, a), c.intersects) << c.b.left << "," << c.b.top;
        EXPECT_EQ(within(a, c.b), c.within) << c.b.left << "," << c.b.top;
    }
    EXPECT_EQ(intersectRect(a, {10, 10, 20, 20}), (IntRect{10, 10, 10, 10}));
    // Without overlap the result is the all-zero rect, not one with crossed edges.
    EXPECT_EQ(intersectRect(a, {11, 0, 20, 10}), (IntRect{}));
    EXPECT_EQ(unionRect(a, {5, -5, 20, 8}), (IntRect{0, -5, 20, 10}));
    // The empty rect sits at the origin, which a already covers, so the union adds nothing.
    EXPECT_EQ(unionRect(a, {}), a); // an empty rect is not special
    EXPECT_TRUE(containsPoint(a, 10, 10));
    EXPECT_TRUE(containsPoint(a, 0, 0));
    EXPECT_FALSE(containsPoint(a, 11, 5));
    EXPECT_FALSE(containsPoint(a, 5, -1));

    IntRect moved = a;
    // h is added to left and right and v to top and bottom, so the size stays the same: 10 - 2 = 8
    // for the bottom.
    offsetByPoint(moved, {3, -2});
    EXPECT_EQ(moved, (IntRect{3, -2, 13, 8}));

    IntRect mapped = a;
    // The result is written into the first argument. A rect equal to the from rect must land
    // exactly on the to rect.
    mapRect(mapped, a, {5, 5, 25, 15});
    EXPECT_EQ(mapped, (IntRect{5, 5, 25, 15}));
    IntRect half{0, 0, 5, 5};
    mapRect(half, {0, 0, 10, 10}, {10, 0, 30, 40});
    EXPECT_EQ(half, (IntRect{5, 0, 15, 20}));
    // A from rect without width moves that axis by the difference.
    IntRect flat = a;
    mapRect(flat, {3, 0, 3, 10}, {5, 0, 7, 10});
    // Left moves by 5 - 3 = 2 and right by 7 - 3 = 4, so the width changes although nothing is
    // scaled; the vertical axis maps onto itself.
    EXPECT_EQ(flat, (IntRect{2, 0, 14, 10}));

    // On a rect value through its IntRect.
    const Datum rect = makeRect(a);
    // rect() gives access to the IntRect inside the object, so the offset shows in the value
    // itself. The float point contributes its integer pair, where 1.6 + 0.5 truncates to 2.
    offsetByPoint(asRect(rect)->rect(), asPoint(makeFloatPoint(1.6, 2)).intPoint());
    EXPECT_EQ(str(rect), "rect(2, 2, 12, 12)");
    // asRect gives null for a value of another kind, so callers must test the result when the kind
    // is not certain; the asPoint helper above does no such check.
    EXPECT_EQ(asRect(Datum(1)), nullptr);
}

TEST_F(GeometryTest, ColorForms) {
    // Building a colour clamps each component to 0 through 255, so 300 becomes 255 and -5 becomes
    // 0.
    const Datum color = makeRgb(300, -5, 128);
    EXPECT_EQ(str(color), "rgb( 255, 0, 128 )");
    // Each component has its own # and is two characters wide, padded with a space and not a zero,
    // so 0 becomes "# 0".
    EXPECT_EQ(describe(invoke(color, sym::kHexString).result), "string:\"#FF# 0#80\"");
    EXPECT_EQ(describe(invoke(makeRgb(0, 10, 255), sym::kHexString).result), "string:\"# 0# A#FF\"");
    EXPECT_EQ(describe(color.getProp(sym::kColorType)), "symbol:#rgb");
    EXPECT_EQ(describe(color.getProp(sym::kRed)), "integer:255");
    EXPECT_EQ(describe(color.getProp(sym::kBlue)), "integer:128");
    EXPECT_EQ(describe(color.getProp(sym::kIlk)), "symbol:#color");
    EXPECT_EQ(describe(invoke(color, sym::kIlk).result), "symbol:#color");
    EXPECT_EQ(describe(color.getProp(sym::kWidth)), "void:<Void>");
    EXPECT_FALSE(invoke(color, sym::kCount).handled);
    // Red takes the highest of the three bytes and blue the lowest.
    EXPECT_EQ(asColor(color).rgbValue(), 0xFF0080);

    EXPECT_EQ(str(makePaletteIndex(300)), "paletteIndex( 255 )");
    EXPECT_EQ(str(makePaletteIndex(-3)), "paletteIndex( 0 )");
    EXPECT_EQ(describe(makePaletteIndex(7).getProp(sym::kColorType)), "symbol:#paletteIndex");
    EXPECT_EQ(describe(makePaletteIndex(7).getProp(sym::kPaletteIndex)), "integer:7");

    kestrel::platform::AlertCapture alerts;
    // A colour keeps the default count(), which answers 0 and raises an alert, so the capture has
    // to be in place first.
    EXPECT_EQ(color.count(), 0);
    EXPECT_TRUE(alerts.contains("does not support the count() function"));
}

TEST_F(GeometryTest, ColorSetProp) {
    const Datum color = makePaletteIndex(5);
    // Setting a component on a palette colour turns it into an rgb colour whose other components
    // are 0.
    EXPECT_TRUE(color.setProp(sym::kRed, Datum(300))); // low eight bits: 44
    EXPECT_EQ(str(color), "rgb( 44, 0, 0 )");
    // Setting keeps the low eight bits instead of clamping, so -1 becomes 255, whereas makeRgb
    // would give 0.
    EXPECT_TRUE(color.setProp(sym::kBlue, Datum(-1)));
    EXPECT_EQ(str(color), "rgb( 44, 0, 255 )");
    EXPECT_TRUE(color.setProp(sym::kGreen, Datum("abc"))); // handled, no change
    // Setting the colour type is reported as handled but does not switch the form; setting the
    // palette index below does.
    EXPECT_TRUE(color.setProp(sym::kColorType, parsed("#paletteIndex")));
    EXPECT_EQ(str(color), "rgb( 44, 0, 255 )");
    EXPECT_TRUE(color.setProp(sym::kPaletteIndex, Datum(300))); // not clamped
    EXPECT_EQ(str(color), "paletteIndex( 300 )");
    // In palette form the components read as 0, although red was 44 before the switch.
    EXPECT_EQ(describe(color.getProp(sym::kRed)), "integer:0");
    EXPECT_FALSE(color.setProp(sym::kLocH, Datum(1)));
}

TEST_F(GeometryTest, ColorComparisonAndArithmetic) {
    EXPECT_TRUE(makeRgb(1, 2, 3) == makeRgb(1, 2, 3));
    EXPECT_TRUE(makeRgb(1, 2, 4) > makeRgb(1, 2, 3));
    // Red weighs most, so a red of 1 outranks any green and blue beside a red of 0.
    EXPECT_TRUE(makeRgb(0, 200, 200) < makeRgb(1, 0, 0));
    EXPECT_FALSE(makePaletteIndex(1) == makePaletteIndex(2));
    // Palette indexes have no order: two different ones are neither equal nor less.
    EXPECT_FALSE(makePaletteIndex(1) < makePaletteIndex(2));
    EXPECT_TRUE(makePaletteIndex(3) == makePaletteIndex(3));
    EXPECT_EQ(makeRgb(0, 0, 0).object()->compare(makePaletteIndex(0), 0), ObjectBase::kIncomparable);
    EXPECT_EQ(makeRgb(0, 0, 0).object()->compare(Datum(0), 0), ObjectBase::kIncomparable);

    const Datum color = makeRgb(1, 2, 3);
    // Components are combined one by one and then clamped: 250 + 10 gives 255, 10 - 20 gives 0,
    // and 10 * 30 gives 255. Both sides must be rgb colours; a number, a numeric string or a
    // palette colour on either side gives void.
    expectArithmetic({
        {makeRgb(10, 20, 30), sym::kAdd, makeRgb(1, 2, 3), "color:rgb( 11, 22, 33 )"},
        {makeRgb(250, 0, 0), sym::kAdd, makeRgb(10, 0, 0), "color:rgb( 255, 0, 0 )"},
        {makeRgb(10, 10, 10), sym::kSubtract, makeRgb(20, 0, 0), "color:rgb( 0, 10, 10 )"},
        {makeRgb(10, 10, 10), sym::kMultiply, makeRgb(2, 3, 30), "color:rgb( 20, 30, 255 )"},
        {color, sym::kAdd, Datum(1), "void:<Void>"},
        {color, sym::kAdd, Datum("5"), "void:<Void>"},
        {color, sym::kAdd, makePaletteIndex(1), "void:<Void>"},
        {makePaletteIndex(1), sym::kAdd, makePaletteIndex(1), "void:<Void>"},
        {makePaletteIndex(1), sym::kAdd, color, "void:<Void>"},
        {Datum(1), sym::kAdd, color, "void:<Void>"},
    });
    // A string that is not a number gives the colour itself.
    EXPECT_EQ(add(color, Datum("x")).object(), color.object());
    // The same holds for a palette colour: the result is still a colour, where adding a numeric
    // string to a colour gave void.
    EXPECT_EQ(add(makePaletteIndex(2), Datum("x")).typeCode(), sym::kColor);
}
