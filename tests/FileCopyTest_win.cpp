#include <cerrno>
#include <gtest/gtest.h>
#include <windows.h>

#include "TempTree.h"
#include "copy/ListFiles.h"
#include "system/FileCopy.h"
#include "system/FileSystem.h"
#include "system/PathRules.h"

namespace ferrix {
namespace {

using test::ReadFile;
using test::TempDir;
using test::TreeListing;
using test::WriteFile;

std::string DriveOf(const std::string& path) { return path.substr(0, 2); }

// Under Wine the temporary directory is on C: (the prefix) and the program on Z:
// (the Unix root): copies go both ways, replacing and refusing on each drive.
TEST(FileCopyWindows, CopiesBetweenDrives)
{
    TempDir onC;
    TempDir onZ(ExtractFileDir(ProgramFileName()));
    if (DriveOf(onC.Path()) == DriveOf(onZ.Path()))
        GTEST_SKIP() << "the program and the temporary directory share drive " << DriveOf(onC.Path());
    ASSERT_EQ(onC.Path()[1], ':');
    ASSERT_EQ(onZ.Path()[1], ':');
    WriteFile(onC / "a.txt", "from C");
    WriteFile(onZ / "b.txt", "from Z");
    WriteFile(onZ / "out/a.txt", "old");

    FileCopier toZ(onZ.Path());
    EXPECT_EQ(toZ.Copy(onC / "a.txt", "out\\a.txt", false), EEXIST);
    EXPECT_EQ(ReadFile(onZ / "out/a.txt"), "old");
    EXPECT_EQ(toZ.Copy(onC / "a.txt", "out\\a.txt", true), 0);
    FileCopier toC(onC.Path());
    EXPECT_EQ(toC.Copy(onZ / "b.txt", "in\\deep\\b.txt", true), 0);
    EXPECT_EQ(ReadFile(onZ / "out/a.txt"), "from C");
    EXPECT_EQ(ReadFile(onC / "in/deep/b.txt"), "from Z");
    EXPECT_EQ(TreeListing(onZ / "out"), std::vector<std::string>{"a.txt"}) << "no temporary left";
    EXPECT_EQ(TreeListing(onC / "in"), (std::vector<std::string>{"deep/", "deep/b.txt"}));
}

// Flushing a volume needs administrator rights, and Wine's drives have no volume
// device that flushes: the refusal is reported as such (ENOTSUP), never taken for success.
TEST(FileCopyWindows, FlushFlushesTheTargetVolumesOrSaysWhyNot)
{
    TempDir tmp;
    WriteFile(tmp / "src/a", "a");
    test::MakeDirs(tmp / "dst");
    FileCopier copier(tmp / "dst");
    EXPECT_EQ(copier.Flush(), 0) << "nothing copied yet";
    ASSERT_EQ(copier.Copy(tmp / "src/a", "a", true), 0);
    const int error = copier.Flush();
    EXPECT_TRUE(error == 0 || error == ENOTSUP) << error;
}

// Windows names one file in many ways: a hard link, another letter case.
TEST(FileCopyWindows, RefusesTheSameFileByOtherNames)
{
    TempDir tmp;
    WriteFile(tmp / "src/a.txt", "source");
    ASSERT_TRUE(CreateHardLinkA((tmp / "src/hardlink.txt").c_str(), (tmp / "src/a.txt").c_str(), nullptr));

    FileCopier copier(tmp / "src");
    EXPECT_EQ(copier.Copy(tmp / "src/a.txt", "hardlink.txt", true), EINVAL);
    FileCopier otherCase(tmp / "SRC");
    EXPECT_EQ(otherCase.Copy(tmp / "src/a.txt", "A.TXT", true), EINVAL);
    EXPECT_EQ(ReadFile(tmp / "src/a.txt"), "source");
    EXPECT_EQ(TreeListing(tmp / "src"), (std::vector<std::string>{"a.txt", "hardlink.txt"}));
}

// A folder holding "dst", whose folder link "conf" leads to the folder "elsewhere"
// beside it, which holds the file "x" ("precious"): given by ctest under Wine (a
// Unix link, which Wine shows as a reparse point without a tag), else made in
// `tmp`. Empty when no link can be made here.
std::string LinkedTarget(const TempDir& tmp)
{
    const char* given = std::getenv("FERRIX_LINKED_TARGET");
    if (given && *given)
        return given;
    WriteFile(tmp / "elsewhere/x", "precious");
    test::MakeDirs(tmp / "dst");
    CreateSymbolicLinkA((tmp / "dst/conf").c_str(), (tmp / "elsewhere").c_str(),
                        SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    const DWORD attributes = GetFileAttributesA((tmp / "dst/conf").c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? tmp.Path() : "";
}

// A folder link (or junction) where a folder below the target is needed is refused;
// nothing outside the target changes, not even by a folder made through the link.
TEST(FileCopyWindows, LinksBelowTheTargetAreRefused)
{
    TempDir tmp;
    const std::string linked = LinkedTarget(tmp);
    if (linked.empty())
        GTEST_SKIP() << "no folder link can be made here";
    WriteFile(tmp / "src/x", "new");
    FileCopier copier(test::Join(linked, "dst"));
    EXPECT_EQ(copier.Copy(tmp / "src/x", "conf\\x", true), ELOOP);
    EXPECT_EQ(copier.Copy(tmp / "src/x", "conf\\new\\x", true), ELOOP);
    EXPECT_FALSE(copier.TargetFileExists("conf\\x")) << "not looked for through the link";
    EXPECT_EQ(copier.Copy(tmp / "src/x", "real\\x", true), 0);
    EXPECT_EQ(ReadFile(test::Join(linked, "elsewhere/x")), "precious");
    EXPECT_EQ(TreeListing(test::Join(linked, "elsewhere")), std::vector<std::string>{"x"});
    EXPECT_EQ(ReadFile(test::Join(linked, "dst/real/x")), "new");
}

// A copy keeps the read-only attribute, so the copy itself is then refused as a target.
TEST(FileCopyWindows, ReadOnlySourceGivesAReadOnlyCopy)
{
    TempDir tmp;
    WriteFile(tmp / "src/r.txt", "first", 0444);
    test::MakeDirs(tmp / "dst");
    FileCopier copier(tmp / "dst");
    ASSERT_EQ(copier.Copy(tmp / "src/r.txt", "r.txt", true), 0);
    EXPECT_NE(GetFileAttributesA((tmp / "dst/r.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    test::SetMode(tmp / "src/r.txt", 0644);
    WriteFile(tmp / "src/r.txt", "second");
    EXPECT_EQ(copier.Copy(tmp / "src/r.txt", "r.txt", true), EACCES);
    EXPECT_EQ(ReadFile(tmp / "dst/r.txt"), "first");
    EXPECT_EQ(TreeListing(tmp / "dst"), std::vector<std::string>{"r.txt"});
}

// A source that another program holds open exclusively cannot be read: the copy
// fails, the old target stays, and no temporary is left behind.
TEST(FileCopyWindows, LockedSourceFailsAndKeepsTheOldTarget)
{
    TempDir tmp;
    WriteFile(tmp / "src/locked.txt", "new");
    WriteFile(tmp / "dst/locked.txt", "old");
    const HANDLE lock = CreateFileA((tmp / "src/locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    FileCopier copier(tmp / "dst");
    const int error = copier.Copy(tmp / "src/locked.txt", "locked.txt", true);
    CloseHandle(lock);
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(ReadFile(tmp / "dst/locked.txt"), "old");
    EXPECT_EQ(TreeListing(tmp / "dst"), std::vector<std::string>{"locked.txt"});
    EXPECT_EQ(copier.Copy(tmp / "src/locked.txt", "locked.txt", true), 0) << "once released";
    EXPECT_EQ(ReadFile(tmp / "dst/locked.txt"), "new");
}

// The test program refuses a plain path of 260 characters or more, as Windows does
// without its long-path policy (Wine has no such limit): a tree deeper than that is
// listed, copied, found and replaced all the same, its paths kept in the plain form.
TEST(FileCopyWindows, TreesDeeperThan260CharactersAreListedAndCopied)
{
    TempDir tmp;
    const std::string level(100, 'd');
    const std::string deep = level + "\\" + level + "\\" + level + "\\f.txt";
    WriteFile(tmp / ("src\\" + deep), "deep");
    test::MakeDirs(tmp / "dst");
    FileList list;
    std::vector<std::string> unreadable;
    ListFiles(list, tmp / "src", "*.*", true, &unreadable);
    EXPECT_TRUE(unreadable.empty()) << unreadable.front();
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list[0], tmp / ("src\\" + deep));

    FileCopier copier(tmp / "dst");
    EXPECT_EQ(copier.Copy(list[0], deep, false, list.Kind(0)), 0);
    EXPECT_TRUE(copier.TargetFileExists(deep));
    EXPECT_EQ(copier.Copy(list[0], deep, false), EEXIST);
    WriteFile(tmp / ("src\\" + deep), "deeper");
    EXPECT_EQ(copier.Copy(list[0], deep, true), 0);
    EXPECT_EQ(ReadFile(tmp / ("dst\\" + deep)), "deeper");
    const int flushed = copier.Flush();
    EXPECT_TRUE(flushed == 0 || flushed == ENOTSUP) << flushed;
}

// Names Windows reserves are never made, as a file or a folder (made through the
// extended form, Explorer could not delete them); a folder above a refused file
// is made as for any file that cannot be copied.
TEST(FileCopyWindows, NamesWindowsReservesAreRefused)
{
    TempDir tmp;
    WriteFile(tmp / "src/ok.txt", "ok");
    test::MakeDirs(tmp / "dst");
    FileCopier copier(tmp / "dst");
    for (const char* relative : {"CON", "aux.txt", "trail.", "space ", "sub\\nul", "COM1\\x.txt", "dir.\\x.txt",
                                 "a:b", "sub\\Lpt3.log"})
        EXPECT_EQ(copier.Copy(tmp / "src/ok.txt", relative, true), EINVAL) << relative;
    EXPECT_EQ(TreeListing(tmp / "dst"), std::vector<std::string>{"sub/"});
}

// A Linux file may hold a backslash in its name, which Wine lists as it is (ctest
// makes "back\slash.txt" in the folder FERRIX_ODD_NAMES): its copy is refused, and
// leaves no folder "back" behind.
TEST(FileCopyWindows, ANameHoldingABackslashIsRefusedWithoutAStrayFolder)
{
    const char* odd = std::getenv("FERRIX_ODD_NAMES");
    if (!odd || !*odd)
        GTEST_SKIP() << "no folder with a backslash name given in FERRIX_ODD_NAMES";
    TempDir tmp;
    FileList list;
    ListFiles(list, odd, "*.*", true, nullptr);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_TRUE(std::string(list[0]).ends_with("\\back\\slash.txt")) << list[0];
    EXPECT_EQ(list.Kind(0), EntryKind::Special);
    FileCopier copier(tmp.Path());
    EXPECT_EQ(copier.Copy(list[0], "back\\slash.txt", true, list.Kind(0)), EINVAL);
    EXPECT_TRUE(TreeListing(tmp.Path()).empty());
}

}  // namespace
}  // namespace ferrix
