// window-probe: looks at and acts on the player's window from another
// program, as Windows itself and its user would, for the window tests.
//   window-probe where TITLE        the client area's place and size on the screen: "X Y WIDTH HEIGHT"
//   window-probe close TITLE        the close button (WM_SYSCOMMAND SC_CLOSE)
//   window-probe end-session TITLE  a log-off: WM_QUERYENDSESSION, WM_ENDSESSION, then the
//                                   process is ended as Windows would end it
//   window-probe minimize TITLE
//   window-probe state TITLE        "minimized" or "normal", then "front" or "behind"
// Waits up to 20 s for the window; exit status 1 when there is none.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr wchar_t kWindowClass[] = L"KestrelPlayerWinClass";

HWND findWindow(const char* title) {
    wchar_t wide[260] = {};
    MultiByteToWideChar(CP_UTF8, 0, title, -1, wide, 259);
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (HWND window = FindWindowW(kWindowClass, wide); window != nullptr && IsWindowVisible(window)) return window;
        Sleep(100);
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: window-probe where|close|end-session|minimize|state TITLE\n");
        return 2;
    }
    const std::string command = argv[1];
    HWND window = findWindow(argv[2]);
    if (window == nullptr) {
        std::fprintf(stderr, "window-probe: no window \"%s\"\n", argv[2]);
        return 1;
    }
    if (command == "where") {
        RECT client{};
        GetClientRect(window, &client);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        std::printf("%ld %ld %ld %ld\n", origin.x, origin.y, client.right - client.left, client.bottom - client.top);
    } else if (command == "close") {
        PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (command == "end-session") {
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer);
        SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer);
        // The session is over: the process ends without another message.
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id)) {
            TerminateProcess(process, 0);
            CloseHandle(process);
        }
    } else if (command == "minimize") {
        ShowWindow(window, SW_MINIMIZE);
    } else if (command == "state") {
        std::printf("%s %s\n", IsIconic(window) ? "minimized" : "normal",
                    GetForegroundWindow() == window ? "front" : "behind");
    } else {
        std::fprintf(stderr, "window-probe: unknown command %s\n", command.c_str());
        return 2;
    }
    std::fflush(stdout);
    return 0;
}
