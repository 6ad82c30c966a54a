#include "platform/ProcessStart.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <cstdio>

#include "platform/windows/WideText.h"

namespace kestrel::platform {

std::vector<std::string> startProcess(int, char**) {
    // A program without a console of its own writes to the console it was
    // started from, if any; redirected streams are left as they are.
    if (GetStdHandle(STD_ERROR_HANDLE) == nullptr && AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
    // Output is written byte for byte: no CR is put before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // main's argv holds the arguments in the system's code page, which cannot
    // hold every name; the wide command line can.
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> utf8;
    for (int i = 1; i < count; ++i)
        utf8.push_back(windows::narrow(arguments[i]));
    LocalFree(arguments);
    return utf8;
}

} // namespace kestrel::platform
