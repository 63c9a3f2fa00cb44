#include "system/NameOrder.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ferrix {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int Sign(int value) { return (value > 0) - (value < 0); }

// `name` with each run of digits written so that the order of characters is the
// order of numbers: two digits for the count of its significant digits (99 at
// most), then those digits. "a9" becomes "a019", "a10" becomes "a0210".
std::string NumericKey(std::string_view name)
{
    std::string key;
    key.reserve(name.size() + 8);
    for (std::size_t at = 0; at < name.size();) {
        if (!IsDigit(name[at])) {
            key += name[at++];
            continue;
        }
        std::size_t end = at;
        while (end < name.size() && IsDigit(name[end]))
            ++end;
        while (at < end - 1 && name[at] == '0')
            ++at;
        const std::size_t count = name[at] == '0' ? 0 : std::min<std::size_t>(end - at, 99);
        key += static_cast<char>('0' + count / 10);
        key += static_cast<char>('0' + count % 10);
        key.append(name.substr(at, count));
        at = end;
    }
    return key;
}

// Whether the locale collates by bytes (the C locale), where every capital letter
// would come before every small one.
bool CollatesByBytes() { return std::strcoll("B", "a") < 0; }

// Two texts with ASCII letter case aside, then as they are.
int CompareFoldingCase(const std::string& a, const std::string& b)
{
    const auto fold = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
    };
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i)
        if (fold(a[i]) != fold(b[i]))
            return fold(a[i]) < fold(b[i]) ? -1 : 1;
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return Sign(a.compare(b));
}

}  // namespace

// The locale's collation of the numeric keys (in the C locale, letter case aside);
// the bytes decide between names that it counts as equal.
int CompareNames(std::string_view a, std::string_view b)
{
    const std::string keyA = NumericKey(a);
    const std::string keyB = NumericKey(b);
    const int order =
        CollatesByBytes() ? CompareFoldingCase(keyA, keyB) : Sign(std::strcoll(keyA.c_str(), keyB.c_str()));
    return order != 0 ? order : Sign(a.compare(b));
}

}  // namespace ferrix
