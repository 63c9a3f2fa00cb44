#include "system/DirSearch.h"

#include <cerrno>
#include <cwchar>
#include <functional>
#include <windows.h>

#include "system/LongPath_win.h"
#include "system/Utf16_win.h"
#include "system/WinError_win.h"

namespace ferrix {

struct DirSearch::Impl {
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data{};
    std::string name;      // the current entry's name in UTF-8
    bool pending = false;  // `data` holds the first entry, not yet handed out
    int error = 0;         // errno of a failed FindNextFileW; 0 at the end
    DirIdentity identity;

    void Close()
    {
        if (find != INVALID_HANDLE_VALUE)
            FindClose(find);
        find = INVALID_HANDLE_VALUE;
        pending = false;
    }
    ~Impl() { Close(); }
};

namespace {

// The extended path of the directory `dir`, "" standing for the current one.
std::wstring DirectoryPath(const std::string& dir) { return ExtendedPath(dir.empty() ? "." : dir); }

// The volume serial number and file index of the directory `dir`: they stay the
// same whichever drive letter, share or link reaches it. When the directory
// cannot be opened for its attributes, its full path stands in for the index.
DirIdentity IdentityOf(const std::wstring& dir)
{
    const HANDLE h = CreateFileW(dir.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info;
        const BOOL ok = GetFileInformationByHandle(h, &info);
        CloseHandle(h);
        if (ok)
            return {info.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    }
    return {~std::uint64_t{0}, std::hash<std::wstring>{}(dir)};
}

// Whether a search that found nothing (`error`) looked in an existing, empty
// directory: only a drive root can be one, as elsewhere "." and ".." match.
bool IsEmptyDirectory(DWORD error, const std::wstring& dir)
{
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES)
        return false;
    const DWORD attributes = GetFileAttributesW(dir.c_str());
    SetLastError(error);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether `name`, as listed, cannot be a name on Windows: a file made by another
// system (a Linux file back\slash.txt, which Wine lists as it is) whose separator
// would make a folder of its first part.
bool HoldsSeparator(const wchar_t* name) { return std::wcspbrk(name, L"\\/") != nullptr; }

}  // namespace

DirSearch::DirSearch() : impl_(std::make_unique<Impl>()) {}
DirSearch::~DirSearch() = default;

bool DirSearch::Open(const std::string& dir)
{
    const std::wstring path = DirectoryPath(dir);
    const std::wstring pattern = path + (path.ends_with(L'\\') ? L"*" : L"\\*");
    WIN32_FIND_DATAW first;
    const HANDLE h = FindFirstFileW(pattern.c_str(), &first);
    if (h == INVALID_HANDLE_VALUE && !IsEmptyDirectory(GetLastError(), path)) {
        errno = LastErrno();
        return false;
    }
    impl_->Close();
    impl_->find = h;
    impl_->data = first;
    impl_->pending = h != INVALID_HANDLE_VALUE;
    impl_->error = 0;
    impl_->identity = IdentityOf(path);
    return true;
}

bool DirSearch::Next(DirEntry& entry)
{
    if (impl_->find == INVALID_HANDLE_VALUE)
        return false;
    if (!impl_->pending && !FindNextFileW(impl_->find, &impl_->data)) {
        const DWORD error = GetLastError();
        impl_->error = error == ERROR_NO_MORE_FILES ? 0 : ErrnoOfWin32(error);
        return false;
    }
    impl_->pending = false;
    impl_->name = ToUtf8(impl_->data.cFileName);
    entry.name = impl_->name;
    // Only the directory bit counts: a link to a file reads as the file it leads to.
    // A name no Windows file can have is never opened, as a device would not be.
    entry.kind = HoldsSeparator(impl_->data.cFileName)                    ? EntryKind::Special
                 : (impl_->data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Directory
                                                                             : EntryKind::Regular;
    // A name surrogate stands for another folder or file (junction, link); a point
    // without a tag is Wine's view of a Unix link.
    const DWORD tag = impl_->data.dwReserved0;
    entry.link = (impl_->data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && (tag == 0 || IsReparseTagNameSurrogate(tag));
    return true;
}

DirIdentity DirSearch::Identity() const { return impl_->identity; }

int DirSearch::Error() const { return impl_->error; }

}  // namespace ferrix
