/*
 * Checks CompareNames, the program's order of file names, on what must hold in every locale:
 * sorting by it orders numbers by value and does not split names by case, two different names
 * never compare equal, and a name equals itself.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "system/NameOrder.h"

namespace ferrix {
namespace {

// Takes `names` by value and returns it sorted, using a negative CompareNames result as the strict
// less-than that std::sort needs.
std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CompareNames(a, b) < 0; });
    return names;
}

// What holds in every locale: numbers by their value, letter case no reason to
// part names, and a fixed order for any two different names.
TEST(NameOrder, NumbersSortByValueAndCaseDoesNotPartNames)
{
    using Names = std::vector<std::string>;
    // Each pair is an input and its expected order: "a9" before "a10" because 9 < 10, and "30",
    // "199", "2020" by value rather than by first digit.
    const std::pair<Names, Names> cases[] = {
        {{"a10", "a9", "a100", "a1"}, {"a1", "a9", "a10", "a100"}},
        {{"photo 12 b", "photo 12 a", "photo 2"}, {"photo 2", "photo 12 a", "photo 12 b"}},
        {{"2020", "199", "30"}, {"30", "199", "2020"}},
        {{"b", "C", "a", "B2", "b10", "b9"}, {"a", "b", "B2", "b9", "b10", "C"}},
        {{"name", "nam", "name1"}, {"nam", "name", "name1"}},
    };
    for (const auto& [names, expected] : cases)
        EXPECT_EQ(Sorted(names), expected) << names.front();
}

TEST(NameOrder, OnlyTheSameNameIsEqual)
{
    // The two names differ only in case, a leading zero, a trailing space or emptiness, yet must
    // not compare equal, and swapping them must give the exact negation.
    const std::pair<const char*, const char*> pairs[] = {{"a", "A"}, {"a01", "a1"}, {"x", "x "}, {"", "a"}};
    for (const auto& [a, b] : pairs) {
        const int forward = CompareNames(a, b);
        EXPECT_NE(forward, 0) << a << " / " << b;
        EXPECT_EQ(forward, -CompareNames(b, a)) << a << " / " << b;
    }
    EXPECT_EQ(CompareNames("same 10", "same 10"), 0);
}

}  // namespace
}  // namespace ferrix
