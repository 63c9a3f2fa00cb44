#include <cerrno>
#include <memory>
#include <gtest/gtest.h>

#include "TempTree.h"
#include "copy/ListFiles.h"
#include "system/FileCopy.h"

namespace ferrix {
namespace {

using test::Exists;
using test::Join;
using test::ReadFile;
using test::TempDir;
using test::TreeListing;
using test::WriteFile;

TEST(FileCopy, CopiesContentModeAndTimesIntoNewDirectories)
{
    TempDir tmp;
    const std::string content(300000, 'x');
    WriteFile(tmp / "src/a.bin", content, 0751);
    test::SetTimes(tmp / "src/a.bin", 1262304000, 123456700);
    test::MakeDirs(tmp / "dst");

    FileCopier copier(tmp / "dst");
    ASSERT_EQ(copier.Copy(tmp / "src/a.bin", "deep/er/a.bin", true), 0);
    EXPECT_EQ(ReadFile(tmp / "dst/deep/er/a.bin"), content);
    EXPECT_EQ(test::CompareTrees(tmp / "src", tmp / "dst/deep/er"), "") << "mode and time kept, no temporary left";
}

// A folder is recreated before its file is tried, so that a folder holding only files
// that cannot be copied (a dangling link, a FIFO, a vanished file) still appears.
TEST(FileCopy, TheTargetFolderIsMadeEvenWhenItsFileCannotBeCopied)
{
    TempDir tmp;
    test::MakeDirs(tmp / "src/dangling");
    test::MakeDirs(tmp / "src/special");
    test::MakeDirs(tmp / "src/vanished");
    test::MakeDirs(tmp / "dst");
    const struct {
        const char* relative;
        EntryKind kind;
        int error;
    } cases[] = {
        {"dangling/link", EntryKind::Dangling, ENOENT},
        {"special/fifo", EntryKind::Special, EINVAL},
        {"vanished/file", EntryKind::Regular, ENOENT},
    };
    FileCopier copier(tmp / "dst");
    for (const auto& c : cases)
        EXPECT_EQ(copier.Copy(Join(tmp / "src", c.relative), c.relative, true, c.kind), c.error) << c.relative;
    EXPECT_EQ(TreeListing(tmp / "dst"), (std::vector<std::string>{"dangling/", "special/", "vanished/"}));
}

TEST(FileCopy, EmptyFilesAndEightBitNames)
{
    TempDir tmp;
    const std::string name = "caf\xe9 na\xefve.txt";  // bytes of the system's 8-bit code page
    WriteFile(tmp / "src/empty", "");
    WriteFile(tmp / ("src/" + name), "latin");
    test::MakeDirs(tmp / "dst");
    FileCopier copier(tmp / "dst");
    EXPECT_EQ(copier.Copy(tmp / "src/empty", "empty", true), 0);
    EXPECT_EQ(copier.Copy(tmp / ("src/" + name), name, true), 0);
    EXPECT_EQ(ReadFile(tmp / "dst/empty"), "");
    EXPECT_EQ(ReadFile(tmp / ("dst/" + name)), "latin");
}

TEST(FileCopy, ReplacesAnExistingTargetOnlyWhenAsked)
{
    TempDir tmp;
    WriteFile(tmp / "src/a", "new");
    WriteFile(tmp / "dst/a", "old");
    FileCopier copier(tmp / "dst");
    EXPECT_EQ(copier.Copy(tmp / "src/a", "a", false), EEXIST);
    EXPECT_EQ(ReadFile(tmp / "dst/a"), "old");
    EXPECT_EQ(copier.Copy(tmp / "src/a", "a", true), 0);
    EXPECT_EQ(ReadFile(tmp / "dst/a"), "new");
    EXPECT_EQ(TreeListing(tmp / "dst"), std::vector<std::string>{"a"});
}

TEST(FileCopy, RefusesTargetsThatMustNotBeReplaced)
{
    TempDir tmp;
    WriteFile(tmp / "src/a", "source");
    WriteFile(tmp / "dst/readonly", "kept", 0444);
    test::MakeDirs(tmp / "dst/dir");

    FileCopier copier(tmp / "dst");
    EXPECT_EQ(copier.Copy(tmp / "src/a", "readonly", true), EACCES);
    EXPECT_EQ(ReadFile(tmp / "dst/readonly"), "kept");
    EXPECT_EQ(copier.Copy(tmp / "src/a", "dir", true), EISDIR);
    EXPECT_EQ(copier.Copy(tmp / "src/gone", "gone", true), ENOENT);
    FileCopier intoSource(tmp / "src");
    EXPECT_EQ(intoSource.Copy(tmp / "src/a", "a", true), EINVAL) << "the same file";
    EXPECT_EQ(intoSource.Copy(tmp / "src/../src/a", "a", true), EINVAL) << "the same file by another name";
    EXPECT_EQ(ReadFile(tmp / "src/a"), "source");
    EXPECT_EQ(TreeListing(tmp / "src"), std::vector<std::string>{"a"});
    EXPECT_EQ(TreeListing(tmp / "dst"), (std::vector<std::string>{"dir/", "readonly"}));
}

// A copier guarding the run's source `source`, as listed now, into `target`.
std::unique_ptr<FileCopier> GuardedCopier(const std::string& source, const std::string& target)
{
    FileList list;
    ListFiles(list, source, "*.*", true);
    auto copier = std::make_unique<FileCopier>(target);
    copier->ProtectSource(source, list.Directories());
    return copier;
}

// The source inside the target: a copy whose way below the target leads into the
// source is refused, so that no source file is replaced before it is copied and no
// folder appears in the source; the rest is copied.
TEST(FileCopy, NeverWritesIntoTheSourceBelowTheTarget)
{
    TempDir tmp;
    const std::string target = tmp / "backup";
    const std::string source = tmp / "backup/photos";
    WriteFile(Join(source, "holiday.jpg"), "the only copy");
    WriteFile(Join(source, "photos/holiday.jpg"), "inner");
    WriteFile(Join(source, "photos/sub/x"), "x");
    const auto copier = GuardedCopier(source, target);
    EXPECT_EQ(copier->Copy(Join(source, "photos/holiday.jpg"), Join("photos", "holiday.jpg"), true), EINVAL);
    EXPECT_EQ(copier->Copy(Join(source, "photos/sub/x"), Join("photos", "sub/x"), true), EINVAL);
    EXPECT_EQ(copier->Copy(Join(source, "holiday.jpg"), "holiday.jpg", true), 0);
    EXPECT_EQ(ReadFile(Join(source, "holiday.jpg")), "the only copy");
    EXPECT_EQ(ReadFile(Join(target, "holiday.jpg")), "the only copy");
    EXPECT_FALSE(Exists(Join(source, "sub")));

    // The target is the source's parent reached through the source itself.
    const auto viaSource = GuardedCopier(source, Join(source, ".."));
    EXPECT_EQ(viaSource->Copy(Join(source, "photos/holiday.jpg"), Join("photos", "holiday.jpg"), true), EINVAL);
    EXPECT_EQ(ReadFile(Join(source, "holiday.jpg")), "the only copy");
}

// A target inside the source is no source folder of its own: run after run, the
// copies of the earlier runs are copied and replaced like any file.
TEST(FileCopy, TargetInsideTheSourceTakesCopiesRunAfterRun)
{
    TempDir tmp;
    const std::string source = tmp / "data";
    const std::string target = tmp / "data/backup";
    WriteFile(Join(source, "a"), "a");
    test::MakeDirs(target);
    EXPECT_EQ(GuardedCopier(source, target)->Copy(Join(source, "a"), "a", true), 0);
    const auto second = GuardedCopier(source, target);
    EXPECT_EQ(second->Copy(Join(target, "a"), Join("backup", "a"), true), 0);
    EXPECT_EQ(second->Copy(Join(source, "a"), "a", true), 0);
    EXPECT_EQ(TreeListing(target), (std::vector<std::string>{"a", "backup/", "backup/a"}));
    EXPECT_EQ(GuardedCopier(source, source)->Copy(Join(source, "a"), Join("x", "a"), true), EINVAL)
        << "the source itself as the target";
    EXPECT_FALSE(Exists(Join(source, "x")));
}

}  // namespace
}  // namespace ferrix
