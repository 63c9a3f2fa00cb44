/*
 * Checks the path helpers that take a file's directory, add a trailing separator, split a relative
 * path into folder and name, and tell whether a path names its drive. Each helper takes a path
 * style, so both the POSIX and Windows rules are checked on either system.
 */
#include <gtest/gtest.h>
#include <tuple>

#include "system/PathRules.h"

namespace ferrix {
namespace {

struct DirCase {
    const char* fileName;
    const char* dir;
};

TEST(PathRules, ProgramDirectoryOfPosixNames)
{
    // A root keeps its separators ("/ferrix" gives "/", "//ferrix" gives "//"), doubled separators
    // before the name stay, and a name without any separator gives "".
    const DirCase cases[] = {
        {"/opt/ferrix/ferrix", "/opt/ferrix"}, {"/ferrix", "/"},           {"/usr/local/bin/ferrix", "/usr/local/bin"},
        {"//ferrix", "//"},                    {"ferrix", ""},              {"bin/ferrix", "bin"},
        {"/a//ferrix", "/a//"},                {"", ""},
    };
    for (const DirCase& c : cases)
        EXPECT_EQ(ExtractFileDir(c.fileName, PosixPaths), c.dir) << c.fileName;
}

TEST(PathRules, ProgramDirectoryOfWindowsNames)
{
    // A drive root keeps its backslash ("C:\Ferrix.exe" gives "C:\"), a UNC share does not,
    // "C:Ferrix.exe" gives "C:", and "/opt/ferrix" has no directory in this style.
    const DirCase cases[] = {
        {"C:\\Tools\\Ferrix.exe", "C:\\Tools"},
        {"C:\\Ferrix.exe", "C:\\"},
        {"\\\\server\\share\\Ferrix.exe", "\\\\server\\share"},
        {"C:Ferrix.exe", "C:"},
        {"\\Ferrix.exe", "\\"},
        {"C:\\a\\b\\c\\Ferrix.exe", "C:\\a\\b\\c"},
        {"\\\\server\\share\\tools\\Ferrix.exe", "\\\\server\\share\\tools"},
        {"C:\\Tools\\", "C:\\Tools"},
        {"Ferrix.exe", ""},
        {"/opt/ferrix", ""},
    };
    for (const DirCase& c : cases)
        EXPECT_EQ(ExtractFileDir(c.fileName, WindowsPaths), c.dir) << c.fileName;
}

TEST(PathRules, TrailingSeparatorIsAddedOnce)
{
    EXPECT_EQ(IncludeTrailingSeparator("/data", PosixPaths), "/data/");
    EXPECT_EQ(IncludeTrailingSeparator("/data/", PosixPaths), "/data/");
    EXPECT_EQ(IncludeTrailingSeparator("/", PosixPaths), "/");
    // An empty path stays empty instead of becoming a root.
    EXPECT_EQ(IncludeTrailingSeparator("", PosixPaths), "");
    EXPECT_EQ(IncludeTrailingSeparator("C:\\", WindowsPaths), "C:\\");
    EXPECT_EQ(IncludeTrailingSeparator("D:\\data", WindowsPaths), "D:\\data\\");
    EXPECT_EQ(IncludeTrailingSeparator("\\\\server\\share", WindowsPaths), "\\\\server\\share\\");
    EXPECT_EQ(IncludeTrailingSeparator("D:/data", WindowsPaths), "D:/data\\") << "only the backslash counts";
    // Under the POSIX style a backslash is an ordinary character, so a slash is still added.
    EXPECT_EQ(IncludeTrailingSeparator("D:\\data", PosixPaths), "D:\\data/");
}

// A listed file's place below the target: its folder (levels joined by the system's
// own separator, for the folders to be made one by one) and its name.
TEST(PathRules, RelativePathSplitsIntoFolderAndName)
{
    struct SplitCase {
        const char* relative;
        PathStyle style;
        const char* dir;
        const char* name;
    };
    // Empty levels, "." levels and a leading separator are dropped, while ".." is kept as a name;
    // POSIX keeps a backslash inside a name, and the Windows style accepts both separators and
    // joins levels with backslashes.
    const SplitCase cases[] = {
        {"a.txt", PosixPaths, "", "a.txt"},
        {"x/y/a.txt", PosixPaths, "x/y", "a.txt"},
        {"/x//./y/a.txt", PosixPaths, "x/y", "a.txt"},
        {"./x/", PosixPaths, "", "x"},
        {"x\\y/a", PosixPaths, "x\\y", "a"},
        {"..", PosixPaths, "", ".."},
        {"", PosixPaths, "", ""},
        {"x\\y\\a.txt", WindowsPaths, "x\\y", "a.txt"},
        {"x/y\\.\\\\z/a.txt", WindowsPaths, "x\\y\\z", "a.txt"},
        {"\\a.txt", WindowsPaths, "", "a.txt"},
    };
    for (const SplitCase& c : cases) {
        const PathParts parts = SplitRelative(c.relative, c.style);
        EXPECT_EQ(parts.dir, c.dir) << c.relative;
        EXPECT_EQ(parts.name, c.name) << c.relative;
    }
}

// The chooser's set-up takes the drive from the path itself: a path without one is
// an error there, however the rest of it reads.
TEST(PathRules, WhetherAPathNamesItsDrive)
{
    // A leading slash names the drive only on POSIX; on Windows a drive letter does, even in
    // "C:data", and so does a UNC share, but "\data" does not.
    const std::tuple<const char*, bool, bool> cases[] = {
        // path, on POSIX, on Windows
        {"/", true, false},           {"/home/x", true, false},      {"C:\\", false, true},
        {"c:\\data", false, true},  {"C:", false, true},           {"C:data", false, true},
        {"\\\\server\\share", false, true}, {"\\data", false, false}, {"data", false, false},
        {"", false, false},           {".", false, false},           {"//server/share", true, false},
    };
    for (const auto& [path, posix, windows] : cases) {
        EXPECT_EQ(NamesDrive(path, PosixPaths), posix) << path;
        EXPECT_EQ(NamesDrive(path, WindowsPaths), windows) << path;
    }
}

}  // namespace
}  // namespace ferrix
