#include "values/RectObject.h"

#include <vector>

#include "values/CollectionRules.h"
#include "values/List.h"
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

constexpr int32_t kEdgeProps[] = {sym::kLeft, sym::kTop, sym::kRight, sym::kBottom};

} // namespace

Datum makeRect(const IntRect& rect) { return Datum(new RectObject(rect), adoptRef); }

Datum makeRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return makeRect(IntRect{left, top, right, bottom});
}

RectObject* asRect(const Datum& value) {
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
    default:
        return rect_.bottom;
    }
}

Datum RectObject::getAt(int32_t index) {
    if (index < 1 || index > 4) return Datum();
    return Datum(edge(index));
}

int RectObject::compare(const Datum& other, int /*mode*/) {
    if (!detail::isSequence(other.typeCode())) return kIncomparable;
    return detail::compareItems(
        4, [this](int32_t i) { return getAt(i); }, other, 1, itemAt);
}

Datum RectObject::getProp(int32_t propId) {
    switch (propId) {
    case sym::kWidth:
        return Datum(detail::wrapSubtract(rect_.right, rect_.left));
    case sym::kHeight:
        return Datum(detail::wrapSubtract(rect_.bottom, rect_.top));
    case sym::kLeft:
    case sym::kTop:
    case sym::kRight:
    case sym::kBottom:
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
    if (edge == nullptr || !value.isInteger()) return false;
    *edge = value.toInteger();
    return true;
}

bool RectObject::call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool /*flag*/) {
    switch (methodId) {
    case sym::kDuplicate:
        if (argc != 0) return false;
        result = Datum(duplicate(), adoptRef);
        return true;
    case sym::kGetAt:
        if (argc != 1) return false;
        result = getAt(args[0]->toInteger());
        return true;
    case sym::kIlk:
        result = symbolValue(sym::kRect);
        return true;
    case sym::kSetAt: {
        if (argc != 2) return false;
        const int32_t index = args[0]->toInteger();
        if (index >= 1 && index <= 4) setProp(kEdgeProps[index - 1], *args[1]);
        result = Datum();
        return true;
    }
    case sym::kIntersect:
    case sym::kUnion: {
        if (argc != 1) return false;
        const RectObject* other = asRect(*args[0]);
        if (other == nullptr) {
            result = Datum();
        } else {
            result =
                makeRect(methodId == sym::kUnion ? unionRect(rect_, other->rect_) : intersectRect(rect_, other->rect_));
        }
        return true;
    }
    case sym::kOffset:
    case sym::kInflate: {
        // Two arguments only; other counts are not handled.
        if (argc != 2) return false;
        const int32_t h = args[0]->toInteger();
        const int32_t v = args[1]->toInteger();
        IntRect moved = rect_;
        if (methodId == sym::kOffset) {
            offsetByPoint(moved, IntPoint{h, v});
        } else {
            moved = {detail::wrapSubtract(rect_.left, h), detail::wrapSubtract(rect_.top, v),
                     detail::wrapAdd(rect_.right, h), detail::wrapAdd(rect_.bottom, v)};
        }
        result = makeRect(moved);
        return true;
    }
    case sym::kMap: {
        if (argc != 2) return false;
        const RectObject* from = asRect(*args[0]);
        const RectObject* to = asRect(*args[1]);
        result = from == nullptr || to == nullptr ? Datum() : makeRect(mapEdges(rect_, from->rect_, to->rect_));
        return true;
    }
    default:
        return false;
    }
}

Datum RectObject::arithmetic(int32_t op, const Datum& other) {
    ObjectBase* object = other.object();
    // Each edge combined with the matching right operand, into a new rect.
    const auto edgewise = [&](auto rightOf) {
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
        if (!object->isFloat()) return Datum();
        const Datum number(object->toFloat());
        return edgewise([&](int32_t) -> const Datum& { return number; });
    }
    case sym::kPoint: {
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
