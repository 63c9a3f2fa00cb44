#include "system/DirectoryWatch.h"

#include "system/LongPath_win.h"
#include "system/Utf16_win.h"
#include "system/WinError_win.h"

namespace ferrix {

struct DirectoryWatch::Impl {
    HANDLE dir = INVALID_HANDLE_VALUE;  // opened for overlapped reading of its changes
    OVERLAPPED overlapped{};            // its event is signalled when a read of changes completes
    alignas(DWORD) char buffer[32768];  // FILE_NOTIFY_INFORMATION records

    Impl() { overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~Impl()
    {
        Close();
        if (overlapped.hEvent)
            CloseHandle(overlapped.hEvent);
    }

    // Asks for the next subdirectory names made, removed or renamed; false when the
    // system refuses.
    bool Arm()
    {
        ResetEvent(overlapped.hEvent);
        return ReadDirectoryChangesW(dir, buffer, sizeof buffer, FALSE, FILE_NOTIFY_CHANGE_DIR_NAME, nullptr,
                                     &overlapped, nullptr);
    }

    // Cancels the pending read and waits for it, since it writes into `buffer`.
    void Close()
    {
        if (dir == INVALID_HANDLE_VALUE)
            return;
        DWORD bytes = 0;
        if (CancelIoEx(dir, &overlapped) || GetLastError() != ERROR_NOT_FOUND)
            GetOverlappedResult(dir, &overlapped, &bytes, TRUE);
        CloseHandle(dir);
        dir = INVALID_HANDLE_VALUE;
        ResetEvent(overlapped.hEvent);
    }

    // The names of the `bytes` of records in `buffer`; true when one of them was removed.
    bool Names(DWORD bytes, DirectoryNews& news) const
    {
        bool removed = false;
        for (DWORD at = 0; at < bytes;) {
            const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + at);
            news.names.push_back(ToUtf8(std::wstring_view(record->FileName, record->FileNameLength / sizeof(WCHAR))));
            removed = removed || record->Action == FILE_ACTION_REMOVED;
            if (record->NextEntryOffset == 0)
                break;
            at += record->NextEntryOffset;
        }
        return removed;
    }
};

DirectoryWatch::DirectoryWatch() : impl_(std::make_unique<Impl>()) {}
DirectoryWatch::~DirectoryWatch() = default;
DirectoryWatch::DirectoryWatch(DirectoryWatch&&) noexcept = default;
DirectoryWatch& DirectoryWatch::operator=(DirectoryWatch&&) noexcept = default;

// Watches `dir` for subdirectories made, removed or renamed in it; the directory is
// opened so that it can still be deleted or renamed by others meanwhile.
bool DirectoryWatch::Watch(const std::string& dir)
{
    Stop();
    impl_->dir = CreateFileW(ExtendedPath(dir).c_str(), FILE_LIST_DIRECTORY,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (impl_->dir != INVALID_HANDLE_VALUE && impl_->Arm())
        return true;
    const DWORD error = GetLastError();
    if (impl_->dir != INVALID_HANDLE_VALUE)
        CloseHandle(impl_->dir);
    impl_->dir = INVALID_HANDLE_VALUE;
    errno = ErrnoOfWin32(error);
    return false;
}

void DirectoryWatch::Stop() { impl_->Close(); }

// Takes the completed read's names, if one completed, and asks for the next ones. A
// read that fails (the directory went away) or overflowed its buffer leaves the names
// untold; a watch that cannot be asked again ends. An entry removed ends the watch
// too, told as lost: the directory may be being emptied to be removed itself, which
// the system does not tell, and while this handle is open a removed directory may
// still be there (it is pending deletion; some systems show it whole) until the
// handle closes. The caller's reading again then finds the truth.
DirectoryNews DirectoryWatch::Read()
{
    DirectoryNews news;
    DWORD bytes = 0;
    if (impl_->dir == INVALID_HANDLE_VALUE || !GetOverlappedResult(impl_->dir, &impl_->overlapped, &bytes, FALSE)) {
        if (impl_->dir != INVALID_HANDLE_VALUE && GetLastError() != ERROR_IO_INCOMPLETE) {
            news.lost = true;
            impl_->Close();
        }
        return news;
    }
    if (bytes == 0)
        news.lost = true;
    else if (impl_->Names(bytes, news)) {
        news.lost = true;
        impl_->Close();
        return news;
    }
    if (!impl_->Arm()) {
        news.lost = true;
        impl_->Close();
    }
    return news;
}

std::intptr_t DirectoryWatch::WaitHandle() const
{
    return impl_->dir != INVALID_HANDLE_VALUE ? reinterpret_cast<std::intptr_t>(impl_->overlapped.hEvent) : -1;
}

// Waits on the read's event.
bool DirectoryWatch::Wait(int timeoutMs) const
{
    return impl_->dir != INVALID_HANDLE_VALUE &&
           WaitForSingleObject(impl_->overlapped.hEvent, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
}

}  // namespace ferrix
