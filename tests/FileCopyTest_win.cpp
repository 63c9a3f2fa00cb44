#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <windows.h>

#include "TempTree.h"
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

// Source names that differ only in case are one name on Windows: the second copied
// to it fails, whether it would replace or not, and the run's first copy stays. Only
// a Unix folder seen through Wine holds such a pair (a CTest step makes one).
TEST(FileCopyWindows, TheSecondOfTwoNamesForOneFileDoesNotReplaceTheFirst)
{
    const char* pair = std::getenv("FERRIX_CASE_PAIR");
    if (!pair || !*pair)
        GTEST_SKIP() << "no folder holds two names that differ only in case";
    TempDir tmp;
    for (const bool replace : {false, true}) {
        const std::string dst = tmp / (replace ? "replace" : "keep");
        test::MakeDirs(dst);
        FileCopier copier(dst);
        ASSERT_EQ(copier.Copy(test::Join(pair, "A"), "A", replace), 0);
        EXPECT_FALSE(copier.TargetFileExists("a")) << "a file of this run is no existing file";
        EXPECT_EQ(copier.Copy(test::Join(pair, "a"), "a", replace), EEXIST) << replace;
        EXPECT_EQ(ReadFile(test::Join(dst, "A")), "upper");
    }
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

// A copy keeps the read-only attribute, so the copy itself is then refused as a
// target by the next run.
TEST(FileCopyWindows, ReadOnlySourceGivesAReadOnlyCopy)
{
    TempDir tmp;
    WriteFile(tmp / "src/r.txt", "first", 0444);
    test::MakeDirs(tmp / "dst");
    {
        FileCopier copier(tmp / "dst");
        ASSERT_EQ(copier.Copy(tmp / "src/r.txt", "r.txt", true), 0);
    }
    EXPECT_NE(GetFileAttributesA((tmp / "dst/r.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    test::SetMode(tmp / "src/r.txt", 0644);
    WriteFile(tmp / "src/r.txt", "second");
    FileCopier nextRun(tmp / "dst");
    EXPECT_EQ(nextRun.Copy(tmp / "src/r.txt", "r.txt", true), EACCES);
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

}  // namespace
}  // namespace ferrix
