#include <cerrno>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

#include "TempTree.h"
#include "system/DirectoryWatch.h"

namespace ferrix {
namespace {

using test::MakeDirs;
using test::TempDir;

// Whether `watch` reports a change within five seconds: some systems tell of a
// change a moment after the call that made it.
bool ChangeReported(DirectoryWatch& watch)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!watch.Changed()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(DirectoryWatch, ReportsSubdirectoriesMadeRenamedAndRemoved)
{
    TempDir tmp;
    DirectoryWatch watch;
    ASSERT_TRUE(watch.Watch(tmp.Path()));
    EXPECT_FALSE(watch.Changed()) << "nothing happened yet";

    MakeDirs(tmp / "made");
    EXPECT_TRUE(ChangeReported(watch)) << "made";
    std::filesystem::rename(tmp / "made", tmp / "renamed");
    EXPECT_TRUE(ChangeReported(watch)) << "renamed";
    MakeDirs(tmp / "renamed/below");
    std::filesystem::remove_all(tmp / "renamed");
    EXPECT_TRUE(ChangeReported(watch)) << "removed";
}

TEST(DirectoryWatch, WatchesOneDirectoryAtATime)
{
    TempDir tmp;
    MakeDirs(tmp / "first");
    MakeDirs(tmp / "second");
    DirectoryWatch watch;
    ASSERT_TRUE(watch.Watch(tmp / "first"));
    ASSERT_TRUE(watch.Watch(tmp / "second"));
    MakeDirs(tmp / "first/new");
    MakeDirs(tmp / "second/new");
    EXPECT_TRUE(ChangeReported(watch));

    watch.Stop();
    MakeDirs(tmp / "second/newer");
    EXPECT_FALSE(watch.Changed()) << "stopped";

    errno = 0;
    EXPECT_FALSE(watch.Watch(tmp / "missing"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(watch.Changed());
}

}  // namespace
}  // namespace ferrix
