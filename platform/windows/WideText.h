#pragma once
// UTF-8 to and from the UTF-16 of Windows' wide-character functions.
#include <string>
#include <string_view>

namespace kestrel::platform::windows {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

} // namespace kestrel::platform::windows
