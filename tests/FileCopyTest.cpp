#include <cerrno>
#include <gtest/gtest.h>

#include "TempTree.h"
#include "system/FileCopy.h"

namespace ferrix {
namespace {

using test::Exists;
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

}  // namespace
}  // namespace ferrix
