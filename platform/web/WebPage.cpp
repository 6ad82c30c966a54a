/*
 * Connects the player to the page's JavaScript object, Module.kestrelPage. Each exported call asks
 * inPage first and does nothing where that object does not exist.
 */
#include "platform/web/WebPage.h"

#include <emscripten.h>

#include "platform/Paths.h"

// clang-format off
EM_JS(int, kestrelPageThere, (), { return Module.kestrelPage ? 1 : 0; });
// These three use Module.kestrelPage without a test of their own, so their callers must ask inPage
// before.
EM_JS(void, kestrelPageSaveData, (), { Module.kestrelPage.saveData(); });
EM_JS(void, kestrelPageFirstFrame, (), { Module.kestrelPage.firstFrame(); });
EM_JS(void, kestrelPageEnded, (int code), { Module.kestrelPage.ended(code); });
// clang-format on

namespace kestrel::platform::web {

namespace {
constexpr char kSavedFolder[] = "/save";
}

bool inPage() { return kestrelPageThere() != 0; }

void useSavedDataFolder() {
    if (!inPage()) return;
    setDataFolder(kSavedFolder);
    setDataFolderWrittenHandler([] { kestrelPageSaveData(); });
}

void firstFrameShown() {
    if (inPage()) kestrelPageFirstFrame();
}

void runEnded(int exitCode) {
    if (inPage()) kestrelPageEnded(exitCode);
}

} // namespace kestrel::platform::web
