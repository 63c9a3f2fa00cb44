#include "system/Drives.h"

#include <cwctype>
#include <vector>
#include <windows.h>

#include "system/Utf16_win.h"

namespace ferrix {

namespace {

// Asking an empty card reader or floppy drive for its label must neither block nor
// open the system's "insert a disk" box: only fixed and RAM disks are asked, with
// critical-error boxes off for the calling thread meanwhile.
std::string LabelOf(const std::wstring& root)
{
    const UINT type = GetDriveTypeW(root.c_str());
    if (type != DRIVE_FIXED && type != DRIVE_RAMDISK)
        return {};
    DWORD previous = 0;
    const BOOL quiet = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous);
    wchar_t label[MAX_PATH + 1] = {};
    const BOOL ok = GetVolumeInformationW(root.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0);
    if (quiet)
        SetThreadErrorMode(previous, nullptr);
    return ok ? ToUtf8(label) : std::string();
}

bool IsNetworkPath(const std::string& path) { return path.size() > 2 && path[0] == '\\' && path[1] == '\\'; }

// "\\server\share\" of a network path: the root that its directories hang below.
std::string ShareRoot(const std::string& path)
{
    const std::size_t server = path.find('\\', 2);
    if (server == std::string::npos)
        return path + '\\';
    const std::size_t share = path.find('\\', server + 1);
    return share == std::string::npos ? path + '\\' : path.substr(0, share + 1);
}

}  // namespace

// Lists the drive letters; reads only the labels of fixed and RAM disks.
std::vector<Drive> MountedDrives()
{
    std::vector<wchar_t> buffer(512);
    DWORD length = GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length > buffer.size()) {
        buffer.resize(length + 1);
        length = GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
    }
    std::vector<Drive> drives;
    for (const wchar_t* root = buffer.data(); length > 0 && *root; root += wcslen(root) + 1) {
        const std::wstring wide(root);
        drives.push_back({ToUtf8(wide), LabelOf(wide)});
    }
    return drives;
}

std::string DriveRootOf(const std::vector<Drive>& drives, const std::string& path)
{
    if (IsNetworkPath(path))
        return ShareRoot(path);
    if (path.size() < 2 || path[1] != ':')
        return {};
    const char letter = static_cast<char>(std::towupper(static_cast<unsigned char>(path[0])));
    for (const Drive& drive : drives)
        if (drive.root.size() == 3 && static_cast<char>(std::towupper(static_cast<unsigned char>(drive.root[0]))) == letter)
            return drive.root;
    return std::string(1, letter) + ":\\";
}

std::string ProcessDirectory()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (n > 0 && n < buffer.size())
            return ToUtf8(std::wstring_view(buffer.data(), n));
        if (n == 0)
            break;
        buffer.resize(n + 1);
    }
    std::wstring windows(GetWindowsDirectoryW(nullptr, 0), L'\0');  // the size it needs, its end included
    const UINT n = windows.empty() ? 0 : GetWindowsDirectoryW(windows.data(), static_cast<UINT>(windows.size()));
    return n >= 3 && n < windows.size() ? ToUtf8(std::wstring_view(windows.data(), 3)) : std::string("C:\\");
}

}  // namespace ferrix
