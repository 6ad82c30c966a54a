#include "values/ValueSettings.h"

namespace kestrel::values {

ValueSettings& valueSettings() {
    // Never destroyed: values printed during program exit still find it.
    static ValueSettings* settings = new ValueSettings();
    return *settings;
}

void resetValueSettings() { valueSettings() = ValueSettings(); }

} // namespace kestrel::values
