#pragma once
// The class of the program's window: a later start finds the running copy's
// window by it.
namespace kestrel::platform::windows {

inline constexpr char kWindowClass[] = "KestrelPlayerWinClass";
inline constexpr wchar_t kWideWindowClass[] = L"KestrelPlayerWinClass";

} // namespace kestrel::platform::windows
