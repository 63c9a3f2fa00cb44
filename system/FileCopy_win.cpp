#include "system/FileCopy.h"

#include <cerrno>
#include <set>
#include <string>
#include <windows.h>

#include "system/FileSystem.h"
#include "system/PathRules.h"
#include "system/Utf16_win.h"
#include "system/WinError_win.h"

namespace ferrix {

namespace {

// The directory part of `path` ("/" counts as "\"): a root keeps its separator.
std::string ParentOf(std::string_view path)
{
    std::string normal(path);
    for (char& c : normal)
        if (c == '/')
            c = '\\';
    return ExtractFileDir(normal, WindowsPaths);
}

// The volume serial number and file index of the file at `path`; false when it cannot be opened.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info)
{
    const HANDLE h = CreateFileW(ToUtf16(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const BOOL ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return ok;
}

// True if `a` and `b` name one file, by whatever drive, share or link each reaches it.
bool SameFile(const std::string& a, const std::string& b)
{
    BY_HANDLE_FILE_INFORMATION x, y;
    return FileIdentity(a, x) && FileIdentity(b, y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

// Deletes the temporary `path`, read-only or not (a copy keeps the source's attributes).
void RemoveTemporary(const std::string& path)
{
    const std::wstring wide = ToUtf16(path);
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(wide.c_str());
}

}  // namespace

struct FileCopier::Impl {
    std::string targetDir;           // the last target directory known to exist
    std::set<std::string> volumes;   // roots of the volumes that received a file, e.g. "C:\"
    unsigned long tempCounter = 0;

    int PrepareTargetDir(const std::string& dir);
    int CheckTarget(const std::string& source, const std::string& target, bool replace);
    int CopyToTemporary(const std::string& source, const std::string& dir, std::string& temp);
};

// Makes sure `dir` exists, creating it with its missing parents. Returns 0 or errno.
int FileCopier::Impl::PrepareTargetDir(const std::string& dir)
{
    if (dir.empty() || dir == targetDir)
        return 0;
    if (!ForceDirectories(dir)) {
        const int e = LastErrno();
        return e ? e : ENOENT;
    }
    targetDir = dir;
    wchar_t root[MAX_PATH];
    if (GetVolumePathNameW(ToUtf16(dir).c_str(), root, MAX_PATH))
        volumes.insert(ToUtf8(root));
    return 0;
}

// Whether a copy of `source` may take the name `target`. Returns 0 or errno.
int FileCopier::Impl::CheckTarget(const std::string& source, const std::string& target, bool replace)
{
    const DWORD attributes = GetFileAttributesW(ToUtf16(target).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : ErrnoOfWin32(error);
    }
    if (!replace)
        return EEXIST;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return EISDIR;
    if (SameFile(source, target))
        return EINVAL;  // replacing it would lose the source
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return EACCES;  // refused even where an administrator could replace it
    return 0;
}

// Copies `source` to a new temporary in `dir`, keeping its attributes and times.
// Returns 0 (and the temporary's name) or errno; on failure no temporary remains.
int FileCopier::Impl::CopyToTemporary(const std::string& source, const std::string& dir, std::string& temp)
{
    const std::string prefix = IncludeTrailingSeparator(dir, WindowsPaths) + ".ferrix-" +
                               std::to_string(GetCurrentProcessId()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = prefix + std::to_string(++tempCounter) + ".tmp";
        if (CopyFileW(ToUtf16(source).c_str(), ToUtf16(temp).c_str(), TRUE))  // fails rather than overwrite a stranger's file
            return 0;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            RemoveTemporary(temp);  // a copy cut short may have left a part behind
            return ErrnoOfWin32(error);
        }
    }
    return EEXIST;
}

FileCopier::FileCopier() : impl_(std::make_unique<Impl>()) {}
FileCopier::~FileCopier() = default;

int FileCopier::Copy(std::string_view source, std::string_view target, bool replace, EntryKind kind)
{
    if (kind == EntryKind::Special)
        return EINVAL;
    if (kind == EntryKind::Dangling)
        return ENOENT;
    const std::string from(source);
    const std::string to(target);
    const DWORD attributes = GetFileAttributesW(ToUtf16(from).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return LastErrno();
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return EISDIR;
    const std::string dir = ParentOf(to);
    if (const int e = impl_->PrepareTargetDir(dir))
        return e;
    if (const int e = impl_->CheckTarget(from, to, replace))
        return e;

    std::string temp;
    if (const int e = impl_->CopyToTemporary(from, dir, temp))
        return e;
    // Without REPLACE_EXISTING the move fails on an existing name: an atomic no-replace.
    if (!MoveFileExW(ToUtf16(temp).c_str(), ToUtf16(to).c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
        const int e = LastErrno();
        RemoveTemporary(temp);
        return e;
    }
    return 0;
}

int FileCopier::Flush()
{
    int failed = 0;
    bool refused = false;
    for (const std::string& root : impl_->volumes) {
        if (root.size() != 3 || root[1] != ':')
            continue;  // a network share: its server decides when data is stored
        const std::wstring device = L"\\\\.\\" + ToUtf16(root.substr(0, 2));
        const HANDLE h = CreateFileW(device.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            refused = true;  // only an administrator may open a whole volume
            continue;
        }
        if (!FlushFileBuffers(h)) {
            if (GetLastError() == ERROR_INVALID_FUNCTION)
                refused = true;
            else if (!failed)
                failed = LastErrno();
        }
        CloseHandle(h);
    }
    return failed ? failed : refused ? ENOTSUP : 0;
}

}  // namespace ferrix
