/*
 * Points the process-wide platform, media and data folder settings at one test's own objects,
 * builds the movie on top of them, and lets the test step it by hand.
 */
#include "tests/game/GameFixture.h"

#include "media/EmbeddedMedia.h"
#include "platform/EmbeddedMedia.h"
#include "platform/Paths.h"
#include "values/Datum.h"

namespace kestrel::gametest {

GameFixture::GameFixture() {
    values::setConstantValues();
    platform::thePlatform = &platformObject;
    platform::setEmbeddedMedia(media::embeddedMedia());
    platform::setDataFolder(folder.path());
    movie = std::make_unique<game::GameMovie>();
}

GameFixture::~GameFixture() {
    // The movie goes first, while the global platform pointer is still set for its destructor.
    movie.reset();
    platform::thePlatform = nullptr;
}

void GameFixture::openAt(int32_t frame) {
    movie->open();
    // The first frame entry starts the movie (the settings are read); then the jump.
    movie->goToFrame(1);
    // Frame 1 was entered just above; a second jump there would repeat the entry.
    if (frame != 1) movie->goToFrame(frame);
}

void GameFixture::tickAfter(int32_t ms) {
    clock.advanceMs(ms);
    // One tick however large `ms` is, so a long wait is not split into several.
    movie->tick();
}

void GameFixture::pen(int32_t h, int32_t v) {
    // Only the position changes; a press or release needs its own handleInput call.
    platformObject.penH = h;
    platformObject.penV = v;
}

} // namespace kestrel::gametest
