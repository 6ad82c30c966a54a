// The movie of the program: the game.
#include "app/GameMovieView.h"

namespace kestrel::app {

PlayableMovie makeMovie() { return makeGameMovie(); }

} // namespace kestrel::app
