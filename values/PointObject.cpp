/*
 * Implements a script point that holds an integer pair and, in float mode, a single-precision pair
 * beside it. The float constructor and setProp() fill both pairs, and getAt() picks the one the
 * mode calls for; locH, locV, comparison and scalar-left arithmetic read through it. Script
 * methods enter at call(), which a compile-time table routes to small functions. Arithmetic hands
 * each coordinate to the left operand's own class through combine() and builds a new point or list
 * from the answers, so the operands stay unchanged.
 */
#include "values/PointObject.h"

#include <cmath>
#include <limits>

#include "values/CollectionRules.h"
#include "values/List.h"
#include "values/MethodTable.h"
#include "values/NumericRules.h"
#include "values/RectObject.h"
#include "values/RectUtilities.h"
#include "values/String.h"
#include "values/SymbolObject.h"

namespace kestrel::values {

namespace {

// A double in single precision; beyond the float range the value becomes an
// infinity of its sign rather than an undefined conversion.
float toSingle(double value) {
    // 1e39 becomes infinity and -1e39 negative infinity. NaN fails both comparisons and passes
    // through the cast as NaN.
    if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// The integer a float point's coordinate gets when the point is built.
int32_t builtInteger(float value) { return detail::truncateToInt32(static_cast<double>(value) + 0.5); }

// The left Datum's class carries out the operation, so operand order matters for subtract, divide
// and mod.
Datum combine(const Datum& left, int32_t op, const Datum& right) { return left.object()->arithmetic(op, right); }

} // namespace

PointObject::PointObject(IntPoint point) noexcept : ObjectBase(sym::kPoint), x_(point.h), y_(point.v) {}

PointObject::PointObject(FloatPoint point) noexcept
    : ObjectBase(sym::kPoint), xf_(toSingle(point.h)), yf_(toSingle(point.v)), floatMode_(true) {
    // Computed from the already narrowed floats: 2.6 gives about 3.1, truncated to 3. An infinite
    // coordinate saturates at the int32 limit, and NaN gives 0.
    x_ = builtInteger(xf_);
    y_ = builtInteger(yf_);
}

Datum makePoint(int32_t h, int32_t v) { return Datum(new PointObject(IntPoint{h, v}), adoptRef); }

Datum makeFloatPoint(double h, double v) { return Datum(new PointObject(FloatPoint{h, v}), adoptRef); }

Datum pointFromValues(const Datum& h, const Datum& v) {
    // One float makes both coordinates float: 3 and 2.5 give a float point whose integer pair is 3
    // and 3.
    if (h.typeCode() == sym::kFloat || v.typeCode() == sym::kFloat) return makeFloatPoint(h.toFloat(), v.toFloat());
    return makePoint(h.toInteger(), v.toInteger());
}

FloatPoint PointObject::floatPoint() const {
    if (floatMode_) return {static_cast<double>(xf_), static_cast<double>(yf_)};
    return {static_cast<double>(x_), static_cast<double>(y_)};
}

String PointObject::toString() {
    String text;
    if (floatMode_) {
        // Always four decimals, whatever the float precision.
        text.format("point(%1.4f, %1.4f)", static_cast<double>(xf_), static_cast<double>(yf_));
    } else {
        text.format("point(%1d, %1d)", x_, y_);
    }
    return text;
}

// The copy starts with one reference, which the caller owns. In float mode only the floats are
// passed on, and the constructor derives the integers from them.
ObjectBase* PointObject::duplicate() {
    if (floatMode_) return new PointObject(FloatPoint{static_cast<double>(xf_), static_cast<double>(yf_)});
    return new PointObject(IntPoint{x_, y_});
}

// Presents the point as two items numbered from 1, so it can be compared with other sequence types
// and not just points. The mode has no effect here.
int PointObject::compare(const Datum& other, int /*mode*/) {
    if (!detail::isSequence(other.typeCode())) return kIncomparable;
    return detail::compareItems(
        2, [this](int32_t i) { return getAt(i); }, other, 1, itemAt);
}

Datum PointObject::getAt(int32_t index) {
    if (index == 1) return floatMode_ ? Datum(static_cast<double>(xf_)) : Datum(x_);
    if (index == 2) return floatMode_ ? Datum(static_cast<double>(yf_)) : Datum(y_);
    return Datum();
}

Datum PointObject::getProp(int32_t propId) {
    switch (propId) {
    case sym::kLocH:
        return getAt(1);
    case sym::kLocV:
        return getAt(2);
    case sym::kCount:
        return Datum(2);
    case sym::kIlk:
        return symbolValue(sym::kPoint);
    default:
        return Datum();
    }
}

bool PointObject::setProp(int32_t propId, const Datum& value) {
    // Refusal comes before any member changes, so false means the point is as it was.
    if ((propId != sym::kLocH && propId != sym::kLocV) || !value.isInteger()) return false;
    const bool horizontal = propId == sym::kLocH;
    int32_t& coordinate = horizontal ? x_ : y_;
    float& floatCoordinate = horizontal ? xf_ : yf_;
    // The integer member is written for every accepted value, in float mode too, so both pairs
    // follow the change.
    coordinate = value.toInteger();
    if (value.typeCode() == sym::kFloat) {
        if (!floatMode_) {
            // The other coordinate keeps its integer value as its float.
            xf_ = static_cast<float>(x_);
            yf_ = static_cast<float>(y_);
            floatMode_ = true;
        }
        // Replaces the float just copied from the integer, so the fraction survives: setting locH
        // of point(1, 4) to 2.5 leaves the floats 2.5 and 4.0.
        floatCoordinate = toSingle(value.toFloat());
    } else if (floatMode_) {
        // An integer value does not end float mode; it is stored as a float as well.
        floatCoordinate = static_cast<float>(coordinate);
    }
    return true;
}

namespace {

// Positions 1 and 2 set locH and locV; others change nothing. The result is void.
void setAtMethod(PointObject& point, MethodArgs args, Datum& result) {
    const int32_t index = args[0].toInteger();
    // The answer of setProp() is ignored: a value it refuses leaves the point unchanged, and the
    // script still gets void.
    if (index == 1 || index == 2) point.setProp(index == 1 ? sym::kLocH : sym::kLocV, args[1]);
    result = Datum();
}

// Both arguments rects, else void.
void mapMethod(PointObject& point, MethodArgs args, Datum& result) {
    const RectObject* from = asRect(args[0]);
    const RectObject* to = asRect(args[1]);
    if (from == nullptr || to == nullptr) {
        // Set explicitly, because the dispatcher reports the call as handled and the caller's
        // result may hold an earlier value.
        result = Datum();
        return;
    }
    const IntPoint mapped = mapPoint(point.intPoint(), from->rect(), to->rect());
    result = makePoint(mapped.h, mapped.v);
}

// Any number of arguments; only a rect as the first one answers.
void insideMethod(PointObject& point, MethodArgs args, Datum& result) {
    // The row accepts any count, so args[0] may be read only after this test.
    const RectObject* bounds = args.count() >= 1 ? asRect(args[0]) : nullptr;
    const IntPoint at = point.intPoint();
    result = bounds == nullptr ? Datum() : Datum(containsPoint(bounds->rect(), at.h, at.v) ? 1 : 0);
}

constexpr MethodRow<PointObject> kPointMethodRows[] = {
    {sym::kDuplicate, 0, duplicateMethod<PointObject>},
    {sym::kGetAt, 1, getAtMethod<PointObject>},
    {sym::kIlk, kAnyArgCount, ilkMethod<PointObject, sym::kPoint>},
    {sym::kSetAt, 2, setAtMethod},
    {sym::kMap, 2, mapMethod},
    {sym::kInside, kAnyArgCount, insideMethod},
};
// Row order is free, since the table finds rows by id. A repeated id, or one 128 or more above the
// lowest, stops the build.
constexpr MethodTable kPointMethods{kPointMethodRows};

} // namespace

bool PointObject::call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool /*flag*/) {
    return kPointMethods.dispatch(*this, methodId, MethodArgs(argc, args), result);
}

// The right operand's type code selects the rule, and with it whether the result is an integer
// point, a float point, a list or void.
Datum PointObject::arithmetic(int32_t op, const Datum& other) {
    ObjectBase* object = other.object();
    const int32_t type = object->typeCode();
    // The integer pair combined with q1 and q2: an integer point when both
    // are integers, else a float point (from the float coordinates of a float point).
    const auto withPair = [&](const Datum& q1, const Datum& q2, bool floatPair) -> Datum {
        // The right pair alone decides here: an integer pair gives an integer point even when this
        // point is in float mode.
        if (!floatPair) {
            const int32_t h = combine(Datum(x_), op, q1).toInteger();
            const int32_t v = combine(Datum(y_), op, q2).toInteger();
            return makePoint(h, v);
        }
        const Datum left1 = floatMode_ ? Datum(static_cast<double>(xf_)) : Datum(x_);
        const Datum left2 = floatMode_ ? Datum(static_cast<double>(yf_)) : Datum(y_);
        const double h = combine(left1, op, q1).toFloat();
        const double v = combine(left2, op, q2).toFloat();
        return makeFloatPoint(h, v);
    };
    // Each coordinate combined with one number: from the integer pair into a
    // float point.
    const auto floatFromPair = [&](const Datum& number) -> Datum {
        const double h = combine(Datum(x_), op, number).toFloat();
        const double v = combine(Datum(y_), op, number).toFloat();
        return makeFloatPoint(h, v);
    };

    switch (type) {
    // Here the point's own mode decides the kind of result, unlike in the pair rule above.
    case sym::kVoid:
    case sym::kInteger:
        if (floatMode_) {
            const double h = combine(Datum(static_cast<double>(xf_)), op, other).toFloat();
            const double v = combine(Datum(static_cast<double>(yf_)), op, other).toFloat();
            return makeFloatPoint(h, v);
        } else {
            const int32_t h = combine(Datum(x_), op, other).toInteger();
            const int32_t v = combine(Datum(y_), op, other).toInteger();
            return makePoint(h, v);
        }
    case sym::kFloat:
        return floatFromPair(other);
    case sym::kString:
        // A string counts only if it reads as a number; it is then converted once and treated like
        // a float operand. Other strings give void.
        if (!object->isFloat()) return Datum();
        return floatFromPair(Datum(object->toFloat()));
    case sym::kPoint: {
        // The cast relies on the type code, which both PointObject constructors set to kPoint.
        auto* q = static_cast<PointObject*>(object);
        return withPair(q->getAt(1), q->getAt(2), q->floatMode_);
    }
    case sym::kList:
    case sym::kRect:
    case sym::kIntList: {
        const int32_t n = object->count();
        if (n == 2) {
            const Datum l1 = itemAt(other, 1);
            const Datum l2 = itemAt(other, 2);
            // Any item that is not an integer, even a void or a string, selects the float rule: a
            // list of 1 and 2.5 gives a float point.
            return withPair(l1, l2, l1.typeCode() != sym::kInteger || l2.typeCode() != sym::kInteger);
        }
        // Other lengths give a list, not a point, with at most two items: three items on the right
        // give two, one gives one, and none gives an empty list. The items keep whatever type
        // combine() answered.
        std::vector<Datum> items;
        for (int32_t i = 1; i <= n && i <= 2; ++i)
            items.push_back(combine(getAt(i), op, itemAt(other, i)));
        return makeList(std::move(items));
    }
    default:
        return Datum();
    }
}

// Reached with the scalar on the left, so the scalar stays the left operand of each combine().
// Both answers go through toInteger(), so the result is an integer point even when this one is in
// float mode.
Datum PointObject::arithmeticWithScalarLeft(int32_t op, const Datum& left) {
    // The second coordinate first.
    const int32_t v = combine(left, op, getAt(2)).toInteger();
    const int32_t h = combine(left, op, getAt(1)).toInteger();
    return makePoint(h, v);
}

} // namespace kestrel::values
