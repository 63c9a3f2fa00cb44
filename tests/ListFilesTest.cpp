#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TempTree.h"
#include "copy/ListFiles.h"

namespace ferrix {
namespace {

using test::MakeDirs;
using test::TempDir;
using test::WriteFile;

std::vector<std::string> Listed(const std::string& dir, bool recurse, const std::string& mask = "*.*",
                                std::vector<std::string>* unreadable = nullptr)
{
    FileList list;
    ListFiles(list, dir, mask, recurse, unreadable);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < list.Count(); ++i)
        paths.emplace_back(list[i]);
    return paths;
}

// The names of `dir` in the directory's own order, as readdir returns them.
std::vector<std::string> NativeOrder(const std::string& dir)
{
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d)
        throw std::runtime_error("cannot open " + dir);
    while (const dirent* e = readdir(d))
        names.emplace_back(e->d_name);
    closedir(d);
    return names;
}

// Files of `dir` (prefixed with `prefix`), in native order, among `wanted`.
std::vector<std::string> InNativeOrder(const std::string& dir, const std::string& prefix,
                                       std::initializer_list<const char*> wanted)
{
    std::vector<std::string> result;
    for (const std::string& name : NativeOrder(dir))
        for (const char* w : wanted)
            if (name == w)
                result.push_back(prefix + name);
    return result;
}

TEST(ListFiles, SubtreesComeBeforeTheDirectorysOwnFiles)
{
    TempDir tmp;
    const std::string src = tmp / "src";
    WriteFile(src + "/a.txt", "a");
    WriteFile(src + "/b.txt", "b");
    WriteFile(src + "/sub/x.txt", "x");
    WriteFile(src + "/sub/deeper/y.txt", "y");

    std::vector<std::string> expected = {src + "/sub/deeper/y.txt", src + "/sub/x.txt"};
    for (const std::string& own : InNativeOrder(src, src + "/", {"a.txt", "b.txt"}))
        expected.push_back(own);
    EXPECT_EQ(Listed(src, true), expected);
    EXPECT_EQ(Listed(src + "/", true), expected) << "a trailing separator is not doubled";
}

TEST(ListFiles, WithoutRecursionOnlyTheDirectorysOwnFiles)
{
    TempDir tmp;
    const std::string src = tmp / "src";
    WriteFile(src + "/a.txt", "a");
    WriteFile(src + "/sub/x.txt", "x");
    EXPECT_EQ(Listed(src, false), std::vector<std::string>{src + "/a.txt"});
}

TEST(ListFiles, DotDirectoriesAreSkippedButDotFilesListed)
{
    TempDir tmp;
    const std::string src = tmp / "src";
    WriteFile(src + "/.profile", "p");
    WriteFile(src + "/.git/config", "c");
    WriteFile(src + "/.git/objects/o", "o");
    WriteFile(src + "/sub/.keep", "k");
    MakeDirs(src + "/empty");
    EXPECT_EQ(Listed(src, true), (std::vector<std::string>{src + "/sub/.keep", src + "/.profile"}));
}

TEST(ListFiles, MaskSelectsFilesButNotSubdirectories)
{
    TempDir tmp;
    const std::string src = tmp / "src";
    WriteFile(src + "/a.txt", "a");
    WriteFile(src + "/b.log", "b");
    WriteFile(src + "/logs.d/c.txt", "c");
    EXPECT_EQ(Listed(src, true, "*.txt"), (std::vector<std::string>{src + "/logs.d/c.txt", src + "/a.txt"}));
    EXPECT_EQ(Listed(src, true, "").size(), 3u) << "an empty mask means every file";
}

TEST(ListFiles, DirectoryThatCannotBeSearchedAddsNothingAndIsReported)
{
    TempDir tmp;
    std::vector<std::string> unreadable;
    EXPECT_TRUE(Listed(tmp / "missing", true, "*.*", &unreadable).empty());
    EXPECT_EQ(unreadable, std::vector<std::string>{tmp / "missing"});
}

TEST(ListFiles, LinksAreFollowedButALoopEnds)
{
    TempDir tmp;
    const std::string src = tmp / "src";
    WriteFile(src + "/sub/f.txt", "f");
    WriteFile(tmp / "outside/o.txt", "o");
    ASSERT_EQ(symlink("..", (src + "/sub/loop").c_str()), 0);
    ASSERT_EQ(symlink((tmp / "outside").c_str(), (src + "/linked").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (src + "/dangling").c_str()), 0);

    FileList list;
    ListFiles(list, src, "*.*", true);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        paths.emplace_back(list[i]);
        if (paths.back().ends_with("/dangling")) {
            EXPECT_EQ(list.Kind(i), EntryKind::Dangling);
        }
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{src + "/dangling", src + "/linked/o.txt", src + "/sub/f.txt"}));
}

TEST(ListFiles, SpecialFilesAreListedAsSuch)
{
    TempDir tmp;
    const std::string src = tmp / "src";
    MakeDirs(src);
    ASSERT_EQ(mkfifo((src + "/pipe").c_str(), 0644), 0);
    FileList list;
    ListFiles(list, src, "*.*", true);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Kind(0), EntryKind::Special);
}

}  // namespace
}  // namespace ferrix
