#pragma once
// A movie for shell tests: it records what the shell does to it, fills its
// stage with one colour and draws a marker whose place moves with the frame,
// and presents the whole screen at every frame entry as the engine does.
#include <memory>
#include <string>
#include <vector>

#include "app/MovieView.h"
#include "graphics/Image.h"
#include "graphics/PixelFormat.h"
#include "platform/PlatformObject.h"
#include "values/SymbolIds.h"
#include "values/SymbolTable.h"

namespace kestrel::apptest {

class TestMovie : public engine::Movie {
  public:
    static constexpr uint32_t kBackground = 0x2040C0;
    static constexpr uint32_t kMarker = 0xF0F000;
    static constexpr int32_t kMarkerSize = 10;

    // Shared with the test, which may outlive the movie.
    struct Record {
        std::vector<std::string> log;
        int64_t framesEntered = 0;
    };

    TestMovie(std::shared_ptr<Record> record, int32_t movieTempo, int32_t movieOrientation)
        : record_(std::move(record)) {
        tempo = movieTempo;
        orientation = movieOrientation;
        lastFrame = 1000;
        channelCount = 1;
        colorDepth = 0;
    }

    const graphics::Image* stage() const { return stage_.get(); }

    // The marker's place on the stage at `frame`.
    static values::IntRect markerAt(int32_t frame) {
        const int32_t left = 10 + (frame * 3) % 200;
        return {left, 30, left + kMarkerSize, 30 + kMarkerSize};
    }

    int32_t handleInput(int32_t code) override {
        const platform::PlatformObject* p = platform::thePlatform;
        record_->log.push_back("input " + std::to_string(code) + " " + std::to_string(p->penH) + "," +
                               std::to_string(p->penV) + " key " + std::to_string(p->keyCode));
        return 0;
    }
    bool call(int32_t methodId, int argc, values::Datum&, values::Datum* const* args, bool) override {
        std::string entry(values::symbolTable().nameOfId(methodId).view());
        for (int i = 0; i < argc; ++i)
            entry += " " + std::string(args[i]->toString().view());
        record_->log.push_back(entry);
        return true;
    }

  protected:
    bool sendMovieEvent(int32_t eventId, int, values::Datum*, values::Datum* const*) override {
        if (eventId != values::sym::kIdle)
            record_->log.push_back(std::string(values::symbolTable().nameOfId(eventId).view()));
        return false;
    }
    void makeStageImage() override { stage_ = graphics::createImage(stageWidth, stageHeight, colorDepth, 0, 0); }
    void enterFrame(int32_t frame) override {
        // The whole frame entry is this movie's own: the engine's would present a
        // second time.
        currentFrame = frame;
        ++record_->framesEntered;
        fill(stage_->bounds(), kBackground);
        fill(markerAt(frame), kMarker);
        platform::thePlatform->present({0, 0, platform::kScreenWidth, platform::kScreenHeight});
    }

  private:
    void fill(const values::IntRect& r, uint32_t rgb) {
        const uint32_t raw = stage_->format() == graphics::kFormat565   ? graphics::reduce565(rgb)
                             : stage_->format() == graphics::kFormat555 ? graphics::reduce555(rgb)
                                                                        : graphics::kOpaque | rgb;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                graphics::setPixelRaw(*stage_, x, y, raw);
    }

    std::shared_ptr<Record> record_;
    std::unique_ptr<graphics::Image> stage_;
};

class TestMovieView final : public app::MovieView {
  public:
    explicit TestMovieView(TestMovie& movie) : movie_(movie) {}
    const graphics::Image* stageImage() override { return movie_.stage(); }
    std::vector<app::TraceSprite> drawList() override {
        const values::IntRect m = TestMovie::markerAt(movie_.currentFrame);
        return {app::TraceSprite{2, 7, m.left, m.top, m.right, m.bottom, 36, 128, true}};
    }
    std::string traceVariables() override { return "\"frameSeen\":" + std::to_string(movie_.currentFrame); }

  private:
    TestMovie& movie_;
};

// A factory for the shell that makes a TestMovie sharing `record`.
inline app::MovieFactory testMovieFactory(std::shared_ptr<TestMovie::Record> record, int32_t tempo,
                                          int32_t orientation = 0) {
    return [record, tempo, orientation] {
        app::PlayableMovie playable;
        auto movie = std::make_unique<TestMovie>(record, tempo, orientation);
        playable.view = std::make_unique<TestMovieView>(*movie);
        playable.movie = std::move(movie);
        return playable;
    };
}

} // namespace kestrel::apptest
