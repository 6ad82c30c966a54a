#pragma once
// The game's movie for the shell: its stage, its draw list and variables for
// traces, the member unload of a low-memory warning, and the built-in player.
#include <memory>

#include "app/MovieView.h"
#include "game/AutoPlayer.h"
#include "game/GameMovie.h"

namespace kestrel::app {

class GameMovieView final : public MovieView {
  public:
    explicit GameMovieView(game::GameMovie& movie) : movie_(movie) {}

    const graphics::Image* stageImage() override { return movie_.stagePicture(); }
    std::vector<TraceSprite> drawList() override;
    std::string traceVariables() override;
    void unloadMembers() override { movie_.members().unloadAll(false); }
    bool autoplayInput(int64_t ms, platform::WindowMessage& message) override;
    std::optional<int64_t> nextAutoplayMs(int64_t ms) override { return player_.nextDueMs(movie_, ms); }
    bool saveSettings() override;

  private:
    game::GameMovie& movie_;
    game::AutoPlayer player_;
};

// The game's movie, not yet opened, with its view.
PlayableMovie makeGameMovie();

} // namespace kestrel::app
