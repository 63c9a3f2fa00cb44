#include "system/UserHome.h"

#include <windows.h>

#include "system/Utf16_win.h"

namespace ferrix {

std::string UserHomeDir()
{
    const DWORD size = GetEnvironmentVariableW(L"USERPROFILE", nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"USERPROFILE", value.data(), size);
    value.resize(length < size ? length : 0);
    std::string home = ToUtf8(value);
    // Only "C:\..." or "\\server\..." names a folder; a relative value would follow the current one.
    const bool absolute = (home.size() >= 3 && home[1] == ':' && (home[2] == '\\' || home[2] == '/')) ||
                          (home.size() >= 2 && home[0] == '\\' && home[1] == '\\');
    if (!absolute)
        return {};
    while (home.size() > 3 && (home.back() == '\\' || home.back() == '/'))
        home.pop_back();
    return home;
}

}  // namespace ferrix
