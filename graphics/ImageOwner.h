#pragma once
// Telling an image's owner that a script changed its pixels. Images that belong
// to a member or to the stage carry their owner; the image methods report each
// change (the changed rectangle, clipped to the image) to one process-wide
// listener. The movie installs a listener that adds a stage change to its
// forced-presentation rectangle and marks members modified; until then the
// default listener marks members modified and tells no one else.
#include <functional>

#include "values/Datum.h"
#include "values/Geometry.h"

namespace kestrel::graphics {

// `owner` is the image's owner (a member, the movie, or whatever a script set);
// `changed` is never empty and lies inside the image. Main thread only.
using ImageChangeListener = std::function<void(const values::Datum& owner, const values::IntRect& changed)>;

// Replaces the listener; an empty function restores the default.
void setImageChangeListener(ImageChangeListener listener);

// The default listener: an owner of type code member gets its `modified`
// property set to 1 (which refreshes its sprites); other owners are not told.
void markMemberModified(const values::Datum& owner, const values::IntRect& changed);

// Calls the listener, unless the owner is void or the rectangle empty.
void notifyImageOwner(const values::Datum& owner, const values::IntRect& changed);

} // namespace kestrel::graphics
