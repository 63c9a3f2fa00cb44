#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

#include "TempTree.h"
#include "system/DirectoryWatch.h"
#include "system/PathRules.h"

namespace ferrix {
namespace {

using test::MakeDirs;
using test::TempDir;

// What `watch` tells within five seconds, waiting on it as an event loop would, until
// it has told each of `expected` (some systems tell a change in several parts).
struct Told {
    std::set<std::string> names;
    bool lost = false;
};
Told TellsWithin(DirectoryWatch& watch, const std::set<std::string>& expected, bool untilLost = false)
{
    Told told;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    const auto done = [&] {
        return std::includes(told.names.begin(), told.names.end(), expected.begin(), expected.end()) &&
               (!untilLost || told.lost);
    };
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        if (!watch.Wait(100))
            continue;
        const DirectoryNews news = watch.Read();
        told.names.insert(news.names.begin(), news.names.end());
        told.lost = told.lost || news.lost;
    }
    return told;
}

TEST(DirectoryWatch, TellsTheNamesOfSubdirectoriesMadeRenamedAndRemoved)
{
    TempDir tmp;
    DirectoryWatch watch;
    ASSERT_TRUE(watch.Watch(tmp.Path()));
    EXPECT_NE(watch.WaitHandle(), -1);
    EXPECT_FALSE(watch.Wait(0)) << "nothing happened yet";
    EXPECT_TRUE(watch.Read().Empty());

    MakeDirs(tmp / "made");
    EXPECT_EQ(TellsWithin(watch, {"made"}).names, std::set<std::string>{"made"});
    std::filesystem::rename(tmp / "made", tmp / "renamed");
    EXPECT_EQ(TellsWithin(watch, {"made", "renamed"}).names, (std::set<std::string>{"made", "renamed"}));
    MakeDirs(tmp / "renamed/below");
    std::filesystem::remove_all(tmp / "renamed");
    const Told removed = TellsWithin(watch, {"renamed"});
    EXPECT_EQ(removed.names, std::set<std::string>{"renamed"}) << "only the directory's own entries";
    if (!NativePaths.drives) {  // Windows tells a removal as lost: see below
        EXPECT_FALSE(removed.lost);
        EXPECT_FALSE(watch.Wait(0)) << "all told";
    }
}

// The watched directory removed with its entries is told as lost, and is gone once
// told: the watch does not keep it pending deletion. Windows tells nothing of an
// empty directory's own removal.
TEST(DirectoryWatch, TellsThatTheDirectoryItselfWent)
{
    TempDir tmp;
    MakeDirs(tmp / "dir/sub");
    DirectoryWatch watch;
    ASSERT_TRUE(watch.Watch(tmp / "dir"));
    std::filesystem::remove_all(tmp / "dir");
    EXPECT_TRUE(TellsWithin(watch, {}, /*untilLost=*/true).lost);
    EXPECT_FALSE(std::filesystem::exists(tmp / "dir"));
}

TEST(DirectoryWatch, WatchesOneDirectoryAtATime)
{
    TempDir tmp;
    MakeDirs(tmp / "first");
    MakeDirs(tmp / "second");
    DirectoryWatch watch;
    ASSERT_TRUE(watch.Watch(tmp / "first"));
    ASSERT_TRUE(watch.Watch(tmp / "second"));
    MakeDirs(tmp / "first/old");
    MakeDirs(tmp / "second/new");
    EXPECT_EQ(TellsWithin(watch, {"new"}).names, std::set<std::string>{"new"});

    watch.Stop();
    EXPECT_EQ(watch.WaitHandle(), -1);
    MakeDirs(tmp / "second/newer");
    EXPECT_FALSE(watch.Wait(100)) << "stopped";
    EXPECT_TRUE(watch.Read().Empty());

    errno = 0;
    EXPECT_FALSE(watch.Watch(tmp / "missing"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(watch.Read().Empty());
}

}  // namespace
}  // namespace ferrix
