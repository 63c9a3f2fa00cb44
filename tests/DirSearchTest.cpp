/*
 * Checks DirSearch on its own: a listing holds the "." and ".." entries besides files and
 * directories, each with its kind, and a failed Open sets errno. Identity compares the directory
 * reached rather than the text of the path.
 */
#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <map>

#include "TempTree.h"
#include "system/DirSearch.h"

namespace ferrix {
namespace {

using test::TempDir;

// Every entry of `dir` with its kind, sorted by name.
std::map<std::string, EntryKind> Entries(const std::string& dir)
{
    DirSearch search;
    // Throwing makes a failed open fail the test instead of yielding an empty map that a
    // comparison might match.
    if (!search.Open(dir))
        throw std::runtime_error("cannot search " + dir);
    std::map<std::string, EntryKind> entries;
    DirEntry entry;
    while (search.Next(entry))
        entries.emplace(std::string(entry.name), entry.kind);
    return entries;
}

TEST(DirSearch, ReturnsDotEntriesFilesAndDirectories)
{
    TempDir tmp;
    test::WriteFile(tmp / "d/a.txt", "a");
    test::WriteFile(tmp / "d/noext", "n");
    test::MakeDirs(tmp / "d/sub.dir");
    const std::map<std::string, EntryKind> expected = {
        {".", EntryKind::Directory},      {"..", EntryKind::Directory},    {"a.txt", EntryKind::Regular},
        {"noext", EntryKind::Regular},    {"sub.dir", EntryKind::Directory},
    };
    EXPECT_EQ(Entries(tmp / "d"), expected);
    EXPECT_EQ(Entries(tmp / "d/"), expected) << "a trailing separator";
}

TEST(DirSearch, MissingDirectoryCannotBeOpened)
{
    TempDir tmp;
    test::WriteFile(tmp / "file", "f");
    DirSearch search;
    // errno is cleared first so that the ENOENT checked next can only come from this Open.
    errno = 0;
    EXPECT_FALSE(search.Open(tmp / "missing"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(search.Open(tmp / "file"));
    DirEntry entry;
    EXPECT_FALSE(search.Next(entry)) << "nothing stays open";
}

TEST(DirSearch, IdentityNamesTheDirectoryNotThePath)
{
    TempDir tmp;
    test::MakeDirs(tmp / "d/sub");
    DirSearch a, b, c;
    ASSERT_TRUE(a.Open(tmp / "d"));
    // "d/sub/.." reaches d by another spelling, so its identity must equal a's, while d/sub is a
    // different directory.
    ASSERT_TRUE(b.Open(tmp / "d/sub/.."));
    ASSERT_TRUE(c.Open(tmp / "d/sub"));
    EXPECT_EQ(a.Identity(), b.Identity());
    EXPECT_FALSE(a.Identity() == c.Identity());
}

}  // namespace
}  // namespace ferrix
