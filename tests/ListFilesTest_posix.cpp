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
