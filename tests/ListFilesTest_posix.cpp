#include <algorithm>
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

// Each level links twice to the next: a listing that entered every link would
// list the last level's file 2^12 times. Every directory is read once, through
// whichever link reaches it first.
TEST(ListFiles, LinksThatFanOutListEachDirectoryOnce)
{
    TempDir tmp;
    constexpr int kLevels = 12;
    for (int level = 0; level <= kLevels; ++level) {
        const std::string dir = tmp / ("level" + std::to_string(level));
        WriteFile(dir + "/f" + std::to_string(level), "f");
        for (const char* link : {"/left", "/right"}) {
            if (level < kLevels) {
                ASSERT_EQ(symlink((tmp / ("level" + std::to_string(level + 1))).c_str(), (dir + link).c_str()), 0);
            }
        }
    }
    FileList list;
    std::vector<std::string> unreadable;
    ListFiles(list, tmp / "level0", "*.*", true, &unreadable);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < list.Count(); ++i)
        names.emplace_back(list[i].substr(list[i].rfind('/') + 1));
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected;
    for (int level = 0; level <= kLevels; ++level)
        expected.push_back("f" + std::to_string(level));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(list.Directories().size(), static_cast<std::size_t>(kLevels + 1));
    EXPECT_TRUE(unreadable.empty());
}

std::vector<std::string> SortedListing(const std::string& dir, const std::string& excluded = {})
{
    FileList list;
    ListFiles(list, dir, "*.*", true, nullptr, excluded);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < list.Count(); ++i)
        paths.emplace_back(list[i].substr(dir.size() + 1));
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Each of two folders holds a link to the other's subfolder: whichever the search
// returns first, one link is met before the folder it leads to is reached at its
// own place. Either way both folders are listed where they are. A link to a
// dot-folder, which the walk passes over, is entered.
TEST(ListFiles, AFolderIsListedAtItsOwnPlaceNotAtALinksPlace)
{
    TempDir tmp;
    const std::string src = tmp / "src";
    WriteFile(src + "/one/real1/f1", "1");
    WriteFile(src + "/two/real2/f2", "2");
    WriteFile(src + "/.hidden/h", "h");
    ASSERT_EQ(symlink("../two/real2", (src + "/one/link2").c_str()), 0);
    ASSERT_EQ(symlink((src + "/one/real1").c_str(), (src + "/two/link1").c_str()), 0);
    ASSERT_EQ(symlink(".hidden", (src + "/toHidden").c_str()), 0);

    EXPECT_EQ(SortedListing(src), (std::vector<std::string>{"one/real1/f1", "toHidden/h", "two/real2/f2"}));
}

// Links into the excluded directory (the run's target) are not entered either; the
// target's dot-name keeps the walk from reaching it at its own place.
TEST(ListFiles, LinksIntoTheExcludedDirectoryAreNotEntered)
{
    TempDir tmp;
    const std::string src = tmp / "src";
    WriteFile(src + "/a", "a");
    WriteFile(src + "/.t/sub/old", "old");
    ASSERT_EQ(symlink(".t", (src + "/toTarget").c_str()), 0);
    ASSERT_EQ(symlink(".t/sub", (src + "/toTargetSub").c_str()), 0);

    EXPECT_EQ(SortedListing(src, src + "/.t"), std::vector<std::string>{"a"});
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
