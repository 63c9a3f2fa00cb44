#include "system/NameOrder.h"

#include <optional>
#include <string>
#include <windows.h>

#include "system/Utf16_win.h"

namespace ferrix {

namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

// The user's locale's order of `a` and `b` under `flags` (-1, 0 or 1); none when
// the system refuses the flags.
std::optional<int> CompareInLocale(const std::wstring& a, const std::wstring& b, DWORD flags)
{
    const int result = CompareStringEx(LOCALE_NAME_USER_DEFAULT, flags, a.c_str(), static_cast<int>(a.size()),
                                       b.c_str(), static_cast<int>(b.size()), nullptr, nullptr, 0);
    if (result == 0)
        return std::nullopt;
    return result - CSTR_EQUAL;
}

}  // namespace

// As Explorer sorts: the locale's order with digits as numbers; where the system
// lacks that flag, its plain locale order. The bytes decide between names that the
// locale counts as equal.
int CompareNames(std::string_view a, std::string_view b)
{
    const std::wstring wideA = ToUtf16(a);
    const std::wstring wideB = ToUtf16(b);
    std::optional<int> order = CompareInLocale(wideA, wideB, SORT_DIGITSASNUMBERS);
    if (!order)
        order = CompareInLocale(wideA, wideB, 0);
    return order && *order != 0 ? *order : Sign(a.compare(b));
}

}  // namespace ferrix
