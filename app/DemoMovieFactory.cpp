// The movie of a program without a game: the built-in demo.
#include "app/DemoMovie.h"

namespace kestrel::app {

PlayableMovie makeMovie() { return makeDemoMovie(); }

} // namespace kestrel::app
