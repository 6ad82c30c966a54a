#pragma once
// The movie the program plays, and what the shell needs to see of it beyond
// engine::Movie's own operations: the stage image to present, the draw list
// and the game's variables for traces, and the member unload of a low-memory
// warning. The movie definition supplies both through makeMovie().
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Movie.h"
#include "graphics/Image.h"
#include "platform/WindowMessage.h"

namespace kestrel::app {

// One sprite of the draw list as a trace writes it.
struct TraceSprite {
    int32_t channel = 0;
    int32_t memberNum = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t ink = 0;
    int32_t blendLevel = 0;
    bool visible = true;
};

class MovieView {
  public:
    virtual ~MovieView() = default;
    // The stage image, or null while the movie has none.
    virtual const graphics::Image* stageImage() = 0;
    // The sprites of the draw list, in drawing order.
    virtual std::vector<TraceSprite> drawList() { return {}; }
    // The game's variables as the members of a JSON object ("\"a\":1,\"b\":2"),
    // empty when there are none.
    virtual std::string traceVariables() { return {}; }
    // A low-memory warning: every member of the member table unloads without force.
    virtual void unloadMembers() {}
    // The built-in player's next input message due at `ms` (milliseconds of the
    // run); false when none is due or the movie has no player.
    virtual bool autoplayInput(int64_t /*ms*/, platform::WindowMessage& /*message*/) { return false; }
    // When the built-in player should next be asked (ms of the run, `ms` or
    // earlier for at once); nothing while it waits for the movie alone.
    virtual std::optional<int64_t> nextAutoplayMs(int64_t /*ms*/) { return std::nullopt; }
    // Writes what the movie writes when it stops (a game's settings) without
    // stopping it; false when it has nothing to write (yet).
    virtual bool saveSettings() { return false; }
};

struct PlayableMovie {
    std::unique_ptr<engine::Movie> movie; // becomes theMovie when made
    std::unique_ptr<MovieView> view;      // refers to the movie; goes first
};

using MovieFactory = std::function<PlayableMovie()>;

// The movie definition linked into the program makes its movie (not yet
// opened) with its view. Null movie: the program cannot play.
PlayableMovie makeMovie();

} // namespace kestrel::app
