#include "system/FullPath.h"

#include <cerrno>
#include <vector>
#include <windows.h>

#include "system/ErrorText.h"
#include "system/Errors.h"
#include "system/LongPath_win.h"
#include "system/Utf16_win.h"
#include "system/WinError_win.h"

namespace ferrix {

namespace {

// A root keeps its backslash: "C:\" and the "\\server\share\" of a network path.
bool IsRoot(const std::wstring& path)
{
    if (path.size() == 3 && path[1] == L':')
        return true;
    if (path.size() < 3 || path.compare(0, 2, L"\\\\") != 0)
        return false;
    const std::size_t share = path.find(L'\\', 2);
    return share != std::wstring::npos && path.find(L'\\', share + 1) == path.size() - 1;
}

}  // namespace

// Reads no file: GetFullPathNameW works on the string and the current directory alone.
std::string FullDirectoryName(const std::string& path)
{
    const std::wstring wide = ToUtf16(path);
    DWORD needed = wide.empty() ? 0 : GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        const int error = wide.empty() ? ENOENT : LastErrno();
        throw Error("Cannot open directory \"" + path + "\": " + ErrorText(error));
    }
    std::vector<wchar_t> buffer(needed);
    needed = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    std::wstring full(buffer.data(), needed < buffer.size() ? needed : 0);
    while (full.size() > 1 && full.back() == L'\\' && !IsRoot(full))
        full.pop_back();
    return ToUtf8(full);
}

// Opens `path` for no access, to ask the system for the final path of what it leads to.
std::string ResolvedPath(const std::string& path)
{
    const HANDLE h = CreateFileW(ExtendedPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    std::wstring wide(32768, L'\0');
    const DWORD n = GetFinalPathNameByHandleW(h, wide.data(), static_cast<DWORD>(wide.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(h);
    if (n == 0 || n >= wide.size())
        return {};
    wide.resize(n);
    return PlainPath(wide);
}

}  // namespace ferrix
