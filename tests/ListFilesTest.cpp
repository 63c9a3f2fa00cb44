/*
 * Tests the recursive listing against real temporary trees: each test builds files with the tree
 * helpers, runs ListFiles through Listed or directly, and compares the listed paths. In a listing
 * the files of each subdirectory come before the directory's own files, and the own files follow
 * the system's search order, so expectations take that order from NativeOrder instead of sorting.
 * Other tests cover the mask, directories that cannot be searched, an excluded directory and the
 * pause hook.
 */
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include "TempTree.h"
#include "copy/ListFiles.h"
#include "system/PathRules.h"

namespace ferrix {
namespace {

using test::Join;
using test::MakeDirs;
using test::TempDir;
using test::WriteFile;

// Copies every listed path into a vector in listing order, so comparing vectors checks order as
// well as content; by default the mask is "*.*", nothing is reported and nothing is excluded.
std::vector<std::string> Listed(const std::string& dir, bool recurse, const std::string& mask = "*.*",
                                std::vector<std::string>* unreadable = nullptr, const std::string& excluded = {})
{
    FileList list;
    ListFiles(list, dir, mask, recurse, unreadable, excluded);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < list.Count(); ++i)
        paths.emplace_back(list[i]);
    return paths;
}

// The names of `dir` in the directory's own order, as the system's search returns them.
std::vector<std::string> NativeOrder(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

// Files of `dir` (prefixed with `prefix`), in native order, among `wanted`.
std::vector<std::string> InNativeOrder(const std::string& dir, const std::string& prefix,
                                       std::initializer_list<const char*> wanted)
{
    std::vector<std::string> result;
    // The outer loop walks the directory's own order and the inner one only filters, so the result
    // keeps native order, not the order of `wanted`.
    for (const std::string& name : NativeOrder(dir))
        for (const char* w : wanted)
            if (name == w)
                result.push_back(Join(prefix, name));
    return result;
}

TEST(ListFiles, SubtreesComeBeforeTheDirectorysOwnFiles)
{
    TempDir tmp;
    const std::string src = tmp / "src";
    WriteFile(Join(src, "a.txt"), "a");
    WriteFile(Join(src, "b.txt"), "b");
    WriteFile(Join(src, "sub/x.txt"), "x");
    WriteFile(Join(src, "sub/deeper/y.txt"), "y");

    // Each level has one subdirectory, so its order is fixed: the deepest file first, then sub's
    // own, then src's own in native order.
    std::vector<std::string> expected = {Join(src, "sub/deeper/y.txt"), Join(src, "sub/x.txt")};
    for (const std::string& own : InNativeOrder(src, src, {"a.txt", "b.txt"}))
        expected.push_back(own);
    EXPECT_EQ(Listed(src, true), expected);
    // "src/" must still give "src/a.txt", not "src//a.txt", so both calls share one expected list.
    EXPECT_EQ(Listed(src + NativePaths.separator, true), expected) << "a trailing separator is not doubled";
}

TEST(ListFiles, WithoutRecursionOnlyTheDirectorysOwnFiles)
{
    TempDir tmp;
    const std::string src = tmp / "src";
    WriteFile(Join(src, "a.txt"), "a");
    WriteFile(Join(src, "sub/x.txt"), "x");
    EXPECT_EQ(Listed(src, false), std::vector<std::string>{Join(src, "a.txt")});
}

TEST(ListFiles, DotDirectoriesAreSkippedButDotFilesListed)
{
    TempDir tmp;
    const std::string src = tmp / "src";
    WriteFile(Join(src, ".profile"), "p");
    WriteFile(Join(src, ".git/config"), "c");
    WriteFile(Join(src, ".git/objects/o"), "o");
    WriteFile(Join(src, "sub/.keep"), "k");
    MakeDirs(Join(src, "empty"));
    // ".git" and everything below it are passed over, while dot-files are listed; "empty" holds no
    // file and so adds no entry.
    EXPECT_EQ(Listed(src, true), (std::vector<std::string>{Join(src, "sub/.keep"), Join(src, ".profile")}));
}

TEST(ListFiles, MaskSelectsFilesButNotSubdirectories)
{
    TempDir tmp;
    const std::string src = tmp / "src";
    WriteFile(Join(src, "a.txt"), "a");
    WriteFile(Join(src, "b.log"), "b");
    WriteFile(Join(src, "logs.d/c.txt"), "c");
    // "logs.d" fails "*.txt" yet is still entered: the mask picks files, not directories; "b.log"
    // is the one file left out.
    EXPECT_EQ(Listed(src, true, "*.txt"), (std::vector<std::string>{Join(src, "logs.d/c.txt"), Join(src, "a.txt")}));
    EXPECT_EQ(Listed(src, true, "").size(), 3u) << "an empty mask means every file";
}

TEST(ListFiles, DirectoryThatCannotBeSearchedAddsNothingAndIsReported)
{
    TempDir tmp;
    std::vector<std::string> unreadable;
    // The missing directory yields no paths, and its path is reported exactly once.
    EXPECT_TRUE(Listed(tmp / "missing", true, "*.*", &unreadable).empty());
    EXPECT_EQ(unreadable, std::vector<std::string>{tmp / "missing"});
}

// The run's target inside its source is never listed, however deep; the source
// itself as the excluded directory excludes nothing (the copy refuses that case).
TEST(ListFiles, TheExcludedDirectoryIsNotListed)
{
    TempDir tmp;
    const std::string src = tmp / "src";
    WriteFile(Join(src, "a.txt"), "a");
    WriteFile(Join(src, "deep/t/old.txt"), "old");
    WriteFile(Join(src, "deep/t/sub/older.txt"), "older");
    WriteFile(Join(src, "deep/b.txt"), "b");
    const std::vector<std::string> all = Listed(src, true);
    ASSERT_EQ(all.size(), 4u);

    std::vector<std::string> listed = Listed(src, true, "*.*", nullptr, Join(src, "deep/t"));
    // Sorting leaves only membership to compare: "deep/t" and its subdirectory are gone, their
    // siblings remain.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{Join(src, "a.txt"), Join(src, "deep/b.txt")}));
    // Compared unsorted: with the source as the excluded directory, even the order equals the
    // plain listing.
    EXPECT_EQ(Listed(src, true, "*.*", nullptr, src), all);
}

// The pause hook runs while a long listing goes on, in a wide folder as in a tree of
// many small ones, and the listing is the same as without it.
TEST(ListFiles, ThePauseHookRunsDuringALongListing)
{
    TempDir tmp;
    for (int i = 0; i < 300; ++i)
        WriteFile(tmp / ("wide/f" + std::to_string(i)), "x");
    for (int i = 0; i < 150; ++i)
        WriteFile(tmp / ("tree/d" + std::to_string(i / 10) + "/e" + std::to_string(i) + "/f"), "x");
    for (const char* dir : {"wide", "tree"}) {
        FileList list;
        int pauses = 0;
        // The hook only counts its calls; the listing it produces is then checked against one made
        // without a hook.
        ListFiles(list, tmp / dir, "*.*", true, nullptr, {}, [&] { ++pauses; });
        EXPECT_GE(pauses, 2) << dir;
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < list.Count(); ++i)
            paths.emplace_back(list[i]);
        EXPECT_EQ(paths, Listed(tmp / dir, true)) << dir;
    }
}

}  // namespace
}  // namespace ferrix
