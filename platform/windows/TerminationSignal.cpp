#include "platform/TerminationSignal.h"

#include <windows.h>

#include <atomic>
#include <cstring>

#include "platform/windows/WindowClass.h"

namespace kestrel::platform {

namespace {

// Set by the console's handler thread and by the window procedure, read by the loop.
std::atomic<bool> terminationRequested{false};
// Signalled when the TerminationSignal ends: the loop has answered the request then.
HANDLE answered = nullptr;
// How long a console close, log-off or shut-down waits for the loop to save;
// Windows ends the process itself after five seconds.
constexpr DWORD kLongestAnswerMs = 4500;

std::function<void()> urgentHandler;
WNDPROC oldProcedure = nullptr;

// On the console's own thread. For a close, log-off or shut-down, the process
// ends when this returns: it waits for the loop to have acted on the request.
BOOL WINAPI onConsoleEvent(DWORD event) {
    terminationRequested = true;
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        if (answered != nullptr) WaitForSingleObject(answered, kLongestAnswerMs);
    }
    return TRUE;
}

// WM_ENDSESSION with wParam TRUE: the session ends, and the process with it,
// once every program has returned from this message.
LRESULT CALLBACK sessionProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENDSESSION && wParam != FALSE) {
        terminationRequested = true;
        if (urgentHandler) urgentHandler();
    }
    return CallWindowProcW(oldProcedure, window, message, wParam, lParam);
}

// The program's window on this thread, when it has one.
HWND programWindow() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM into) -> BOOL {
            char name[64] = {};
            GetClassNameA(window, name, sizeof name);
            if (std::strcmp(name, windows::kWindowClass) != 0) return TRUE;
            *reinterpret_cast<HWND*>(into) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace

TerminationSignal::TerminationSignal() {
    terminationRequested = false;
    if (answered == nullptr) answered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(answered);
    SetConsoleCtrlHandler(&onConsoleEvent, TRUE);
    if (HWND window = programWindow()) {
        window_ = window;
        oldProcedure =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&sessionProcedure)));
        oldProcedure_ = reinterpret_cast<std::intptr_t>(oldProcedure);
    }
}

TerminationSignal::~TerminationSignal() {
    if (window_ != nullptr) {
        SetWindowLongPtrW(static_cast<HWND>(window_), GWLP_WNDPROC, static_cast<LONG_PTR>(oldProcedure_));
    }
    urgentHandler = nullptr;
    SetConsoleCtrlHandler(&onConsoleEvent, FALSE);
    // A console handler still waiting returns now.
    SetEvent(answered);
}

bool TerminationSignal::requested() const { return terminationRequested; }

void TerminationSignal::clear() { terminationRequested = false; }

void TerminationSignal::setUrgentHandler(std::function<void()> handler) { urgentHandler = std::move(handler); }

} // namespace kestrel::platform
