/*
 * Refuses list growth past the gap limit with an alert, and reads a property list's value through
 * whichever of its two classes holds it, answering void for other objects.
 */
#include "values/CollectionRules.h"

#include "platform/Alert.h"
#include "values/PropListArray.h"
#include "values/PropListMap.h"
#include "values/String.h"

namespace kestrel::values::detail {

bool gapFits(int32_t index) {
    if (index <= kMaxGapFill) return true;
    String message;
    message.format("a list cannot grow to %d items (at most %d)", index, kMaxGapFill);
    platform::alert(message.view());
    return false;
}

Datum propListValueAt(const Datum& list, int32_t position) {
    ObjectBase* object = list.object();
    if (auto* array = dynamic_cast<PropListArray*>(object)) return array->valueAt(position);
    if (auto* map = dynamic_cast<PropListMap*>(object)) return map->valueAt(position);
    return Datum();
}

} // namespace kestrel::values::detail
