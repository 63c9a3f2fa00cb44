#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TempTree.h"
#include "system/FileCopy.h"

namespace ferrix {
namespace {

using test::Exists;
using test::ReadFile;
using test::TempDir;
using test::TreeListing;
using test::WriteFile;

struct stat Stat(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + path);
    return st;
}

// Names a POSIX file system allows and Windows does not: control characters.
TEST(FileCopy, ByteExactNames)
{
    TempDir tmp;
    const std::string name = "caf\xe9 \x1b-\n.txt";  // Latin-1 byte, ESC, newline
    WriteFile(tmp / ("src/" + name), "latin");
    test::MakeDirs(tmp / "dst");
    FileCopier copier(tmp / "dst");
    EXPECT_EQ(copier.Copy(tmp / ("src/" + name), name, true), 0);
    EXPECT_EQ(ReadFile(tmp / ("dst/" + name)), "latin");
}

TEST(FileCopy, FlushReachesEveryTargetFileSystem)
{
    TempDir tmp;
    WriteFile(tmp / "src/a", "a");
    test::MakeDirs(tmp / "dst");
    FileCopier copier(tmp / "dst");
    EXPECT_EQ(copier.Flush(), 0) << "nothing copied yet";
    ASSERT_EQ(copier.Copy(tmp / "src/a", "a", true), 0);
    EXPECT_EQ(copier.Flush(), 0);
}

TEST(FileCopy, RefusesTheSameFileReachedByLinks)
{
    TempDir tmp;
    WriteFile(tmp / "src/a", "source");
    ASSERT_EQ(link((tmp / "src/a").c_str(), (tmp / "src/hardlink").c_str()), 0);
    ASSERT_EQ(symlink((tmp / "src").c_str(), (tmp / "viasymlink").c_str()), 0);

    FileCopier copier(tmp / "src");
    EXPECT_EQ(copier.Copy(tmp / "src/a", "hardlink", true), EINVAL) << "same file by a hard link";
    FileCopier viaLink(tmp / "viasymlink");
    EXPECT_EQ(viaLink.Copy(tmp / "src/a", "a", true), EINVAL) << "same file by a linked directory";
    EXPECT_EQ(ReadFile(tmp / "src/a"), "source");
    EXPECT_EQ(TreeListing(tmp / "src"), (std::vector<std::string>{"a", "hardlink"}));
}

TEST(FileCopy, SpecialFilesAreNeverRead)
{
    TempDir tmp;
    test::MakeDirs(tmp / "src");
    ASSERT_EQ(mkfifo((tmp / "src/pipe").c_str(), 0644), 0);
    FileCopier copier(tmp / "dst");
    // Listed as a plain file (the listing may be stale): the open must not block.
    EXPECT_EQ(copier.Copy(tmp / "src/pipe", "pipe", true, EntryKind::Regular), EINVAL);
    EXPECT_EQ(copier.Copy(tmp / "src/pipe", "pipe", true, EntryKind::Special), EINVAL);
    EXPECT_FALSE(Exists(tmp / "dst/pipe"));
}

TEST(FileCopy, LinksInTheTargetAreReplacedNotWrittenThrough)
{
    TempDir tmp;
    WriteFile(tmp / "src/a", "new");
    WriteFile(tmp / "elsewhere", "precious");
    test::MakeDirs(tmp / "dst");
    ASSERT_EQ(symlink((tmp / "elsewhere").c_str(), (tmp / "dst/a").c_str()), 0);
    FileCopier copier(tmp / "dst");
    ASSERT_EQ(copier.Copy(tmp / "src/a", "a", true), 0);
    EXPECT_EQ(ReadFile(tmp / "elsewhere"), "precious");
    struct stat st;
    ASSERT_EQ(lstat((tmp / "dst/a").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(FileCopy, SparseFilesKeepTheirHoles)
{
    TempDir tmp;
    const std::string path = tmp / "src/sparse";
    WriteFile(path, "");
    {
        const int fd = open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "head", 4, 0), 4);
        ASSERT_EQ(pwrite(fd, "tail", 4, 64 << 20), 4);
        close(fd);
    }
    if (Stat(path).st_blocks * 512 >= Stat(path).st_size)
        GTEST_SKIP() << "this file system does not keep holes";
    test::MakeDirs(tmp / "dst");
    FileCopier copier(tmp / "dst");
    ASSERT_EQ(copier.Copy(path, "sparse", true), 0);
    const struct stat st = Stat(tmp / "dst/sparse");
    EXPECT_EQ(st.st_size, (64 << 20) + 4);
    EXPECT_LT(st.st_blocks * 512, 1 << 20) << "the hole was written out";
    const std::string copy = ReadFile(tmp / "dst/sparse");
    EXPECT_EQ(copy.substr(0, 4), "head");
    EXPECT_EQ(copy.substr(64 << 20), "tail");
}

// A write that fails half-way (here: the file size limit) leaves neither a partial
// file nor a temporary behind, and the old target as it was.
TEST(FileCopy, FailureHalfWayKeepsTheOldTarget)
{
    TempDir tmp;
    WriteFile(tmp / "src/big", std::string(256 * 1024, 'n'));
    WriteFile(tmp / "dst/big", "old");
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    FileCopier copier(tmp / "dst");
    const int error = copier.Copy(tmp / "src/big", "big", true);
    const int errorNew = copier.Copy(tmp / "src/big", "new", true);

    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(errorNew, EFBIG);
    EXPECT_EQ(ReadFile(tmp / "dst/big"), "old");
    EXPECT_EQ(TreeListing(tmp / "dst"), std::vector<std::string>{"big"});
}

}  // namespace
}  // namespace ferrix
