#include "system/FileCopy.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <windows.h>

#include "system/FileSystem.h"
#include "system/IdentitySet.h"
#include "system/PathRules.h"
#include "system/Utf16_win.h"
#include "system/WinError_win.h"

namespace ferrix {

namespace {

struct PathParts {
    std::string dir;
    std::string name;
};

// A path below the target root split into its folder and its name, the folder's
// levels joined by single "\" ("" for the root itself): "/" counts as "\", empty
// and "." levels are dropped.
PathParts SplitRelative(std::string_view relative)
{
    PathParts parts;
    while (!relative.empty()) {
        const std::size_t separator = relative.find_first_of("\\/");
        const std::string_view level = relative.substr(0, separator);
        relative = separator == std::string_view::npos ? std::string_view() : relative.substr(separator + 1);
        if (level.empty() || level == ".")
            continue;
        if (!parts.name.empty())
            parts.dir += (parts.dir.empty() ? "" : "\\") + parts.name;
        parts.name = level;
    }
    return parts;
}

// The volume serial number and file index of the file or folder at `path`; false
// when it cannot be opened.
bool FileIdentity(const std::string& path, DirIdentity& identity)
{
    const HANDLE h = CreateFileW(ToUtf16(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    identity = {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return ok;
}

// True if `a` and `b` name one file, by whatever drive, share or link each reaches it.
bool SameFile(const std::string& a, const std::string& b)
{
    DirIdentity x, y;
    return FileIdentity(a, x) && FileIdentity(b, y) && x == y;
}

// The folder `root` as the system resolves it now, a junction or link on its way
// followed once; `root` itself when the system cannot say. Sets `error` (an errno
// value) when it cannot be opened.
std::string ResolvedRoot(const std::string& root, int& error)
{
    const HANDLE h = CreateFileW(ToUtf16(root).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = LastErrno();
        return root;
    }
    std::wstring wide(32768, L'\0');
    const DWORD n = GetFinalPathNameByHandleW(h, wide.data(), static_cast<DWORD>(wide.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(h);
    if (n == 0 || n >= wide.size())
        return root;
    wide.resize(n);
    const std::string final = ToUtf8(wide);
    if (final.starts_with("\\\\?\\UNC\\"))
        return "\\\\" + final.substr(8);
    return final.starts_with("\\\\?\\") ? final.substr(4) : final;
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
    std::string root;                   // resolved once, at the start
    int rootError = 0;
    DirIdentity rootIdentity;
    std::vector<DirIdentity> forbidden; // sorted: folders no copy may enter
    std::string targetDir;              // the last target folder checked, below the root
    bool targetReady = false;
    std::set<std::string> volumes;      // roots of the volumes that received a file, e.g. "C:\"
    unsigned long tempCounter = 0;
    IdentitySet written;                // files this run wrote: names differing in case are one file

    std::string Below(const std::string& relative) const;
    int CheckFolder(const std::string& path, bool create);
    int PrepareTargetDir(const std::string& relative, bool create);
    int CheckTarget(const std::string& source, const std::string& target, bool replace);
    int CopyToTemporary(const std::string& source, const std::string& dir, std::string& temp);
};

// The full path of `relative` below the root.
std::string FileCopier::Impl::Below(const std::string& relative) const
{
    return relative.empty() ? root : IncludeTrailingSeparator(root, WindowsPaths) + relative;
}

// Makes sure a plain folder is at `path`, with `create` creating it when missing: a
// junction or a link to a folder is refused (ELOOP), and so is a folder of the
// source (EINVAL). Returns 0 or errno. The path is checked, not held: a junction
// planted between this check and the copy's own use of the path is not seen.
int FileCopier::Impl::CheckFolder(const std::string& path, bool create)
{
    const std::wstring wide = ToUtf16(path);
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(wide.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (!create || (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND))
            return ErrnoOfWin32(error);
        if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return LastErrno();
        h = FindFirstFileW(wide.c_str(), &found);
        if (h == INVALID_HANDLE_VALUE)
            return LastErrno();
    }
    FindClose(h);
    // A name surrogate stands for another folder (junction, link); other reparse
    // points (a cloud service's placeholders) are folders of their own. A point
    // without a tag (Wine's view of a Unix link) is taken for a link.
    const DWORD tag = found.dwReserved0;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && (tag == 0 || IsReparseTagNameSurrogate(tag)))
        return ELOOP;
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return ENOTDIR;
    DirIdentity identity;
    if (!forbidden.empty() && FileIdentity(path, identity) &&
        std::binary_search(forbidden.begin(), forbidden.end(), identity))
        return EINVAL;
    return 0;
}

// Makes sure the folder `relative` exists below the root, every level a plain folder;
// with `create`, missing ones are created. Returns 0 or errno.
int FileCopier::Impl::PrepareTargetDir(const std::string& relative, bool create)
{
    if (rootError)
        return rootError;
    if (targetReady && relative == targetDir)
        return 0;
    targetReady = false;
    if (("\\" + relative + "\\").find("\\..\\") != std::string::npos)
        return EXDEV;  // a way out of the root
    for (std::size_t end = relative.find('\\'); !relative.empty(); end = relative.find('\\', end + 1)) {
        if (const int e = CheckFolder(Below(relative.substr(0, end)), create))
            return e;
        if (end == std::string::npos)
            break;
    }
    targetDir = relative;
    targetReady = true;
    wchar_t volume[MAX_PATH];
    if (GetVolumePathNameW(ToUtf16(Below(relative)).c_str(), volume, MAX_PATH))
        volumes.insert(ToUtf8(volume));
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
    DirIdentity there;
    if (FileIdentity(target, there) && written.Contains(there))
        return EEXIST;  // another source file of this run took this name first: it stays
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

FileCopier::FileCopier(const std::string& targetRoot) : impl_(std::make_unique<Impl>())
{
    impl_->root = ResolvedRoot(targetRoot, impl_->rootError);
    if (impl_->rootError == 0 && !FileIdentity(impl_->root, impl_->rootIdentity))
        impl_->rootError = LastErrno();
}

FileCopier::~FileCopier() = default;

void FileCopier::ProtectSource(const std::string& sourceRoot, const std::vector<DirIdentity>& listed)
{
    Impl& impl = *impl_;
    impl.forbidden.clear();
    DirIdentity source;
    if (FileIdentity(sourceRoot, source))
        impl.forbidden.push_back(source);
    // A target inside the source lies among the listed folders, and so does all it
    // holds: there only the source directory itself is barred.
    if (std::find(listed.begin(), listed.end(), impl.rootIdentity) == listed.end())
        impl.forbidden.insert(impl.forbidden.end(), listed.begin(), listed.end());
    std::sort(impl.forbidden.begin(), impl.forbidden.end());
    impl.targetReady = false;
    if (impl.rootError == 0 && std::binary_search(impl.forbidden.begin(), impl.forbidden.end(), impl.rootIdentity))
        impl.rootError = EINVAL;  // the target is the source, reached another way
}

int FileCopier::Copy(std::string_view source, std::string_view relative, bool replace, EntryKind kind)
{
    const std::string from(source);
    const PathParts to = SplitRelative(relative);
    // The target's folder comes first, whatever becomes of the file: a folder whose
    // files cannot be copied is still recreated.
    if (const int e = impl_->PrepareTargetDir(to.dir, true))
        return e;
    if (kind == EntryKind::Special)
        return EINVAL;
    if (kind == EntryKind::Dangling)
        return ENOENT;
    const DWORD attributes = GetFileAttributesW(ToUtf16(from).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return LastErrno();
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return EISDIR;
    const std::string dir = impl_->Below(to.dir);
    const std::string target = IncludeTrailingSeparator(dir, WindowsPaths) + to.name;
    if (const int e = impl_->CheckTarget(from, target, replace))
        return e;

    std::string temp;
    if (const int e = impl_->CopyToTemporary(from, dir, temp))
        return e;
    // Without REPLACE_EXISTING the move fails on an existing name: an atomic no-replace.
    if (!MoveFileExW(ToUtf16(temp).c_str(), ToUtf16(target).c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
        const int e = LastErrno();
        RemoveTemporary(temp);
        return e;
    }
    DirIdentity made;
    if (FileIdentity(target, made))
        impl_->written.Insert(made);
    return 0;
}

bool FileCopier::TargetFileExists(std::string_view relative)
{
    const PathParts at = SplitRelative(relative);
    if (impl_->PrepareTargetDir(at.dir, false) != 0)
        return false;
    const std::string path = IncludeTrailingSeparator(impl_->Below(at.dir), WindowsPaths) + at.name;
    DirIdentity there;  // a file this run wrote is not one that existed
    return FileExists(path) && !(FileIdentity(path, there) && impl_->written.Contains(there));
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
