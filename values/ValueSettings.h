#pragma once
// The movie settings that value classes read: digits after the point in float
// string forms, and the delimiter of item chunks. The movie writes them when
// its properties change and resets them when it goes; until then the defaults
// hold. Main thread only.
#include "values/String.h"

namespace kestrel::values {

struct ValueSettings {
    int floatPrecision = 4;     // clamped to 0..100 where floats are printed
    String itemDelimiter = ","; // may be empty: a text is then one item
};

// Exists from static initialization on and is never destroyed.
ValueSettings& valueSettings();
// Back to the defaults.
void resetValueSettings();

} // namespace kestrel::values
