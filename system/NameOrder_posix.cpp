#include "system/NameOrder.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ferrix {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int Sign(int value) { return (value > 0) - (value < 0); }

// Takes the run at the front of `text`: all of its leading digits, or everything
// up to the next digit.
std::string_view TakeRun(std::string_view& text)
{
    const bool digits = IsDigit(text.front());
    std::size_t length = 1;
    while (length < text.size() && IsDigit(text[length]) == digits)
        ++length;
    const std::string_view run = text.substr(0, length);
    text.remove_prefix(length);
    return run;
}

// Two runs of digits by the numbers they write; leading zeros aside.
int CompareNumbers(std::string_view a, std::string_view b)
{
    const auto significant = [](std::string_view digits) {
        const std::size_t first = digits.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view() : digits.substr(first);
    };
    a = significant(a);
    b = significant(b);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return Sign(a.compare(b));
}

// Whether the locale collates by bytes (the C locale), where every capital letter
// would come before every small one.
bool CollatesByBytes() { return std::strcoll("B", "a") < 0; }

// Two runs with ASCII letter case aside.
int CompareFoldingCase(std::string_view a, std::string_view b)
{
    const auto fold = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
    };
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i)
        if (fold(a[i]) != fold(b[i]))
            return fold(a[i]) < fold(b[i]) ? -1 : 1;
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Two runs as the locale's collation orders them; in the C locale, letter case aside.
int Collate(std::string_view a, std::string_view b)
{
    if (CollatesByBytes())
        if (const int folded = CompareFoldingCase(a, b); folded != 0)
            return folded;
    return Sign(std::strcoll(std::string(a).c_str(), std::string(b).c_str()));
}

}  // namespace

// Run by run: numbers against numbers, anything else by the locale; the bytes decide
// between names that the locale counts as equal.
int CompareNames(std::string_view a, std::string_view b)
{
    std::string_view restA = a;
    std::string_view restB = b;
    while (!restA.empty() && !restB.empty()) {
        const std::string_view runA = TakeRun(restA);
        const std::string_view runB = TakeRun(restB);
        const int order = IsDigit(runA.front()) && IsDigit(runB.front()) ? CompareNumbers(runA, runB)
                                                                         : Collate(runA, runB);
        if (order != 0)
            return order;
    }
    if (restA.empty() != restB.empty())
        return restA.empty() ? -1 : 1;
    return Sign(a.compare(b));
}

}  // namespace ferrix
