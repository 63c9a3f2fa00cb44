// Win32 error codes as errno values, so that the Windows sources report failures
// exactly as the POSIX ones do and callers stay the same on both systems.
// Included only by the *_win.cpp sources.
#pragma once

#include <cerrno>
#include <windows.h>

namespace ferrix {

namespace detail {

// The errno value for the Win32 error `error`, kept nowhere.
inline int ErrnoMatching(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NO_MORE_FILES: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CURRENT_DIRECTORY: return EACCES;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER: return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_INVALID_FUNCTION:  // a device that cannot do what was asked
    case ERROR_NOT_SUPPORTED: return ENOTSUP;
    default: return EIO;
    }
}

// The last Win32 error that ErrnoOfWin32 turned into an errno value on this thread.
struct MappedError {
    int errnoValue = 0;
    DWORD win32 = ERROR_SUCCESS;
};
inline thread_local MappedError lastMappedError;

}  // namespace detail

// The errno value that stands for the Win32 error `error`; EIO for one without a match.
// The error itself is kept, so that ErrorText can give the system's words for it
// (a sharing violation and an access denied are both EACCES).
inline int ErrnoOfWin32(DWORD error)
{
    const int value = detail::ErrnoMatching(error);
    if (value != 0)
        detail::lastMappedError = {value, error};
    return value;
}

// The errno value of the calling thread's last Win32 error.
inline int LastErrno() { return ErrnoOfWin32(GetLastError()); }

}  // namespace ferrix
