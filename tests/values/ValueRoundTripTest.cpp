// The string form of a value reads back as an equal value: value(toString(v))
// equals v, for generated integers, floats, symbols, strings, lists, property
// lists of both kinds, points, rects and colours, nested.
#include <random>

#include "tests/values/CollectionTestSupport.h"
#include "values/ColorObject.h"
#include "values/List.h"
#include "values/PointObject.h"
#include "values/PropListArray.h"
#include "values/PropListMap.h"
#include "values/RectObject.h"
#include "values/SymbolTable.h"

using namespace kestrel::values;
using namespace kestrel::values::testing;

namespace {

class ValueRoundTripTest : public ValuesTest {};

// Values whose string forms are exact: floats are sixteenths (four decimals
// print them exactly and single precision holds them), strings hold no quote.
class ValueGenerator {
  public:
    // A fixed seed makes a failing value come up again on the next run. The distributions may
    // differ between standard libraries, so the same seed need not give the same values
    // everywhere.
    ValueGenerator(uint32_t seed, bool arrayPropLists) : random_(seed), arrayPropLists_(arrayPropLists) {}

    Datum next(int depth = 0) {
        // From depth 3 on only the first eight kinds, which hold no generated values, can be
        // picked, and this ends the recursion. Above that, kinds 9 and 10 both fall to the default
        // case, so property lists come up twice as often as lists.
        const int kinds = depth < 3 ? 11 : 8;
        switch (pick(0, kinds - 1)) {
        case 0:
            return Datum(integer());
        case 1:
            return Datum(sixteenths());
        case 2:
            return internSymbol(name());
        case 3:
            return Datum(String(text()));
        case 4:
            return makePoint(integer(), integer());
        case 5:
            return makeFloatPoint(sixteenths(), sixteenths());
        case 6:
            return makeRect(integer(), integer(), integer(), integer());
        case 7:
            return pick(0, 1) == 0 ? makeRgb(pick(0, 255), pick(0, 255), pick(0, 255)) : makePaletteIndex(pick(0, 255));
        case 8: {
            std::vector<Datum> items;
            for (int i = pick(0, 5); i > 0; --i)
                items.push_back(next(depth + 1));
            return makeList(std::move(items));
        }
        default:
            return propList(depth);
        }
    }

  private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // The limits and 0 each have a one in six chance. The other half is shifted right by a random
    // amount, so small numbers turn up as well as large ones; a shift by 31 leaves just 0 or -1.
    int32_t integer() {
        switch (pick(0, 5)) {
        case 0:
            return INT32_MIN;
        case 1:
            return INT32_MAX;
        case 2:
            return 0;
        default:
            return std::uniform_int_distribution<int32_t>(INT32_MIN, INT32_MAX)(random_) >> pick(0, 31);
        }
    }

    // Gives -100000 to 100000 in steps of 0.0625, so four decimals are always enough.
    double sixteenths() { return pick(-1600000, 1600000) / 16.0; }

    std::string name() {
        static constexpr char kFirst[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        static constexpr char kRest[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
        // sizeof counts the terminating zero and pick includes its upper bound, so the last letter
        // is at sizeof - 2: 53 - 2 = 51 for the 52 letters. Names start with a letter, never with
        // a digit or underscore.
        std::string result(1, kFirst[pick(0, sizeof kFirst - 2)]);
        for (int i = pick(0, 8); i > 0; --i)
            result += kRest[pick(0, sizeof kRest - 2)];
        return result;
    }

    std::string text() {
        std::string result;
        for (int i = pick(0, 12); i > 0; --i) {
            char c = static_cast<char>(pick(32, 126));
            // The parser ends a string at the next quote, so one inside the text would cut it
            // short.
            if (c == '"') c = '\'';
            result += c;
        }
        return result;
    }

    Datum propList(int depth) {
        const int pairs = pick(0, 4);
        if (arrayPropLists_) {
            if (pairs == 0) return makePropListArray();
            Datum list = makePropListArray();
            // Keys may be any generated value here, lists included. The language leaves open which
            // of the two next calls runs first, so the pairs for one seed can differ between
            // compilers.
            for (int i = 0; i < pairs; ++i)
                static_cast<PropListArray*>(list.object())->addProp(next(depth + 1), next(depth + 1));
            return list;
        }
        // Keys are symbols only, since the parser drops other keys when it reads into a map.
        Datum list = makePropListMap();
        for (int i = 0; i < pairs; ++i)
            static_cast<PropListMap*>(list.object())->addProp(internSymbol(name()), next(depth + 1));
        return list;
    }

    std::mt19937 random_;
    bool arrayPropLists_;
};

} // namespace

TEST_F(ValueRoundTripTest, StringFormsReadBack) {
    for (const bool arrayKind : {false, true}) {
        ValueGenerator generator(arrayKind ? 2024 : 1999, arrayKind);
        ValueParserSettings settings;
        // The parser must build the kind that the generator produces: read as maps, the array
        // lists would lose their pairs with non-symbol keys.
        settings.parsedPropListKind = arrayKind;
        for (int i = 0; i < 300; ++i) {
            const Datum original = generator.next();
            const String form = original.toString();
            const Datum back = parseValue(form.view(), settings);
            // The assertion stops at the first mismatch and prints both forms, which is enough to
            // repeat the case with a single parse.
            ASSERT_TRUE(original == back) << form.c_str() << " read back as " << str(back);
            ASSERT_EQ(str(back), form.c_str());
            ASSERT_EQ(back.typeCode(), original.typeCode()) << form.c_str();
        }
    }
}

TEST_F(ValueRoundTripTest, PointModeSurvives) {
    // The middle point has whole coordinates in float mode. It comes back as float only if its
    // string form keeps the decimals, because the mode is not written in any other way.
    for (const Datum& point : {makePoint(-3, 4), makeFloatPoint(-3, 4), makeFloatPoint(0.5, -1e6)}) {
        const Datum back = parsed(point.toString().view());
        EXPECT_EQ(static_cast<PointObject*>(back.object())->isFloatMode(),
                  static_cast<PointObject*>(point.object())->isFloatMode());
        EXPECT_TRUE(point == back) << str(point);
    }
}
