#include "system/DirectoryWatch.h"

#include "system/LongPath_win.h"
#include "system/WinError_win.h"

namespace ferrix {

struct DirectoryWatch::Impl {
    HANDLE change = INVALID_HANDLE_VALUE;

    ~Impl()
    {
        if (change != INVALID_HANDLE_VALUE)
            FindCloseChangeNotification(change);
    }
};

DirectoryWatch::DirectoryWatch() : impl_(std::make_unique<Impl>()) {}
DirectoryWatch::~DirectoryWatch() = default;
DirectoryWatch::DirectoryWatch(DirectoryWatch&&) noexcept = default;
DirectoryWatch& DirectoryWatch::operator=(DirectoryWatch&&) noexcept = default;

// Watches `dir` for subdirectories made, removed or renamed in it.
bool DirectoryWatch::Watch(const std::string& dir)
{
    Stop();
    impl_->change = FindFirstChangeNotificationW(ExtendedPath(dir).c_str(), FALSE, FILE_NOTIFY_CHANGE_DIR_NAME);
    if (impl_->change != INVALID_HANDLE_VALUE)
        return true;
    errno = LastErrno();
    return false;
}

void DirectoryWatch::Stop()
{
    if (impl_->change == INVALID_HANDLE_VALUE)
        return;
    FindCloseChangeNotification(impl_->change);
    impl_->change = INVALID_HANDLE_VALUE;
}

// Looks at the notification without waiting, and re-arms it once it has fired.
bool DirectoryWatch::Changed()
{
    if (impl_->change == INVALID_HANDLE_VALUE || WaitForSingleObject(impl_->change, 0) != WAIT_OBJECT_0)
        return false;
    FindNextChangeNotification(impl_->change);
    return true;
}

}  // namespace ferrix
