#include "system/LogLocation.h"

#include <windows.h>

#include "system/FileSystem.h"
#include "system/Utf16_win.h"

namespace ferrix {

namespace {

// The value of the environment variable `name`, empty when it is not set.
std::string EnvironmentValue(const wchar_t* name)
{
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(length < size ? length : 0);
    return ToUtf8(value);
}

// True for "C:\..." and "\\server\...".
bool IsAbsolute(const std::string& path)
{
    return (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
           (path.size() >= 2 && path[0] == '\\' && path[1] == '\\');
}

// True when `path` is `root` or lies below it, letter case aside (as Windows names files).
bool IsAtOrBelow(const std::string& path, std::string root)
{
    while (root.size() > 3 && (root.back() == '\\' || root.back() == '/'))
        root.pop_back();
    if (root.empty() || path.size() < root.size())
        return false;
    const std::wstring start = ToUtf16(std::string_view(path).substr(0, root.size()));
    const std::wstring wideRoot = ToUtf16(root);
    const bool same = CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, start.data(), static_cast<int>(start.size()),
                                     wideRoot.data(), static_cast<int>(wideRoot.size())) == CSTR_EQUAL;
    return same && (path.size() == root.size() || path[root.size()] == '\\' || root.back() == '\\');
}

}  // namespace

bool IsInstalledProgramDir(const std::string& programDir)
{
    // The environment names Program Files for each kind of program; a user who
    // changes it moves only their own log file.
    for (const wchar_t* name : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432"}) {
        const std::string root = EnvironmentValue(name);
        if (IsAbsolute(root) && IsAtOrBelow(programDir, root))
            return true;
    }
    // The per-user install's place: the user's own Programs folder.
    std::string local = EnvironmentValue(L"LOCALAPPDATA");
    while (!local.empty() && (local.back() == '\\' || local.back() == '/'))
        local.pop_back();
    return IsAbsolute(local + "\\") && IsAtOrBelow(programDir, local + "\\Programs");
}

std::string UserStateDir()
{
    std::string local = EnvironmentValue(L"LOCALAPPDATA");
    if (!IsAbsolute(local))
        return {};
    while (local.size() > 3 && (local.back() == '\\' || local.back() == '/'))
        local.pop_back();
    return local + (local.back() == '\\' ? "" : "\\") + "Ferrix";
}

std::string LogFileDirectory(const std::string& programDir)
{
    return IsInstalledProgramDir(programDir) ? UserStateDir() : programDir;
}

bool MakeUserStateDir(const std::string& dir)
{
    // A new folder takes the access rules of the user's own %LOCALAPPDATA%, which
    // other users cannot open; a link or junction is refused as on POSIX systems.
    if (!IsAbsolute(dir) || !ForceDirectories(dir))
        return false;
    const DWORD attributes = GetFileAttributesW(ToUtf16(dir).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace ferrix
