#include "system/ErrorText.h"

#include <cerrno>
#include <windows.h>

#include "system/Utf16_win.h"
#include "system/WinError_win.h"

namespace ferrix {

namespace {

// The Win32 error that stands for `error` when no Win32 error was mapped to it on this
// thread (an errno value the layer set itself, such as ENOENT for an empty path).
DWORD Win32OfErrno(int error)
{
    switch (error) {
    case ENOENT: return ERROR_PATH_NOT_FOUND;
    case EACCES: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTDIR: return ERROR_DIRECTORY;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EMFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    default: return ERROR_GEN_FAILURE;
    }
}

// The system's message for the Win32 error `code` in the user's language, without
// the line break that ends it; the number itself for an error the system has no text for.
std::string SystemMessage(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text ? text : L"", length);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
        message.pop_back();
    if (message.empty())
        return "Error " + std::to_string(code);
    return ToUtf8(message);
}

}  // namespace

std::string ErrorText(int error)
{
    const detail::MappedError last = detail::lastMappedError;
    return SystemMessage(last.errnoValue == error ? last.win32 : Win32OfErrno(error));
}

}  // namespace ferrix
