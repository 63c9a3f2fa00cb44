#include <algorithm>
#include <clocale>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "system/NameOrder.h"

namespace ferrix {
namespace {

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CompareNames(a, b) < 0; });
    return names;
}

// Sets the collation of `locale` while it lives; the C locale's afterwards.
class Collation {
public:
    explicit Collation(const char* locale) : set_(std::setlocale(LC_COLLATE, locale) != nullptr) {}
    ~Collation() { std::setlocale(LC_COLLATE, "C"); }
    Collation(const Collation&) = delete;
    Collation& operator=(const Collation&) = delete;
    bool Set() const { return set_; }

private:
    bool set_;
};

// An accented letter sorts beside its plain one in a German user's order; the
// C locale's byte order would put it after every plain letter.
TEST(NameOrderPosix, AccentedLettersSortBesideTheirPlainOnesInTheUsersLocale)
{
    const std::vector<std::string> names = {"F", "Eb", "\xc3\x89" "a", "Ec10", "Ec9", "D"};
    {
        const Collation c("C");
        EXPECT_EQ(Sorted(names), (std::vector<std::string>{"D", "Eb", "Ec9", "Ec10", "F", "\xc3\x89" "a"}));
    }
    const Collation german("de_DE.UTF-8");
    if (!german.Set())
        GTEST_SKIP() << "the locale de_DE.UTF-8 is missing: the test set-up generates it with localedef";
    EXPECT_EQ(Sorted(names), (std::vector<std::string>{"D", "\xc3\x89" "a", "Eb", "Ec9", "Ec10", "F"}));
    EXPECT_EQ(Sorted({"\xc3\xa4pfel", "Zebra", "apfel", "Birne"}),
              (std::vector<std::string>{"apfel", "\xc3\xa4pfel", "Birne", "Zebra"}));
}

// As the desktop's file manager sorts: a dot before anything else at its place (hidden
// names first, a name's extension before a longer name), then numbers, then other
// characters as the locale collates them: a German user's locale passes over the
// underscore as over other punctuation ("_build" beside "build"), the C locale puts
// it before the letters.
TEST(NameOrderPosix, DotsThenNumbersThenTextAsTheFileManagerSorts)
{
    const std::vector<std::string> names = {"file-1", "b", "_build", "file.txt", ".hidden", "2nd", "B1", "b.d", "build"};
    {
        const Collation c("C");
        EXPECT_EQ(Sorted(names), (std::vector<std::string>{".hidden", "2nd", "_build", "b", "b.d", "B1", "build",
                                                           "file.txt", "file-1"}));
    }
    const Collation german("de_DE.UTF-8");
    if (!german.Set())
        GTEST_SKIP() << "the locale de_DE.UTF-8 is missing: the test set-up generates it with localedef";
    EXPECT_EQ(Sorted(names), (std::vector<std::string>{".hidden", "2nd", "b", "b.d", "B1", "_build", "build",
                                                       "file.txt", "file-1"}));
}

}  // namespace
}  // namespace ferrix
