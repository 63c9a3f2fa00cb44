#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

#include "system/NameOrder.h"

namespace ferrix {
namespace {

// ctest starts the tests with LC_ALL=C.UTF-8, which Wine turns into English (US): an
// accented letter (the program's text is UTF-8) sorts beside its plain one.
TEST(NameOrderWindows, AccentedLettersSortBesideTheirPlainOnes)
{
    ASSERT_EQ(GetUserDefaultLCID(), 0x0409u) << "run with LC_ALL=C.UTF-8 (English, United States)";
    std::vector<std::string> names = {"F", "Eb", "\xc3\x89" "a", "Ec10", "Ec9", "D"};
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CompareNames(a, b) < 0; });
    EXPECT_EQ(names, (std::vector<std::string>{"D", "\xc3\x89" "a", "Eb", "Ec9", "Ec10", "F"}));
}

}  // namespace
}  // namespace ferrix
