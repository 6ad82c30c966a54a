#pragma once
// The built-in movie that plays when no game is linked into the program: a
// ball bouncing over a gradient, a bar that fills as the frames of its
// three-second score go by, and a cross where the pen was. The pen puts the
// ball where it touches, keys change the ball's colour, and each bounce
// plays a short blip on channel 1. It draws its own stage and presents it the
// way the engine's frame entry does, so the shell can be run and tested.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/MovieView.h"
#include "sound/SoundHandle.h"
#include "values/Geometry.h"

namespace kestrel::app {

class DemoMovie : public engine::Movie {
  public:
    static constexpr int32_t kBallSize = 20;

    DemoMovie();
    ~DemoMovie() override;

    bool call(int32_t methodId, int argc, values::Datum& result, values::Datum* const* args, bool flag) override;
    int32_t handleInput(int32_t code) override;

    const graphics::Image* stage() const { return stage_.get(); }
    // Where the ball is on the stage.
    values::IntRect ballRect() const;
    uint32_t ballColour() const;
    // Frames entered since the movie opened.
    int64_t framesEntered() const { return framesEntered_; }

  protected:
    bool sendMovieEvent(int32_t eventId, int argc, values::Datum* result, values::Datum* const* args) override;
    void enterFrame(int32_t frame) override;
    void makeStageImage() override;
    void stopSounds() override;

  private:
    void moveBall();
    void redraw(const values::IntRect& area);
    values::IntRect barRect() const;
    values::IntRect crossRect() const;
    void makeBlip();

    std::unique_ptr<graphics::Image> stage_;
    sound::SoundHandle blip_;
    int32_t ballX_ = 40;
    int32_t ballY_ = 60;
    int32_t velocityX_ = 3;
    int32_t velocityY_ = 2;
    size_t colourIndex_ = 0;
    int32_t crossH_ = -100;
    int32_t crossV_ = -100;
    values::IntRect shownBall_;  // where the ball was last drawn
    values::IntRect shownCross_; // where the cross was last drawn
    int32_t shownBarFrame_ = -1;
    int64_t framesEntered_ = 0;
};

// The view of the demo for the shell: its stage, and the ball as the one sprite.
class DemoMovieView final : public MovieView {
  public:
    explicit DemoMovieView(DemoMovie& movie) : movie_(movie) {}
    const graphics::Image* stageImage() override { return movie_.stage(); }
    std::vector<TraceSprite> drawList() override;

  private:
    DemoMovie& movie_;
};

PlayableMovie makeDemoMovie();

} // namespace kestrel::app
