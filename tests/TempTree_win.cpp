/*
 * Holds the Windows side of the test trees, through the wide-character API: UTF-8 paths become
 * UTF-16, in the extended long-path form where trees may be deep. A mode maps only to the
 * read-only attribute, and a time maps to 100 ns ticks counted from 1970. Failures go through Fail
 * with LastErrno.
 */
#include <cerrno>
#include <cstdlib>
#include <random>
#include <windows.h>

#include "TempTree.h"
#include "TempTreeSystem.h"
#include "WindowsMessage_win.h"
#include "system/LongPath_win.h"
#include "system/Utf16_win.h"
#include "system/WinError_win.h"

namespace ferrix::test {

namespace {

constexpr std::int64_t kEpochTicks = 116444736000000000LL;  // 1970 in 100 ns ticks since 1601

}  // namespace

// A long path in the extended form, as the program itself uses: trees deeper than
// 260 characters are made, read and removed on Windows too. The library's path
// parts take a short one better in the plain form (a drive root's parent).
std::filesystem::path FsPath(const std::string& path)
{
    // Only paths shorter than MAX_PATH - 12 characters keep the plain form; longer ones take the
    // extended form.
    return std::filesystem::path(path.size() < MAX_PATH - 12 ? ToUtf16(path) : ExtendedPath(path));
}

std::string PathText(const std::filesystem::path& path) { return PlainPath(path.wstring()); }

std::string UnusualName() { return "\xce\xba\xce\xb1\xcf\x86\xce\xad-\xe7\x8c\xab"; }  // "καφέ-猫"

void SetEnvironment(const char* name, const char* value, bool overwrite)
{
    if (overwrite || !std::getenv(name))
        _putenv_s(name, value);
}

std::string SystemTempDirectory()
{
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    // A result above MAX_PATH means the buffer was too small, and 0 means the call failed.
    if (n == 0 || n > MAX_PATH)
        Fail("cannot find the temporary directory", "", LastErrno());
    std::string dir = ToUtf8(std::wstring_view(buffer, n));
    while (dir.size() > 3 && dir.back() == '\\')
        dir.pop_back();
    return dir;
}

std::string NewTempDirectory(const std::string& base)
{
    std::random_device seed;
    std::mt19937 random(seed() ^ GetCurrentProcessId());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = Join(base, "ferrix-test-" + std::to_string(random()));
        if (CreateDirectoryW(ToUtf16(path).c_str(), nullptr))
            return path;
        // Only a name clash is retried with the next random name; any other error ends at once,
        // and 100 clashes in a row are reported as EEXIST.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            Fail("cannot create a temporary directory", path, LastErrno());
    }
    Fail("cannot create a temporary directory below", base, EEXIST);
}

void SetMode(const std::string& path, mode_t mode)
{
    const std::wstring wide = ExtendedPath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        Fail("cannot read the attributes of", path, LastErrno());
    // Only the owner's write bit counts: 0644 clears the read-only attribute and 0444 sets it,
    // while the other attributes stay as they were.
    const DWORD wanted = (mode & 0200) ? attributes & ~FILE_ATTRIBUTE_READONLY : attributes | FILE_ATTRIBUTE_READONLY;
    if (!SetFileAttributesW(wide.c_str(), wanted))
        Fail("cannot change the attributes of", path, LastErrno());
}

void SetTimes(const std::string& path, long seconds, long nanoseconds)
{
    // For example, seconds 1 and nanoseconds 250 give kEpochTicks + 10000000 + 2; any part finer
    // than 100 ns is dropped.
    const std::int64_t ticks = kEpochTicks + seconds * 10000000LL + nanoseconds / 100;
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    // Backup semantics let CreateFileW open a directory as well as a file.
    const HANDLE h = CreateFileW(ExtendedPath(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        Fail("cannot open", path, LastErrno());
    const BOOL ok = SetFileTime(h, nullptr, &time, &time);
    // The error is read before CloseHandle can overwrite the last error.
    const int error = LastErrno();
    CloseHandle(h);
    if (!ok)
        Fail("cannot set the times of", path, error);
}

bool Exists(const std::string& path) { return GetFileAttributesW(ExtendedPath(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

FileStamp Stamp(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(ExtendedPath(path).c_str(), GetFileExInfoStandard, &data))
        Fail("cannot read the attributes of", path, LastErrno());
    const std::int64_t modified =
        (static_cast<std::int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    // The mode is 1 for read-only and 0 otherwise, and the time counts 100 ns ticks since 1970,
    // not nanoseconds as on POSIX.
    return {(data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 1u : 0u, modified - kEpochTicks};
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name)
{
    const char* old = std::getenv(name);
    hadOld_ = old != nullptr;
    old_ = old ? old : "";
    if (_putenv_s(name, value ? value : "") != 0)  // an empty value removes the variable
        Fail("cannot set the environment variable", name_, errno);
}

// Puts back the old value, or removes the variable with an empty value when it had none before.
ScopedEnv::~ScopedEnv() { (void)_putenv_s(name_.c_str(), hadOld_ ? old_.c_str() : ""); }

std::string InstalledProgramDir()
{
    const char* programFiles = std::getenv("ProgramFiles");
    return std::string(programFiles ? programFiles : "C:\\Program Files") + "\\Ferrix";
}

TwoDrives DrivesForChooser(const std::string& tmp)
{
    const char* drive = std::getenv("FERRIX_EMPTY_DRIVE");
    // The system volume is the first three characters of tmp, so D:\Temp gives D:\. A drive E:
    // from the environment becomes E:\, and an unset or empty variable gives no second volume.
    return {tmp.substr(0, 3), drive && *drive ? std::string(drive) + "\\" : std::string()};
}

std::string WindowsMessage(DWORD code)
{
    wchar_t text[512] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, 512, nullptr);
    std::wstring message(text, length);
    // Strips the line break that ends FormatMessageW's text; a failed call returns length 0 and so
    // gives an empty message.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
        message.pop_back();
    return ToUtf8(message);
}

}  // namespace ferrix::test
