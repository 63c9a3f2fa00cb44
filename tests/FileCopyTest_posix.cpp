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
    test::MakeDirs(tmp / "dst");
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

// A link where a folder below the target is needed is never followed, whether it
// leads out of the target or stays inside, was planted before the copy or swapped
// in for a folder the copier has used: nothing outside the target changes, not even
// by a folder made through the link, and the link itself stays.
TEST(FileCopy, FoldersBelowTheTargetAreNeverReachedThroughLinks)
{
    TempDir tmp;
    WriteFile(tmp / "src/x", "new");
    WriteFile(tmp / "elsewhere/x", "precious");
    test::MakeDirs(tmp / "dst/real");
    ASSERT_EQ(symlink((tmp / "elsewhere").c_str(), (tmp / "dst/conf").c_str()), 0);
    ASSERT_EQ(symlink("real", (tmp / "dst/inside").c_str()), 0);
    FileCopier copier(tmp / "dst");
    for (const char* relative : {"conf/x", "conf/new/x", "inside/x", "real/../conf/x"}) {
        EXPECT_NE(copier.Copy(tmp / "src/x", relative, true), 0) << relative;
        EXPECT_FALSE(copier.TargetFileExists(relative)) << relative;
    }

    ASSERT_EQ(copier.Copy(tmp / "src/x", "used/x", true), 0);
    ASSERT_EQ(copier.Copy(tmp / "src/x", "other/x", true), 0);
    ASSERT_EQ(rename((tmp / "dst/used").c_str(), (tmp / "moved").c_str()), 0);
    ASSERT_EQ(symlink((tmp / "elsewhere").c_str(), (tmp / "dst/used").c_str()), 0);
    EXPECT_NE(copier.Copy(tmp / "src/x", "used/y", true), 0) << "swapped in";

    EXPECT_EQ(TreeListing(tmp / "elsewhere"), std::vector<std::string>{"x"});
    EXPECT_EQ(ReadFile(tmp / "elsewhere/x"), "precious");
    EXPECT_EQ(TreeListing(tmp / "dst/real"), std::vector<std::string>{});
    struct stat st;
    ASSERT_EQ(lstat((tmp / "dst/conf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A folder that the copy makes has the permission bits of the source folder it
// stands for, under the umask and without set-id bits, once the run ends: a copy
// of a private folder is not readable by others. While the run fills a folder, it
// is open to its owner, so that even a read-only folder's files arrive. A folder
// that was there is left as it is.
TEST(FileCopy, NewFoldersTakeTheirSourceFoldersPermissionBits)
{
    struct Case {
        const char* dir;
        mode_t mode;
        mode_t expected;
    } const cases[] = {
        {"private", 0700, 0700}, {"group", 0750, 0750}, {"open", 0777, 0755},
        {"readonly", 0555, 0555}, {"setgid", 02750, 0750},
    };
    TempDir tmp;
    test::MakeDirs(tmp / "dst/existing");
    test::SetMode(tmp / "dst/existing", 0777);
    WriteFile(tmp / "src/existing/f", "f");
    test::SetMode(tmp / "src/existing", 0700);
    const mode_t saved = umask(022);
    FileCopier copier(tmp / "dst");
    EXPECT_EQ(copier.Copy(tmp / "src/existing/f", "existing/f", true), 0);
    for (const Case& c : cases) {
        const std::string dir = c.dir;
        WriteFile(tmp / ("src/" + dir + "/inner/f"), "f");
        test::SetMode(tmp / ("src/" + dir + "/inner"), c.mode);
        test::SetMode(tmp / ("src/" + dir), c.mode);
        EXPECT_EQ(copier.Copy(tmp / ("src/" + dir + "/inner/f"), dir + "/inner/f", true), 0) << dir;
    }
    EXPECT_EQ(copier.Flush(), 0);
    umask(saved);

    for (const Case& c : cases) {
        const std::string dir = c.dir;
        EXPECT_EQ(Stat(tmp / ("dst/" + dir)).st_mode & 07777, c.expected) << dir;
        EXPECT_EQ(Stat(tmp / ("dst/" + dir + "/inner")).st_mode & 07777, c.expected) << dir << "/inner";
        EXPECT_EQ(ReadFile(tmp / ("dst/" + dir + "/inner/f")), "f") << dir;
    }
    EXPECT_EQ(Stat(tmp / "dst/existing").st_mode & 07777, 0777u);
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
