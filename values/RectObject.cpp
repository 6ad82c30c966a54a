/*
 * Implements a rectangle of four integer edges that scripts read and change by property or by
 * position, where 1 to 4 mean left, top, right and bottom. Script methods run through a table;
 * `setAt` changes the rect in place, while `offset`, `inflate`, `map`, `intersect` and `union`
 * answer with a new one. Arithmetic wraps each edge in a Datum, lets that value's own arithmetic
 * do the work and converts back to integers when the result is a rect. The kind and length of the
 * right operand decide whether the result is a rect, a list or void.
 */
#include "values/RectObject.h"

#include <vector>

#include "values/CollectionRules.h"
#include "values/List.h"
#include "values/MethodTable.h"
#include "values/NumericRules.h"
#include "values/PointObject.h"
#include "values/RectUtilities.h"
#include "values/String.h"
#include "values/SymbolObject.h"

namespace kestrel::values {

namespace {

Datum combine(const Datum& left, int32_t op, const Datum& right) { return left.object()->arithmetic(op, right); }

// The edge a property id names, or null.
int32_t* edgeOf(IntRect& rect, int32_t propId) {
    // The pointer leads into the caller's rect, so the same lookup serves reading in `getProp` and
    // writing in `setProp`.
    switch (propId) {
    case sym::kLeft:
        return &rect.left;
    case sym::kTop:
        return &rect.top;
    case sym::kRight:
        return &rect.right;
    case sym::kBottom:
        return &rect.bottom;
    default:
        return nullptr;
    }
}

// Indexed by position - 1, so the order must agree with `edge` and with the targets in
// `arithmetic`.
constexpr int32_t kEdgeProps[] = {sym::kLeft, sym::kTop, sym::kRight, sym::kBottom};

} // namespace

Datum makeRect(const IntRect& rect) { return Datum(new RectObject(rect), adoptRef); }

Datum makeRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return makeRect(IntRect{left, top, right, bottom});
}

RectObject* asRect(const Datum& value) {
    // The pointer is borrowed: it is good only while a Datum keeps the object alive. Callers turn
    // null into a void result.
    return value.typeCode() == sym::kRect ? static_cast<RectObject*>(value.object()) : nullptr;
}

String RectObject::toString() {
    String text;
    text.format("rect(%1d, %1d, %1d, %1d)", rect_.left, rect_.top, rect_.right, rect_.bottom);
    return text;
}

ObjectBase* RectObject::duplicate() { return new RectObject(rect_); }

int32_t RectObject::edge(int32_t index) const {
    switch (index) {
    case 1:
        return rect_.left;
    case 2:
        return rect_.top;
    case 3:
        return rect_.right;
    // Takes in 4 and also anything out of range, so callers check first: `getAt` tests the index
    // and `arithmetic` loops within 1 to 4.
    default:
        return rect_.bottom;
    }
}

Datum RectObject::getAt(int32_t index) {
    if (index < 1 || index > 4) return Datum();
    return Datum(edge(index));
}

int RectObject::compare(const Datum& other, int /*mode*/) {
    // Any sequence kind is accepted, not just a rect, and its items are compared with the four
    // edges by position.
    if (!detail::isSequence(other.typeCode())) return kIncomparable;
    return detail::compareItems(
        4, [this](int32_t i) { return getAt(i); }, other, 1, itemAt);
}

Datum RectObject::getProp(int32_t propId) {
    switch (propId) {
    case sym::kWidth:
        // Negative when the edges are reversed: left 10 and right 4 give -6. The helper replaces a
        // plain minus, whose signed overflow would be undefined.
        return Datum(detail::wrapSubtract(rect_.right, rect_.left));
    case sym::kHeight:
        return Datum(detail::wrapSubtract(rect_.bottom, rect_.top));
    case sym::kLeft:
    case sym::kTop:
    case sym::kRight:
    case sym::kBottom:
        // `edgeOf` cannot return null here, since these labels are exactly the ids it knows.
        return Datum(*edgeOf(rect_, propId));
    case sym::kCount:
        return Datum(4);
    case sym::kIlk:
        return symbolValue(sym::kRect);
    default:
        return Datum();
    }
}

bool RectObject::setProp(int32_t propId, const Datum& value) {
    int32_t* edge = edgeOf(rect_, propId);
    // Width and height can be read but not set, and a value that is not an integer is refused;
    // both cases return false and leave the rect unchanged.
    if (edge == nullptr || !value.isInteger()) return false;
    *edge = value.toInteger();
    return true;
}

namespace {

// Positions 1 to 4 set left, top, right and bottom; others change nothing. The
// result is void.
void setAtMethod(RectObject& rect, MethodArgs args, Datum& result) {
    const int32_t index = args[0].toInteger();
    // What `setProp` returns is dropped, so a refused value also ends in void. Position 3 picks
    // index 2, the right edge.
    if (index >= 1 && index <= 4) rect.setProp(kEdgeProps[index - 1], args[1]);
    result = Datum();
}

// `intersect` and `union` with a rect; void for anything else.
template <IntRect (*combineRects)(const IntRect&, const IntRect&)>
void combineMethod(RectObject& rect, MethodArgs args, Datum& result) {
    const RectObject* other = asRect(args[0]);
    result = other == nullptr ? Datum() : makeRect(combineRects(rect.rect(), other->rect()));
}

void offsetMethod(RectObject& rect, MethodArgs args, Datum& result) {
    // A copy is moved, so the receiver keeps its edges.
    IntRect moved = rect.rect();
    offsetByPoint(moved, IntPoint{args[0].toInteger(), args[1].toInteger()});
    result = makeRect(moved);
}

// Each side moves outwards, so the width grows by twice h and the height by twice v: rect(10, 10,
// 20, 30) with 2 and 3 becomes rect(8, 7, 22, 33). Negative amounts shrink it.
void inflateMethod(RectObject& rect, MethodArgs args, Datum& result) {
    const int32_t h = args[0].toInteger();
    const int32_t v = args[1].toInteger();
    const IntRect& edges = rect.rect();
    result = makeRect(detail::wrapSubtract(edges.left, h), detail::wrapSubtract(edges.top, v),
                      detail::wrapAdd(edges.right, h), detail::wrapAdd(edges.bottom, v));
}

// Both arguments rects, else void.
void mapMethod(RectObject& rect, MethodArgs args, Datum& result) {
    const RectObject* from = asRect(args[0]);
    const RectObject* to = asRect(args[1]);
    result = from == nullptr || to == nullptr ? Datum() : makeRect(mapEdges(rect.rect(), from->rect(), to->rect()));
}

// offset and inflate take two arguments only: other counts are not handled.
constexpr MethodRow<RectObject> kRectMethodRows[] = {
    {sym::kDuplicate, 0, duplicateMethod<RectObject>},
    {sym::kGetAt, 1, getAtMethod<RectObject>},
    {sym::kIlk, kAnyArgCount, ilkMethod<RectObject, sym::kRect>},
    {sym::kSetAt, 2, setAtMethod},
    {sym::kIntersect, 1, combineMethod<intersectRect>},
    {sym::kOffset, 2, offsetMethod},
    {sym::kMap, 2, mapMethod},
    {sym::kInflate, 2, inflateMethod},
    {sym::kUnion, 1, combineMethod<unionRect>},
};
constexpr MethodTable kRectMethods{kRectMethodRows};

} // namespace

bool RectObject::call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool /*flag*/) {
    // No default is stored in `result` beforehand, unlike in the property lists.
    return kRectMethods.dispatch(*this, methodId, MethodArgs(argc, args), result);
}

Datum RectObject::arithmetic(int32_t op, const Datum& other) {
    ObjectBase* object = other.object();
    // Each edge combined with the matching right operand, into a new rect.
    const auto edgewise = [&](auto rightOf) {
        // `rightOf` supplies the operand for a position from 1 to 4. Fractions from a float
        // operand are lost in `toInteger`, because a rect holds integers only.
        IntRect edges;
        int32_t* targets[] = {&edges.left, &edges.top, &edges.right, &edges.bottom};
        for (int32_t i = 1; i <= 4; ++i)
            *targets[i - 1] = combine(Datum(edge(i)), op, rightOf(i)).toInteger();
        return makeRect(edges);
    };
    switch (object->typeCode()) {
    case sym::kVoid:
    case sym::kInteger:
    case sym::kFloat:
        return edgewise([&](int32_t) -> const Datum& { return other; });
    case sym::kString: {
        // A string takes part only if its `isFloat` holds; it is then converted once and used for
        // all four edges.
        if (!object->isFloat()) return Datum();
        const Datum number(object->toFloat());
        return edgewise([&](int32_t) -> const Datum& { return number; });
    }
    case sym::kPoint: {
        // A point meets just the left and top edges, and the result is a list of two: rect(10, 20,
        // 30, 40) plus point(1, 2) gives 11 and 22. The items are not forced to integers, so a
        // float point can yield floats.
        auto* point = static_cast<PointObject*>(object);
        std::vector<Datum> items;
        items.push_back(combine(Datum(rect_.left), op, point->getAt(1)));
        items.push_back(combine(Datum(rect_.top), op, point->getAt(2)));
        return makeList(std::move(items));
    }
    case sym::kList:
    case sym::kRect:
    case sym::kIntList: {
        const int32_t n = object->count();
        // Four items give a rect. Other lengths give a list with one item for each pair that
        // exists: two items give two results, six give four, none gives an empty list.
        if (n == 4) return edgewise([&](int32_t i) { return itemAt(other, i); });
        std::vector<Datum> items;
        for (int32_t i = 1; i <= n && i <= 4; ++i)
            items.push_back(combine(Datum(edge(i)), op, itemAt(other, i)));
        return makeList(std::move(items));
    }
    default:
        return Datum();
    }
}

// The scalar stays on the left, which matters for subtraction: 100 minus rect(10, 20, 30, 40) is
// rect(90, 80, 70, 60).
Datum RectObject::arithmeticWithScalarLeft(int32_t op, const Datum& left) {
    // The fourth component first.
    IntRect edges;
    edges.bottom = combine(left, op, Datum(rect_.bottom)).toInteger();
    edges.right = combine(left, op, Datum(rect_.right)).toInteger();
    edges.top = combine(left, op, Datum(rect_.top)).toInteger();
    edges.left = combine(left, op, Datum(rect_.left)).toInteger();
    return makeRect(edges);
}

} // namespace kestrel::values
