#include "values/ValueSettings.h"

namespace kestrel::values {

ValueSettings& valueSettings() {
    // Never destroyed: values printed during program exit still find it.
    static ValueSettings* settings = new ValueSettings();
    return *settings;
}

namespace {
// Made during static initialization, so that the pool slot of the default
// delimiter is taken before any code can count live slots.
[[maybe_unused]] const ValueSettings& settingsAtStart = valueSettings();
} // namespace

void resetValueSettings() { valueSettings() = ValueSettings(); }

} // namespace kestrel::values
