#pragma once
// The web page around the player (web/index.html with web/page.js): the player tells it what
// happens, and it keeps the data folder in the browser's storage. Outside a
// page (the same build under node) every call does nothing.
namespace kestrel::platform::web {

// Whether the player runs inside the page.
bool inPage();
// Makes /save the data folder: the page fills it from IndexedDB before the
// player starts, and it is copied back after each file written there.
void useSavedDataFolder();
// The first frame is on the screen.
void firstFrameShown();
// The run has ended (the quit button): the page offers to play again, since
// it cannot close itself.
void runEnded(int exitCode);

} // namespace kestrel::platform::web
