#include "system/FileSystem.h"

#include <algorithm>
#include <vector>
#include <windows.h>

#include "system/LongPath_win.h"
#include "system/PathRules.h"
#include "system/Utf16_win.h"

namespace ferrix {

namespace {

constexpr DWORD kNoAttributes = INVALID_FILE_ATTRIBUTES;

DWORD Attributes(const std::string& path)
{
    return path.empty() ? kNoAttributes : GetFileAttributesW(ExtendedPath(path).c_str());
}

// `dir` with "/" written as "\" and trailing separators dropped, except the one
// of a root such as "C:\" or "\" (dropping it would name another directory).
std::string NormalDirectory(std::string dir)
{
    std::replace(dir.begin(), dir.end(), '/', '\\');
    while (dir.size() > 1 && dir.back() == '\\' && !(dir.size() == 3 && dir[1] == ':'))
        dir.pop_back();
    return dir;
}

}  // namespace

bool DirectoryExists(const std::string& path)
{
    const DWORD attributes = Attributes(path);
    return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::string& path)
{
    const DWORD attributes = Attributes(path);
    return attributes != kNoAttributes && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ForceDirectories(const std::string& dir)
{
    if (dir.empty())
        return false;
    const std::string path = NormalDirectory(dir);
    if (DirectoryExists(path))
        return true;
    const std::string parent = ExtractFileDir(path, WindowsPaths);
    if (!parent.empty() && parent != path && !ForceDirectories(parent))
        return false;
    return CreateDirectoryW(ExtendedPath(path).c_str(), nullptr) ||
           (GetLastError() == ERROR_ALREADY_EXISTS && DirectoryExists(path));
}

AppendOnlyFile::~AppendOnlyFile() { (void)Close(); }  // a destructor has no one to tell

bool AppendOnlyFile::Open(const std::string& path)
{
    (void)Close();  // a failed close of the old file says nothing about the new one
    // A read-only file is refused as Windows refuses it, also where an administrator
    // (or root under Wine) could write it anyway; a link is never written through.
    const DWORD attributes = Attributes(path);
    if (attributes != kNoAttributes &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    // No delete sharing: the file cannot be removed or renamed while it is held.
    const HANDLE h = CreateFileW(ExtendedPath(path).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    path_ = path;
    fresh_ = true;
    return true;
}

// Held without delete sharing, the file is always the one at its path.
bool AppendOnlyFile::StillAtPath() { return IsOpen(); }

bool AppendOnlyFile::Append(std::string_view bytes)
{
    if (!IsOpen())
        return false;
    fresh_ = false;
    const HANDLE h = reinterpret_cast<HANDLE>(handle_);
    DWORD written = 0;
    const bool ok =
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    LARGE_INTEGER size{};
    if (!ok && written > 0 && GetFileSizeEx(h, &size)) {
        // Best effort: drop the torn record through a handle that may set the end (an
        // append-only one may not); the held one's sharing lets it open.
        const HANDLE w = CreateFileW(ExtendedPath(path_).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr);
        if (w != INVALID_HANDLE_VALUE) {
            size.QuadPart -= written;
            if (SetFilePointerEx(w, size, nullptr, FILE_BEGIN))
                SetEndOfFile(w);
            CloseHandle(w);
        }
    }
    return ok;
}

bool AppendOnlyFile::Close()
{
    if (!IsOpen())
        return true;
    const HANDLE h = reinterpret_cast<HANDLE>(handle_);
    handle_ = kNoHandle;
    return CloseHandle(h) != 0;
}

bool AppendToFile(const std::string& path, std::string_view bytes)
{
    AppendOnlyFile file;
    const bool ok = file.Open(path) && file.Append(bytes);
    return file.Close() && ok;
}

std::string ProgramFileName()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size())
            return ToUtf8(std::wstring_view(buffer.data(), n));
        if (buffer.size() >= 32768)  // the longest path Windows knows: something is wrong
            return {};
        buffer.resize(buffer.size() * 2);  // cut short: ask again with more room
    }
}

}  // namespace ferrix
