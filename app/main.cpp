// kestrel: the player with its movie. Reads the command line, sets up what
// the whole process shares (the data folder, diagnostics, the embedded
// media), and runs the shell.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/MovieView.h"
#include "app/Options.h"
#include "app/Shell.h"
#include "media/EmbeddedMedia.h"
#include "platform/Alert.h"
#include "platform/EmbeddedMedia.h"
#include "platform/MediaOverride.h"
#include "platform/Paths.h"
#include "platform/TemporaryFolder.h"
#include "platform/ProcessStart.h"

#ifdef __EMSCRIPTEN__
#include "platform/web/WebPage.h"
#endif

int main(int argc, char** argv) {
    using namespace kestrel;
    const std::vector<std::string> arguments = platform::startProcess(argc, argv);
    const std::vector<std::string_view> args(arguments.begin(), arguments.end());
    std::string error;
    const auto options = app::parseOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "kestrel: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(app::helpText().c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::fputs(app::versionText().c_str(), stdout);
        return 0;
    }

    // A headless run (a demo, a test) keeps its data out of the player's.
    std::optional<platform::TemporaryFolder> runData;
    if (!options->dataDir.empty()) {
        platform::setDataFolder(options->dataDir);
    } else if (options->headless) {
        std::string why;
        runData.emplace(why);
        if (runData->path().empty()) {
            std::fprintf(stderr, "kestrel: no folder for the run's data (%s); give one with --data-dir\n", why.c_str());
            return 2;
        }
        platform::setDataFolder(runData->path());
    } else {
#ifdef __EMSCRIPTEN__
        platform::web::useSavedDataFolder();
#endif
    }
    platform::setAlertEcho(options->debug);
    if (options->media.empty()) {
        platform::setEmbeddedMedia(media::embeddedMedia());
    } else {
        // As if the program carried no container: the file is read instead.
        platform::setMediaFileOverride(options->media);
    }
#ifdef __EMSCRIPTEN__
    // In a page the browser runs the loop: main returns at once, and the page
    // hears of the run's end.
    if (!options->headless) {
        app::runShellInPage(*options, app::makeMovie, &platform::web::runEnded);
        return 0;
    }
#endif
    return app::runShell(*options, app::makeMovie);
}
