// window-probe: looks at and acts on the player's window from another
// program, as Windows itself and its user would, for the window tests.
//   window-probe where TITLE        the client area's place and size on the screen: "X Y WIDTH HEIGHT"
//   window-probe close TITLE        the close button (WM_SYSCOMMAND SC_CLOSE)
//   window-probe end-session TITLE  a log-off: WM_QUERYENDSESSION, WM_ENDSESSION, then the
//                                   process is ended as Windows would end it
//   window-probe minimize TITLE
//   window-probe state TITLE        "minimized" or "normal", then "front" or "behind"
//   window-probe resources PROGRAM  the program's media resource, icon and version information
// Waits up to 20 s for the window; exit status 1 when there is none.
#include <fcntl.h>
#include <io.h>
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

// One line on the program's resources: the media container (RCDATA 999), the
// icon 104 and the product name of its version information; 1 when one is missing.
int resources(const char* program) {
    wchar_t wide[MAX_PATH] = {};
    MultiByteToWideChar(CP_UTF8, 0, program, -1, wide, MAX_PATH - 1);
    // Windows' loader wants backslashes.
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    HMODULE module = LoadLibraryExW(wide, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) return std::fprintf(stderr, "window-probe: cannot load %s\n", program), 1;
    HRSRC media = FindResourceW(module, MAKEINTRESOURCEW(999), MAKEINTRESOURCEW(10));
    const DWORD mediaBytes = media != nullptr ? SizeofResource(module, media) : 0;
    const auto* bytes = media != nullptr ? static_cast<const char*>(LockResource(LoadResource(module, media))) : nullptr;
    const bool container = bytes != nullptr && mediaBytes > 8 && std::memcmp(bytes, "KMV!", 4) == 0;
    const bool icon = FindResourceW(module, MAKEINTRESOURCEW(104), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */) != nullptr;
    FreeLibrary(module);

    std::string product = "-";
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(wide, &ignored);
    std::string block(size, '\0');
    wchar_t* value = nullptr;
    UINT length = 0;
    if (size > 0 && GetFileVersionInfoW(wide, 0, size, block.data()) &&
        VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\ProductName", reinterpret_cast<void**>(&value),
                       &length) &&
        length > 0) {
        char text[256] = {};
        WideCharToMultiByte(CP_UTF8, 0, value, -1, text, sizeof text - 1, nullptr, nullptr);
        product = text;
    }
    std::printf("media %s %lu bytes, icon %s, product \"%s\"\n", container ? "KMV!" : "missing",
                static_cast<unsigned long>(mediaBytes), icon ? "104" : "missing", product.c_str());
    return container && icon && product != "-" ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY); // lines end in LF alone, as the scripts read them
    if (argc != 3) {
        std::fprintf(stderr, "usage: window-probe where|close|end-session|minimize|state TITLE\n");
        return 2;
    }
    const std::string command = argv[1];
    if (command == "resources") return resources(argv[2]);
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
