#pragma once
// The movie script's handlers: the screens and saved settings, and the rally's
// drawing and opponent.
namespace kestrel::game::handlers {

// Screens, controls and saved settings.
void startMovie();
void stopMovie();
// The six numbers stopMovie writes, written to the settings file.
void saveSettings();
void prepareForPlay();
void showScore();
void changeOptionScreen();
void showTotalScore();

// The rally.
void moveStick();
void board();
void makeBall();
void makeShadow();
void moveBg();
void comMove();

} // namespace kestrel::game::handlers
