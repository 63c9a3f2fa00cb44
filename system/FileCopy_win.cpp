#include "system/FileCopy.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include <windows.h>
#include <aclapi.h>

#include "system/FileSystem.h"
#include "system/IdentitySet.h"
#include "system/LongPath_win.h"
#include "system/PathRules.h"
#include "system/Utf16_win.h"
#include "system/WinError_win.h"

namespace ferrix {

namespace {

// Whether each level of `dir` (levels joined by "\") is a name Windows lets a new
// folder have.
bool AreFolderNames(const std::string& dir)
{
    for (std::size_t start = 0; start < dir.size();) {
        const std::size_t end = std::min(dir.find('\\', start), dir.size());
        if (IsReservedName(std::string_view(dir).substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

// The volume serial number and file index of the file or folder at `path`; false
// when it cannot be opened.
bool FileIdentity(const std::string& path, DirIdentity& identity)
{
    const HANDLE h = CreateFileW(ExtendedPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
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
    const HANDLE h = CreateFileW(ExtendedPath(root).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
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
    return PlainPath(wide);
}

// Deletes the temporary `path`, read-only or not (a copy keeps the source's attributes).
void RemoveTemporary(const std::string& path)
{
    const std::wstring wide = ExtendedPath(path);
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(wide.c_str());
}

// Attributes a replaced file keeps, whatever the source's are.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// What a replaced file was, for its copy to keep: its attributes, and its access
// list when that lets no one read who could not read the source.
struct Replaced {
    DWORD attributes = 0;
    std::vector<BYTE> descriptor;  // self-relative, the access list only; empty: not kept
};

std::uint64_t Ticks(const FILETIME& time) { return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

// When the process `process` started, in 100 ns ticks; 0 when the system does not say.
std::uint64_t StartOf(HANDLE process)
{
    FILETIME created, exited, kernel, user;
    return GetProcessTimes(process, &created, &exited, &kernel, &user) ? Ticks(created) : 0;
}

// Whether the process that named a temporary (`id`, started at `start`) is gone: no
// process has that id, or it has ended, or one started at another time has it now.
bool ProcessGone(DWORD id, std::uint64_t start)
{
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process)
        return GetLastError() == ERROR_INVALID_PARAMETER;  // refused: it lives, as someone else's
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    const std::uint64_t started = StartOf(process);
    CloseHandle(process);
    return ended || (started != 0 && started != start);
}

// The process id and start time that a temporary's name ".ferrix-<id>-<start>-<n>.tmp"
// holds; false for any other name.
bool ParseTemporaryName(std::string_view name, DWORD& id, std::uint64_t& start)
{
    constexpr std::string_view kHead = ".ferrix-", kTail = ".tmp";
    if (!name.starts_with(kHead) || !name.ends_with(kTail))
        return false;
    const char* end = name.data() + name.size() - kTail.size();
    std::uint64_t counter = 0;
    auto r = std::from_chars(name.data() + kHead.size(), end, id);
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != '-')
        return false;
    r = std::from_chars(r.ptr + 1, end, start);
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != '-')
        return false;
    r = std::from_chars(r.ptr + 1, end, counter);
    return r.ec == std::errc() && r.ptr == end;
}

// Deletes the temporary `path` of a process that is gone: only a regular file with
// no other name, opened without following a link, read-only or not.
void RemoveStale(const std::wstring& path)
{
    const HANDLE h = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;  // gone meanwhile, or not ours to delete
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info) && info.nNumberOfLinks == 1 &&
        !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;  // a read-only file cannot be deleted
        FILE_DISPOSITION_INFO dispose{TRUE};
        if (SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic))
            SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose);
    }
    CloseHandle(h);
}

// The security descriptor of `path` holding its access list only; empty on failure.
std::vector<BYTE> AccessListOf(const std::wstring& path)
{
    DWORD needed = 0;
    GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<BYTE> descriptor(needed);
    if (needed == 0 || !GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed))
        descriptor.clear();
    return descriptor;
}

// The access list in `descriptor`; false when there is none to read. A null list
// (everyone may do everything) sets `acl` to nullptr.
bool AccessList(std::vector<BYTE>& descriptor, PACL& acl)
{
    BOOL present = FALSE, defaulted = FALSE;
    acl = nullptr;
    if (descriptor.empty() || !GetSecurityDescriptorDacl(descriptor.data(), &present, &acl, &defaulted))
        return false;
    if (!present)
        acl = nullptr;
    return true;
}

// Whether the allowing entry `ace` lets its trustee read the file or, with
// `orGrant`, give itself the right to (by changing the list or taking the file).
bool LetsRead(const ACCESS_ALLOWED_ACE& ace, bool orGrant)
{
    if (ace.Header.AceFlags & INHERIT_ONLY_ACE)
        return false;
    const ACCESS_MASK read = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL | MAXIMUM_ALLOWED;
    return (ace.Mask & (orGrant ? read | WRITE_DAC | WRITE_OWNER : read)) != 0;
}

// Whether the source's list `source` (without a deny entry) lets `sid` read, by
// name or as everyone.
bool SourceLetsRead(PACL source, PSID sid)
{
    BYTE everyone[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof everyone;
    const bool haveEveryone = CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size);
    for (DWORD i = 0; i < source->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(source, i, &entry) || static_cast<ACE_HEADER*>(entry)->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        auto& ace = *static_cast<ACCESS_ALLOWED_ACE*>(entry);
        const PSID trustee = &ace.SidStart;
        if (LetsRead(ace, false) && (EqualSid(trustee, sid) || (haveEveryone && EqualSid(trustee, everyone))))
            return true;
    }
    return false;
}

// The rule for keeping a replaced file's access list `kept`: it may let read only
// whom the source's list `source` lets read, trustee by trustee (a trustee the
// source lets read only as a member of a group does not count). A source list with
// a deny entry is matched only by an equal list. Anything not understood keeps
// nothing: the copy then takes the folder's inherited list, as a new file does.
bool ReadersWithin(PACL kept, PACL source)
{
    if (!source)
        return true;  // a null list: everyone reads the source
    if (!kept)
        return false;
    for (DWORD i = 0; i < source->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(source, i, &entry))
            return false;
        if (static_cast<ACE_HEADER*>(entry)->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            const auto* a = reinterpret_cast<const BYTE*>(kept);
            return kept->AclSize == source->AclSize && std::equal(a, a + kept->AclSize, reinterpret_cast<const BYTE*>(source));
        }
    }
    for (DWORD i = 0; i < kept->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(kept, i, &entry))
            return false;
        const BYTE type = static_cast<ACE_HEADER*>(entry)->AceType;
        if (type == ACCESS_DENIED_ACE_TYPE)
            continue;  // takes away only
        if (type != ACCESS_ALLOWED_ACE_TYPE)
            return false;
        auto& ace = *static_cast<ACCESS_ALLOWED_ACE*>(entry);
        if (LetsRead(ace, true) && !SourceLetsRead(source, &ace.SidStart))
            return false;
    }
    return true;
}

// What the file `target`, about to be replaced by a copy of `source`, keeps.
Replaced ReplacedFile(const std::wstring& source, const std::wstring& target, DWORD attributes)
{
    Replaced replaced{attributes & kKeptAttributes, AccessListOf(target)};
    std::vector<BYTE> sourceDescriptor = AccessListOf(source);
    PACL kept = nullptr, sourceList = nullptr;
    if (!AccessList(replaced.descriptor, kept) || !AccessList(sourceDescriptor, sourceList) ||
        !ReadersWithin(kept, sourceList))
        replaced.descriptor.clear();
    return replaced;
}

// Gives the open temporary `h` the access list kept in `replaced`, protected from
// inheritance as it was. Best effort: refused, the copy keeps the folder's
// inherited list, as a new file has.
void KeepAccessList(HANDLE h, Replaced& replaced)
{
    PACL acl = nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!AccessList(replaced.descriptor, acl) ||
        !GetSecurityDescriptorControl(replaced.descriptor.data(), &control, &revision))
        return;
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
    (void)SetSecurityInfo(h, SE_FILE_OBJECT, what, nullptr, nullptr, acl, nullptr);
}

}  // namespace

struct FileCopier::Impl {
    std::string root;                   // resolved once, at the start
    int rootError = 0;
    DirIdentity rootIdentity;
    std::vector<DirIdentity> forbidden; // sorted: folders no copy may enter
    std::string targetDir;              // the last target folder checked, below the root
    bool targetReady = false;
    std::set<std::string> swept;        // folders cleared of temporaries left by ended runs
    std::string tempPrefix = ".ferrix-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(StartOf(GetCurrentProcess())) + "-";
    unsigned long tempCounter = 0;
    IdentitySet written;                // files this run wrote: names differing in case are one file
    std::function<void()> pause;        // called as the system reports a copy's progress

    std::string Below(const std::string& relative) const;
    int CheckFolder(const std::string& path, bool create);
    int PrepareTargetDir(const std::string& relative, bool create);
    int CheckTarget(const std::string& source, const std::string& target, bool replace);
    int CopyToTemporary(const std::string& source, const std::string& dir, std::string& temp);
    void SweepTemporaries(const std::string& dir);
    static DWORD CALLBACK CopyProgress(LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD, HANDLE,
                                       HANDLE, LPVOID data);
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
    const std::wstring wide = ExtendedPath(path);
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
    return 0;
}

// Whether a copy of `source` may take the name `target`. Returns 0 or errno.
int FileCopier::Impl::CheckTarget(const std::string& source, const std::string& target, bool replace)
{
    const DWORD attributes = GetFileAttributesW(ExtendedPath(target).c_str());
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

// The system's report of a copy's progress: calls the copier's pause hook (`data`).
// Nothing thrown may unwind through the system's copy: it ends the copy instead.
DWORD CALLBACK FileCopier::Impl::CopyProgress(LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD,
                                              HANDLE, HANDLE, LPVOID data)
{
    try {
        (*static_cast<const std::function<void()>*>(data))();
    } catch (...) {
        return PROGRESS_CANCEL;
    }
    return PROGRESS_CONTINUE;
}

// Copies `source` to a new temporary in `dir`, keeping its attributes and times.
// Returns 0 (and the temporary's name) or errno; on failure no temporary remains.
int FileCopier::Impl::CopyToTemporary(const std::string& source, const std::string& dir, std::string& temp)
{
    const std::string prefix = IncludeTrailingSeparator(dir, WindowsPaths) + tempPrefix;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = prefix + std::to_string(++tempCounter) + ".tmp";
        // Fails rather than overwrite a stranger's file. The system copies as CopyFileW
        // does, reporting each piece of data it copied.
        if (CopyFileExW(ExtendedPath(source).c_str(), ExtendedPath(temp).c_str(), pause ? &CopyProgress : nullptr, &pause,
                        nullptr, COPY_FILE_FAIL_IF_EXISTS))
            return 0;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            RemoveTemporary(temp);  // a copy cut short may have left a part behind
            return ErrnoOfWin32(error);
        }
    }
    return EEXIST;
}

namespace {

// Makes the complete temporary `temp` durable before it takes a name: its data and
// attributes are flushed through its own handle, which needs no administrator rights
// (the whole volume would). With `replaced`, it first takes what the replaced file
// keeps. Returns 0 or errno.
int Seal(const std::string& temp, Replaced* replaced)
{
    const std::wstring wide = ExtendedPath(temp);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return LastErrno();
    // A read-only copy cannot be opened for writing, which the flush needs.
    if ((attributes & FILE_ATTRIBUTE_READONLY) && !SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY))
        return LastErrno();
    // Readers (a virus scanner) may look meanwhile; no one writes.
    const HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE | WRITE_DAC, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return LastErrno();
    if (replaced) {
        KeepAccessList(h, *replaced);
        if (replaced->attributes)  // "normal" stands only alone
            attributes = (attributes & ~FILE_ATTRIBUTE_NORMAL) | replaced->attributes;
    }
    FILE_BASIC_INFO basic{};  // times left as the copy made them
    basic.FileAttributes = attributes;
    int error = SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic) ? 0 : LastErrno();
    if (!error && !FlushFileBuffers(h))
        error = LastErrno();
    if (!CloseHandle(h) && !error)
        error = LastErrno();
    return error;
}

}  // namespace

// Deletes, once per folder `dir` of the run, the temporaries that runs since ended
// left there (cut short by a crash or a power cut): only names of ours, only
// regular files, never through a link.
void FileCopier::Impl::SweepTemporaries(const std::string& dir)
{
    if (!swept.insert(dir).second)
        return;
    std::wstring folder = ExtendedPath(Below(dir));
    if (!folder.ends_with(L'\\'))
        folder += L'\\';
    WIN32_FIND_DATAW found;
    const HANDLE h = FindFirstFileW((folder + L".ferrix-*.tmp").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return;  // none, or the folder cannot be searched: the copy will say
    do {
        DWORD id = 0;
        std::uint64_t start = 0;
        if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
            ParseTemporaryName(ToUtf8(found.cFileName), id, start) && ProcessGone(id, start))
            RemoveStale(folder + found.cFileName);
    } while (FindNextFileW(h, &found));
    FindClose(h);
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
    // A folder Windows reserves the name of is never made. A listed name holding a
    // separator (Special) joined `relative` as two levels: the first is no folder
    // of the source unless the source has it.
    if (!AreFolderNames(to.dir) ||
        (kind == EntryKind::Special && !DirectoryExists(ExtractFileDir(from, WindowsPaths))))
        return EINVAL;
    // The target's folder comes first, whatever becomes of the file: a folder whose
    // files cannot be copied is still recreated.
    if (const int e = impl_->PrepareTargetDir(to.dir, true))
        return e;
    if (kind == EntryKind::Special || IsReservedName(to.name))
        return EINVAL;
    if (kind == EntryKind::Dangling)
        return ENOENT;
    const DWORD attributes = GetFileAttributesW(ExtendedPath(from).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return LastErrno();
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return EISDIR;
    const std::string dir = impl_->Below(to.dir);
    const std::string target = IncludeTrailingSeparator(dir, WindowsPaths) + to.name;
    if (const int e = impl_->CheckTarget(from, target, replace))
        return e;
    impl_->SweepTemporaries(to.dir);

    const DWORD old = replace ? GetFileAttributesW(ExtendedPath(target).c_str()) : INVALID_FILE_ATTRIBUTES;
    Replaced replaced;
    if (old != INVALID_FILE_ATTRIBUTES)
        replaced = ReplacedFile(ExtendedPath(from), ExtendedPath(target), old);
    std::string temp;
    if (const int e = impl_->CopyToTemporary(from, dir, temp))
        return e;
    if (const int e = Seal(temp, old != INVALID_FILE_ATTRIBUTES ? &replaced : nullptr)) {
        RemoveTemporary(temp);
        return e;
    }
    // Without REPLACE_EXISTING the move fails on an existing name: an atomic no-replace.
    const DWORD how = (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH;
    if (!MoveFileExW(ExtendedPath(temp).c_str(), ExtendedPath(target).c_str(), how)) {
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

// Each copy was flushed through its own handle before it took its name, and named
// with a write-through move: nothing is left to flush.
int FileCopier::Flush() { return 0; }

void FileCopier::SetPauseHook(std::function<void()> hook) { impl_->pause = std::move(hook); }

std::vector<AttributeLoss> FileCopier::TakeAttributeLosses() { return {}; }  // CopyFileExW keeps them

// Windows has no way to hand many file copies to the system at once that would save
// what CopyFileW does per file.
void FileCopier::CopyBatch(std::span<CopyJob> jobs, bool replace) { CopyOneByOne(jobs, replace); }

std::size_t FileCopier::BatchedFiles() const { return 0; }

std::size_t FileCopier::BatchLimit() { return 1; }

}  // namespace ferrix
