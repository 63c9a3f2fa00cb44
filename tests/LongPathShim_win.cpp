// Windows as it is without the long-path policy (off by default), for the tests:
// Wine reaches paths of any length, Windows reaches a plain path only below 260
// characters (248 for a new folder). The test programs are linked with
// -Wl,--wrap=__imp_<call> for each call below, so that every call of the system
// layer, made through the import table, goes through the check first.
#include <cwchar>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// Whether Windows would refuse `path` for its length: a plain path (not "\\?\" or
// "\\.\") of `limit` characters or more.
bool TooLong(LPCWSTR path, std::size_t limit = MAX_PATH)
{
    if (!path || std::wcsncmp(path, L"\\\\?\\", 4) == 0 || std::wcsncmp(path, L"\\\\.\\", 4) == 0)
        return false;
    if (std::wcslen(path) < limit)
        return false;
    SetLastError(ERROR_PATH_NOT_FOUND);  // what Windows answers for a plain path too long
    return true;
}

std::vector<std::wstring> flushed;

}  // namespace

namespace ferrix::test {

// The final names of the files flushed through their own handles, in order.
std::vector<std::wstring> FlushedFiles() { return flushed; }

}  // namespace ferrix::test

// For each call: the real entry (filled by the linker) and the checking one that
// the program's import slot now holds.
#define FERRIX_SHIM(name, result, failed, check, params, args)                                    \
    extern "C" decltype(&name) __real___imp_##name;                                               \
    static result WINAPI Shim##name params { return check ? failed : __real___imp_##name args; }  \
    extern "C" {                                                                                  \
    decltype(&name) __wrap___imp_##name = Shim##name;                                             \
    }

FERRIX_SHIM(CreateFileW, HANDLE, INVALID_HANDLE_VALUE, TooLong(a),
            (LPCWSTR a, DWORD b, DWORD c, LPSECURITY_ATTRIBUTES d, DWORD e, DWORD f, HANDLE g), (a, b, c, d, e, f, g))
FERRIX_SHIM(FindFirstFileW, HANDLE, INVALID_HANDLE_VALUE, TooLong(a), (LPCWSTR a, LPWIN32_FIND_DATAW b), (a, b))
FERRIX_SHIM(FindFirstFileExW, HANDLE, INVALID_HANDLE_VALUE, TooLong(a),
            (LPCWSTR a, FINDEX_INFO_LEVELS b, LPVOID c, FINDEX_SEARCH_OPS d, LPVOID e, DWORD f), (a, b, c, d, e, f))
FERRIX_SHIM(CreateDirectoryW, BOOL, FALSE, TooLong(a, MAX_PATH - 12), (LPCWSTR a, LPSECURITY_ATTRIBUTES b), (a, b))
FERRIX_SHIM(RemoveDirectoryW, BOOL, FALSE, TooLong(a), (LPCWSTR a), (a))
FERRIX_SHIM(GetFileAttributesW, DWORD, INVALID_FILE_ATTRIBUTES, TooLong(a), (LPCWSTR a), (a))
FERRIX_SHIM(GetFileAttributesExW, BOOL, FALSE, TooLong(a), (LPCWSTR a, GET_FILEEX_INFO_LEVELS b, LPVOID c), (a, b, c))
FERRIX_SHIM(SetFileAttributesW, BOOL, FALSE, TooLong(a), (LPCWSTR a, DWORD b), (a, b))
FERRIX_SHIM(DeleteFileW, BOOL, FALSE, TooLong(a), (LPCWSTR a), (a))
FERRIX_SHIM(CopyFileExW, BOOL, FALSE, TooLong(a) || TooLong(b),
            (LPCWSTR a, LPCWSTR b, LPPROGRESS_ROUTINE c, LPVOID d, LPBOOL e, DWORD f), (a, b, c, d, e, f))
FERRIX_SHIM(MoveFileExW, BOOL, FALSE, TooLong(a) || TooLong(b), (LPCWSTR a, LPCWSTR b, DWORD c), (a, b, c))
FERRIX_SHIM(ReplaceFileW, BOOL, FALSE, TooLong(a) || TooLong(b),
            (LPCWSTR a, LPCWSTR b, LPCWSTR c, DWORD d, LPVOID e, LPVOID f), (a, b, c, d, e, f))
FERRIX_SHIM(GetFileSecurityW, BOOL, FALSE, TooLong(a),
            (LPCWSTR a, SECURITY_INFORMATION b, PSECURITY_DESCRIPTOR c, DWORD d, LPDWORD e), (a, b, c, d, e))
FERRIX_SHIM(GetVolumePathNameW, BOOL, FALSE, TooLong(a), (LPCWSTR a, LPWSTR b, DWORD c), (a, b, c))
FERRIX_SHIM(FindFirstChangeNotificationW, HANDLE, INVALID_HANDLE_VALUE, TooLong(a), (LPCWSTR a, BOOL b, DWORD c),
            (a, b, c))

// FlushFileBuffers, watched: the name of each file flushed.
extern "C" decltype(&FlushFileBuffers) __real___imp_FlushFileBuffers;
static BOOL WINAPI ShimFlushFileBuffers(HANDLE h)
{
    std::wstring name(32768, L'\0');
    name.resize(GetFinalPathNameByHandleW(h, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED));
    const BOOL ok = __real___imp_FlushFileBuffers(h);
    if (ok)
        flushed.push_back(name);
    return ok;
}
extern "C" {
decltype(&FlushFileBuffers) __wrap___imp_FlushFileBuffers = ShimFlushFileBuffers;
}
