/*
 * Checks MatchesMask against a table of names and masks, and each failure names its pair.
 */
#include <gtest/gtest.h>

#include "system/Wildcard.h"

namespace ferrix {
namespace {

TEST(Wildcard, MasksMatchAsTheDirectorySearchDoes)
{
    // The cases fix three rules: *.* also matches names with no dot, matching is case-sensitive
    // (a.TXT fails *.txt), and * may match nothing (ac fits a*c).
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    } const cases[] = {
        {"a.txt", "*.*", true},     {"README", "*.*", true},    {".hidden", "*.*", true},
        {"a.txt", "*.txt", true},   {"a.txt.bak", "*.txt", false}, {"a.TXT", "*.txt", false},
        {"ab", "a?", true},         {"a", "a?", false},         {"abc", "a*c", true},
        {"ac", "a*c", true},        {"abcd", "a*c", false},     {"README", "READ*.*", true},
        {"x.tar.gz", "*.gz", true}, {"", "*", true},            {"abab", "*ab", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

}  // namespace
}  // namespace ferrix
