#include "system/LongPath_win.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <vector>
#include <windows.h>

#include "system/Utf16_win.h"

namespace ferrix {

namespace {

constexpr std::wstring_view kExtended = L"\\\\?\\";
constexpr std::wstring_view kDevice = L"\\\\.\\";
constexpr std::wstring_view kExtendedUnc = L"\\\\?\\UNC\\";

bool IsDriveRooted(std::wstring_view path)
{
    return path.size() >= 3 && path[1] == L':' && path[2] == L'\\' && std::iswalpha(path[0]);
}

// The length of the "\\server\share\" that a network path begins with; 0 if none.
std::size_t ShareLength(std::wstring_view path)
{
    if (path.size() < 5 || path[0] != L'\\' || path[1] != L'\\' || path[2] == L'\\')
        return 0;
    const std::size_t server = path.find(L'\\', 2);
    if (server == std::wstring_view::npos || server + 1 >= path.size() || path[server + 1] == L'\\')
        return 0;
    const std::size_t share = path.find(L'\\', server + 1);
    return share == std::wstring_view::npos ? path.size() : share + 1;
}

// `path` made full by the system (for a relative or drive-relative path, which the
// program itself never passes); "" when the system cannot.
std::wstring SystemFullPath(const std::wstring& path)
{
    std::vector<wchar_t> buffer(path.size() + MAX_PATH);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (n == 0)
            return {};
        if (n < buffer.size())
            return std::wstring(buffer.data(), n);
        buffer.resize(n + 1);  // the current directory grew meanwhile
    }
    return {};
}

// `rest` (the levels below a root) with empty and "." levels dropped and each ".."
// taking back the level before it, never the root; levels joined by "\".
std::wstring ResolvedLevels(std::wstring_view rest)
{
    std::vector<std::wstring_view> levels;
    while (!rest.empty()) {
        const std::size_t end = rest.find(L'\\');
        const std::wstring_view level = rest.substr(0, end);
        rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 1);
        if (level == L"..") {
            if (!levels.empty())
                levels.pop_back();
        } else if (!level.empty() && level != L".") {
            levels.push_back(level);
        }
    }
    std::wstring joined;
    for (const std::wstring_view level : levels)
        (joined += joined.empty() ? L"" : L"\\") += level;
    return joined;
}

}  // namespace

std::wstring ExtendedPath(std::string_view path)
{
    std::wstring wide = ToUtf16(path);
    if (wide.starts_with(kExtended) || wide.starts_with(kDevice))
        return wide;
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    if (wide.empty())
        return wide;
    if (!IsDriveRooted(wide) && ShareLength(wide) == 0) {
        wide = SystemFullPath(wide);
        if (!IsDriveRooted(wide) && ShareLength(wide) == 0)
            return wide;  // nothing the extended form can name: the call reports it
    }
    if (IsDriveRooted(wide))
        return std::wstring(kExtended) + wide.substr(0, 3) + ResolvedLevels(std::wstring_view(wide).substr(3));
    const std::size_t share = ShareLength(wide);
    std::wstring root = std::wstring(kExtendedUnc) + wide.substr(2, share - 2);
    if (root.back() != L'\\')
        root += L'\\';
    return root + ResolvedLevels(std::wstring_view(wide).substr(share));
}

std::string PlainPath(std::wstring_view path)
{
    if (path.starts_with(kExtendedUnc))
        return "\\\\" + ToUtf8(path.substr(kExtendedUnc.size()));
    if (path.starts_with(kExtended))
        return ToUtf8(path.substr(kExtended.size()));
    return ToUtf8(path);
}

bool IsReservedName(std::string_view name)
{
    if (name.empty() || name.back() == '.' || name.back() == ' ')
        return true;
    if (std::any_of(name.begin(), name.end(), [](char c) {
            return static_cast<unsigned char>(c) < 32 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
        }))
        return true;
    // A device name is one before any extension, and before spaces ending it.
    std::string base(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    std::transform(base.begin(), base.end(), base.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
    static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (std::find(kDevices.begin(), kDevices.end(), base) != kDevices.end())
        return true;
    // COM0-9 and LPT0-9, the digit also superscript 1, 2 or 3 (UTF-8 "\xc2\xb9" etc.).
    if (base.size() < 4 || (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0))
        return false;
    const std::string_view digit = std::string_view(base).substr(3);
    return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xc2\xb9" || digit == "\xc2\xb2" ||
           digit == "\xc2\xb3";
}

}  // namespace ferrix
