/*
 * Tests ExtendedPath and PlainPath. ExtendedPath turns a path into the "\\?\" form: slashes become
 * backslashes, doubled and trailing separators are dropped, "." and ".." are resolved without
 * climbing above the root, and a share becomes "\\?\UNC\". Paths already starting with "\\?\" or
 * "\\.\" are left alone. PlainPath removes the prefix again. The file also tests IsReservedName
 * against device names and characters that Windows refuses in a name.
 */
#include <gtest/gtest.h>

#include "system/LongPath_win.h"
#include "system/Utf16_win.h"

namespace ferrix {
namespace {

TEST(LongPath, ExtendedFormIsFullAndNormalisedAndPlainFormComesBack)
{
    const struct {
        const char* path;
        const char* extended;
        // Each row feeds the extended form straight back into PlainPath, so a bare share comes
        // back with the trailing backslash that ExtendedPath added.
        const char* plain;  // PlainPath(extended)
    } cases[] = {
        {"C:\\a\\b", "\\\\?\\C:\\a\\b", "C:\\a\\b"},
        {"C:/a//b/", "\\\\?\\C:\\a\\b", "C:\\a\\b"},
        {"C:\\a\\.\\b\\..\\c", "\\\\?\\C:\\a\\c", "C:\\a\\c"},
        {"C:\\..\\..\\x", "\\\\?\\C:\\x", "C:\\x"},
        {"C:\\", "\\\\?\\C:\\", "C:\\"},
        {"C:\\a\\trail. \\CON", "\\\\?\\C:\\a\\trail. \\CON", "C:\\a\\trail. \\CON"},  // names kept as they are
        {"\\\\server\\share\\x\\..\\y", "\\\\?\\UNC\\server\\share\\y", "\\\\server\\share\\y"},
        {"\\\\server\\share", "\\\\?\\UNC\\server\\share\\", "\\\\server\\share\\"},
        {"//server/share/d/", "\\\\?\\UNC\\server\\share\\d", "\\\\server\\share\\d"},
        {"\\\\?\\C:\\a\\..\\b", "\\\\?\\C:\\a\\..\\b", "C:\\a\\..\\b"},  // already extended: untouched
        {"\\\\.\\C:", "\\\\.\\C:", "\\\\.\\C:"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToUtf8(ExtendedPath(c.path)), c.extended) << c.path;
        EXPECT_EQ(PlainPath(ExtendedPath(c.path)), c.plain) << c.path;
    }
    // A relative path is resolved against the current directory, so only its prefix, its ending
    // and the absence of ".." are checked.
    const std::string relative = ToUtf8(ExtendedPath("x\\..\\y"));
    EXPECT_TRUE(relative.starts_with("\\\\?\\") && relative.ends_with("\\y")) << relative;
    EXPECT_EQ(relative.find(".."), std::string::npos) << relative;
}

TEST(LongPath, NamesWindowsReserves)
{
    // Device names are matched without regard to case, with or without an extension or trailing
    // spaces. A trailing dot or space, a forbidden character, a tab or an empty name is also
    // reserved.
    for (const char* name : {"CON", "con", "aux.txt", "NUL.tar.gz", "Prn ", "COM1", "lpt9.log", "COM\xc2\xb9",
                             "CONIN$", "trail.", "space ", "a:b", "back\\slash", "a/b", "q?", "star*", "pipe|",
                             "lt<", "\"quoted\"", "tab\t", ""})
        EXPECT_TRUE(IsReservedName(name)) << name;
    // Only the part before the first dot is matched against device names, so "a.con" passes, and
    // "COM10" and "CONSOLE" are not device names.
    for (const char* name : {"CONSOLE", "con1", "aux-file.txt", "COM10", "LPT", "a.con", ".hidden", "na\xc3\xafve",
                             "x.y.z", " leading"})
        EXPECT_FALSE(IsReservedName(name)) << name;
}

}  // namespace
}  // namespace ferrix
