#include "system/NameOrder.h"

#include <string>
#include <windows.h>

#include "system/Utf16_win.h"

namespace ferrix {

namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

// The user's locale's sort key of `wide` under `flags`, without its closing zero;
// empty when the system refuses the flags.
std::string SortKey(const std::wstring& wide, DWORD flags)
{
    const int length = static_cast<int>(wide.size());
    const int size = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY | flags, wide.c_str(), length, nullptr,
                                   0, nullptr, nullptr, 0);
    if (size <= 0)
        return {};
    std::string key(static_cast<std::size_t>(size), '\0');
    LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY | flags, wide.c_str(), length,
                  reinterpret_cast<LPWSTR>(key.data()), size, nullptr, nullptr, 0);
    while (!key.empty() && key.back() == '\0')
        key.pop_back();
    return key;
}

}  // namespace

// As Explorer sorts: the locale's order with digits as numbers; where the system
// lacks that flag, its plain locale order. The name's bytes last, for names that
// the locale counts as equal.
std::string NameKey(std::string_view name)
{
    const std::wstring wide = ToUtf16(name);
    std::string key = SortKey(wide, SORT_DIGITSASNUMBERS);
    if (key.empty() && !wide.empty())
        key = SortKey(wide, 0);
    key += '\0';
    key.append(name);
    return key;
}

int CompareNames(std::string_view a, std::string_view b) { return Sign(NameKey(a).compare(NameKey(b))); }

}  // namespace ferrix
