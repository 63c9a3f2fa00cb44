/*
 * Tests the Windows rules for the log location. UserStateDir is LOCALAPPDATA plus "\Ferrix" when
 * the variable is a full path, and empty otherwise. IsInstalledProgramDir accepts directories
 * under ProgramFiles, ProgramFiles(x86) or LOCALAPPDATA's "Programs", compared without regard to
 * case and only at a separator. The first record creates the state directory.
 */
#include <gtest/gtest.h>

#include "TempTree.h"
#include "log/LogLine.h"
#include "system/LogLocation.h"

namespace ferrix {
namespace {

using test::ScopedEnv;
using test::TempDir;

TEST(LogLocationWindows, StateDirectoryIsInLocalAppData)
{
    // The rows show that a trailing backslash is dropped, that a drive root or UNC share is
    // accepted, and that a relative or unset value yields an empty directory.
    struct Case {
        const char* localAppData;  // nullptr: not set
        const char* expected;
    } const cases[] = {
        {"C:\\Users\\u\\AppData\\Local", "C:\\Users\\u\\AppData\\Local\\Ferrix"},
        {"C:\\Users\\u\\AppData\\Local\\", "C:\\Users\\u\\AppData\\Local\\Ferrix"},
        {"D:\\", "D:\\Ferrix"},
        {"\\\\server\\profiles\\u", "\\\\server\\profiles\\u\\Ferrix"},
        {"Local", ""},  // not a full path
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        ScopedEnv local("LOCALAPPDATA", c.localAppData);
        EXPECT_EQ(UserStateDir(), c.expected) << (c.localAppData ? c.localAppData : "(unset)");
    }
}

TEST(LogLocationWindows, ProgramsBelowProgramFilesOrTheUsersProgramsAreInstalled)
{
    // The variables are fixed, and ProgramW6432 is unset, so the answers do not depend on the
    // machine running the test.
    ScopedEnv programFiles("ProgramFiles", "C:\\Program Files");
    ScopedEnv programFiles86("ProgramFiles(x86)", "C:\\Program Files (x86)");
    ScopedEnv programW6432("ProgramW6432", nullptr);
    ScopedEnv localAppData("LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local\\");
    struct Case {
        const char* programDir;
        bool installed;
    } const cases[] = {
        {"C:\\Program Files\\Ferrix", true},
        {"c:\\PROGRAM FILES\\Ferrix\\bin", true},
        {"C:\\Program Files (x86)\\Ferrix", true},
        {"C:\\Program Files", true},
        {"C:\\Program Files Extra\\Ferrix", false},
        {"C:\\Tools", false},
        {"D:\\Program Files\\Ferrix", false},
        {"C:\\Users\\u\\AppData\\Local\\Programs\\Ferrix", true},
        {"c:\\users\\U\\appdata\\local\\programs\\Ferrix", true},
        {"C:\\Users\\u\\AppData\\Local\\Programs Old\\Ferrix", false},
        {"C:\\Users\\u\\AppData\\Local\\Ferrix", false},
        {"", false},
    };
    // "Program Files Extra" and "Programs Old" fail even though they start with an accepted
    // prefix, and "D:\Program Files" fails because only the drive in the variable counts.
    for (const Case& c : cases)
        EXPECT_EQ(IsInstalledProgramDir(c.programDir), c.installed) << c.programDir;
}

TEST(LogLocationWindows, FirstRecordMakesTheStateDirectory)
{
    TempDir tmp;
    const std::string local = tmp / "AppData\\Local";
    ScopedEnv localAppData("LOCALAPPDATA", local.c_str());
    // The installed directory yields the state directory, and LogFilePath appends the file name to
    // it.
    const std::string path = LogFilePath(LogFileDirectory(test::InstalledProgramDir()));
    ASSERT_EQ(path, local + "\\Ferrix\\Ferrix-log.txt");
    AppendLogRecord(path, "first");
    AppendLogRecord(path, "second");
    EXPECT_EQ(test::ReadFile(path), "first\r\nsecond\r\n");
    // A directory that is not installed keeps the log file beside the program, even with
    // LOCALAPPDATA set.
    EXPECT_EQ(LogFileDirectory(tmp.Path()), tmp.Path()) << "a folder of its own keeps the file beside the program";
}

}  // namespace
}  // namespace ferrix
