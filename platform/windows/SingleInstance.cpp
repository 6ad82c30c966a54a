#include "platform/SingleInstance.h"

#include <windows.h>

#include "platform/windows/WideText.h"
#include "platform/windows/WindowClass.h"

namespace kestrel::platform {

using windows::narrow;
using windows::widen;

namespace {

// The window title is the last part of the claimed name.
std::wstring titleOf(const std::string& name) { return widen(name.substr(name.rfind('/') + 1)); }

} // namespace

// A mutex in the session's namespace, named per user and title: it goes with
// the process however that ends.
SingleInstance::SingleInstance(std::string_view name) : name_(name) {
    mutex_ = CreateMutexW(nullptr, FALSE, widen("Local\\" + name_).c_str());
    if (mutex_ != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        first_ = false;
        CloseHandle(mutex_);
        mutex_ = nullptr;
    }
}

SingleInstance::~SingleInstance() {
    if (mutex_ != nullptr) CloseHandle(mutex_);
}

bool SingleInstance::askFirstToRaise() {
    // The first copy may still be opening its window: it is given a moment.
    const std::wstring title = titleOf(name_);
    HWND window = nullptr;
    for (int attempt = 0; attempt < 50 && window == nullptr; ++attempt) {
        window = FindWindowW(windows::kWideWindowClass, title.c_str());
        if (window == nullptr) Sleep(100);
    }
    if (window == nullptr) return false;
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    return true;
}

// The later start brings this copy's window to the front itself.
bool SingleInstance::raiseRequested() { return false; }

std::string SingleInstance::nameFor(std::string_view title) {
    wchar_t user[256 + 1] = {};
    DWORD length = sizeof user / sizeof user[0];
    std::string name = "kestrel/";
    if (GetUserNameW(user, &length)) name += narrow(user);
    name += "/";
    name += title;
    return name;
}

} // namespace kestrel::platform
