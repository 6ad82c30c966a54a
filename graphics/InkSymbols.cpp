/*
 * Translates ink symbols to ink numbers by a linear search of one constant table.
 */
#include "graphics/InkSymbols.h"

#include "values/SymbolIds.h"

namespace kestrel::graphics {

namespace {

namespace sym = values::sym;

struct InkName {
    int32_t symbolId;
    int32_t ink;
};

// The number is stored beside each symbol because the inks are not consecutive: kBlend is the
// eleventh entry, yet its ink is 32.
constexpr InkName kInkNames[] = {
    {sym::kCopy, 0},       {sym::kTransparent, 1}, {sym::kReverse, 2},
    {sym::kGhost, 3},      {sym::kNotCopy, 4},     {sym::kNotTrans, 5},
    {sym::kNotReverse, 6}, {sym::kNotGhost, 7},    {sym::kMatte, 8},
    {sym::kMask, 9},       {sym::kBlend, 32},      {sym::kAddPin, 33},
    {sym::kAdd, 34},       {sym::kSubPin, 35},     {sym::kBackgroundTransparent, 36},
    {sym::kLightest, 37},  {sym::kSub, 38},        {sym::kDarkest, 39},
    {sym::kLighten, 40},   {sym::kDarken, 41},
};

} // namespace

std::optional<int32_t> inkForSymbol(int32_t symbolId) {
    for (const InkName& name : kInkNames)
        if (name.symbolId == symbolId) return name.ink;
    // Zero could not stand for "not found", since it is kCopy's ink.
    return std::nullopt;
}

} // namespace kestrel::graphics
