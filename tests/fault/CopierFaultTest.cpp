// The file copy itself under faults that strike inside a copy: a read error
// half-way, an error reported by close or by the flush, a crash half-way, and a
// huge sparse file on a small disk. Faults that would hurt the test process run
// in a child copy (tests/fault/CopyChild.cpp) with the fault layer preloaded.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "FaultEnv.h"
#include "FaultRun.h"
#include "system/FileCopy.h"

namespace ferrix::test {
namespace {

// Bytes that differ from offset to offset, so that a partial copy shows.
std::string Pattern(std::size_t size)
{
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    return data;
}

// Copies `from` to `relative` below `root` in a child.
ChildResult ChildCopyBelow(const std::string& from, const std::string& root, const std::string& relative,
                           const std::string& fault = {}, long fileSizeLimit = 0)
{
    return RunChild({BesideThisProgram(FERRIX_COPY_CHILD), from, root, relative}, FaultEnvironment(fault), fileSizeLimit);
}

// Copies `from` to `to` in a child, `to` taken as a name in its directory.
ChildResult ChildCopy(const std::string& from, const std::string& to, const std::string& fault = {},
                      long fileSizeLimit = 0)
{
    const std::size_t slash = to.rfind('/');
    return ChildCopyBelow(from, to.substr(0, slash), to.substr(slash + 1), fault, fileSizeLimit);
}

struct ChildFault {
    const char* name;
    std::string fault;  // FERRIX_FAULT for the fault layer, "" for none
    long fileSizeLimit; // RLIMIT_FSIZE of the child, 0 for none
    bool existing;      // whether the target exists before the copy
    std::string outcome;// the child's report, or the signal that ends it
};

const std::string kData = Pattern(4 << 20);

const ChildFault kChildFaults[] = {
    {"ReadErrorHalfWayNewTarget", "read-eio:/src/data:1048576", 0, false, "copy=5 flush=0\n"},
    {"ReadErrorHalfWayOldTarget", "read-eio:/src/data:1048576", 0, true, "copy=5 flush=0\n"},
    {"CloseReportsEioNewTarget", "close-eio:/dst/", 0, false, "copy=5 flush=0\n"},
    {"CloseReportsEioOldTarget", "close-eio:/dst/", 0, true, "copy=5 flush=0\n"},
    {"KilledHalfWayNewTarget", "read-kill:/src/data:2097152", 0, false, "signal 9"},
    {"KilledHalfWayOldTarget", "read-kill:/src/data:2097152", 0, true, "signal 9"},
    {"FileSizeLimitNewTarget", "", 1 << 20, false, "signal 25"},
    {"FileSizeLimitOldTarget", "", 1 << 20, true, "signal 25"},
};

void PrintTo(const ChildFault& c, std::ostream* out) { *out << c.name; }

class ChildCopyFault : public testing::TestWithParam<ChildFault> {};

// Whatever ends the copy, even a crash, the final name holds the old file or
// nothing, no temporary is left, and a rerun completes the copy.
TEST_P(ChildCopyFault, FinalNameHoldsTheOldFileOrNothing)
{
    const ChildFault& c = GetParam();
    TempDir tmp;
    std::optional<Mount> memory;  // where it can, spares the real disk the flush
    if (MountsUnavailable().empty())
        memory.emplace(Mount::Tmpfs(tmp.Path(), "size=64m"));
    const std::string from = tmp / "src/data", to = tmp / "dst/data";
    WriteFile(from, kData);
    if (c.existing)
        WriteFile(to, "old target");
    else
        MakeDirs(tmp / "dst");

    const ChildResult result = ChildCopy(from, to, c.fault, c.fileSizeLimit);
    const std::string outcome = result.signal ? "signal " + std::to_string(result.signal) : result.output;
    EXPECT_EQ(outcome, c.outcome);
    if (c.existing) {
        EXPECT_EQ(ReadFile(to), "old target");
    } else {
        EXPECT_FALSE(Exists(to));
    }
    EXPECT_EQ(ReadFile(from), kData);
    EXPECT_EQ(Temporaries(tmp / "dst"), std::vector<std::string>{});

    EXPECT_EQ(ChildCopy(from, to).output, "copy=0 flush=0\n");
    EXPECT_EQ(ReadFile(to), kData);
}

INSTANTIATE_TEST_SUITE_P(Faults, ChildCopyFault, testing::ValuesIn(kChildFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// A replace killed after its temporary got its hidden name and before the rename
// (the one step where a crash can leave anything): the old file stands beside the
// complete temporary, and the next run into that folder removes the temporary.
TEST(CopierFault, KilledBeforeTheRenameLeavesATemporaryTheNextRunRemoves)
{
    TempDir tmp;
    const std::string from = tmp / "src/data", to = tmp / "dst/data";
    WriteFile(from, "new");
    WriteFile(to, "old target");
    EXPECT_EQ(ChildCopy(from, to, "rename-kill:.ferrix-").signal, SIGKILL);
    EXPECT_EQ(ReadFile(to), "old target");
    EXPECT_EQ(Temporaries(tmp / "dst").size(), 1u);

    EXPECT_EQ(ChildCopy(from, to).output, "copy=0 flush=0\n");
    EXPECT_EQ(ReadFile(to), "new");
    EXPECT_EQ(Temporaries(tmp / "dst"), std::vector<std::string>{});
}

// A flush that fails is reported; the copy itself stands.
TEST(CopierFault, FlushReportsEio)
{
    TempDir tmp;
    WriteFile(tmp / "src/data", "data");
    MakeDirs(tmp / "dst");
    const ChildResult result = ChildCopy(tmp / "src/data", tmp / "dst/data", "syncfs-eio");
    EXPECT_EQ(result.output, "copy=0 flush=5\n");
    EXPECT_EQ(ReadFile(tmp / "dst/data"), "data");
}

// A flush that waits for the disk lets the caller's window answer meanwhile: the
// pause hook runs while the file systems are flushed (the fault layer's flush waits
// until the hook has opened its FIFO; a flush that never called the hook would wait
// until the child's alarm), and a failed flush is still told.
TEST(CopierFault, AWaitingFlushLetsThePauseHookRun)
{
    TempDir tmp;
    WriteFile(tmp / "src/data", "data");
    MakeDirs(tmp / "dst");
    std::optional<Mount> disk;  // a file system in memory has nothing to wait for: it is flushed at once
    if (struct statfs fs; statfs((tmp / "dst").c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC) {
        FERRIX_NEEDS_MOUNTS();
        disk.emplace(Mount::Ext4Image(tmp / "ext4.img", tmp / "dst", 16));
    }
    const std::string fifo = tmp / "flushing";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const ChildResult waited = RunChild({BesideThisProgram(FERRIX_COPY_CHILD), "--pause", fifo, tmp / "src/data",
                                         tmp / "dst", "data"},
                                        FaultEnvironment("syncfs-wait:" + fifo), 0);
    EXPECT_EQ(waited.output, "copy=0 flush=0 met\n");
    EXPECT_EQ(ReadFile(tmp / "dst/data"), "data");
    const ChildResult failed = RunChild({BesideThisProgram(FERRIX_COPY_CHILD), "--pause", fifo, tmp / "src/data",
                                         tmp / "dst", "again"},
                                        FaultEnvironment("syncfs-eio"), 0);
    EXPECT_EQ(failed.output, "copy=0 flush=5\n");
}

// A file with holes that another program cuts short while it is copied: the copy
// ends where the source now ends, as a file without holes does, and is not padded
// with zeros to the length the source had when the copy began.
TEST(CopierFault, SparseSourceCutShortIsNotPadded)
{
    TempDir tmp;
    std::optional<Mount> memory;
    if (MountsUnavailable().empty())
        memory.emplace(Mount::Tmpfs(tmp.Path(), "size=16m"));
    const std::string from = tmp / "src/data";
    const std::string head = Pattern(1 << 20);
    WriteFile(from, head);
    {
        const int fd = open(from.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "tail", 4, off_t(8) << 20), 4);
        ASSERT_EQ(close(fd), 0);
    }
    struct stat st;
    ASSERT_EQ(stat(from.c_str(), &st), 0);
    if (st.st_blocks * 512 >= st.st_size)
        GTEST_SKIP() << "this file system does not keep holes";
    MakeDirs(tmp / "dst");

    const off_t cut = 512 << 10;
    EXPECT_EQ(ChildCopy(from, tmp / "dst/data", "read-shrink:/src/data:" + std::to_string(cut)).output,
              "copy=0 flush=0\n");
    ASSERT_EQ(stat(from.c_str(), &st), 0);
    ASSERT_EQ(st.st_size, cut) << "the source was not cut short";
    EXPECT_EQ(ReadFile(tmp / "dst/data"), head.substr(0, cut));
}

// Without the single call that opens a folder below the target without links (a
// kernel before 5.6), the copy walks the folders one at a time, as strictly: a
// link is refused, planted folders are made, nothing outside the target changes.
TEST(CopierFault, WithoutOpenat2FoldersAreWalkedWithoutLinks)
{
    TempDir tmp;
    WriteFile(tmp / "src/x", "new");
    WriteFile(tmp / "elsewhere/x", "precious");
    MakeDirs(tmp / "dst");
    ASSERT_EQ(symlink((tmp / "elsewhere").c_str(), (tmp / "dst/conf").c_str()), 0);
    for (const char* relative : {"conf/x", "conf/new/x"}) {
        const std::string output = ChildCopyBelow(tmp / "src/x", tmp / "dst", relative, "no-openat2").output;
        EXPECT_TRUE(output.starts_with("copy=") && !output.starts_with("copy=0 ")) << relative << ": " << output;
    }
    EXPECT_EQ(ChildCopyBelow(tmp / "src/x", tmp / "dst", "made/deep/x", "no-openat2").output, "copy=0 flush=0\n");
    EXPECT_EQ(ReadFile(tmp / "dst/made/deep/x"), "new");
    EXPECT_EQ(TreeListing(tmp / "elsewhere"), std::vector<std::string>{"x"});
    EXPECT_EQ(ReadFile(tmp / "elsewhere/x"), "precious");
}

// A 512 MiB file that is mostly holes fits into an 8 MiB disk, holes kept.
TEST(CopierFault, SparseGiantFitsIntoASmallDisk)
{
    FERRIX_NEEDS_MOUNTS();
    TempDir tmp;
    MakeDirs(tmp / "src");
    MakeDirs(tmp / "dst");
    const Mount src = Mount::Tmpfs(tmp / "src", "size=16m");
    const Mount dst = Mount::Tmpfs(tmp / "dst", "size=8m");
    const off_t size = off_t(512) << 20;
    const std::pair<off_t, std::string> pieces[] = {
        {0, "head"}, {off_t(100) << 20, Pattern(1 << 20)}, {size - 4, "tail"}};
    {
        const int fd = open((tmp / "src/sparse").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0640);
        ASSERT_GE(fd, 0);
        for (const auto& [offset, bytes] : pieces)
            ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
        ASSERT_EQ(close(fd), 0);
    }

    FileCopier copier(tmp / "dst");
    ASSERT_EQ(copier.Copy(tmp / "src/sparse", "sparse", true), 0);
    struct stat st;
    ASSERT_EQ(stat((tmp / "dst/sparse").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, size);
    EXPECT_LT(st.st_blocks * 512, 2 << 20) << "holes were written out";
    const int fd = open((tmp / "dst/sparse").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (const auto& [offset, bytes] : pieces) {
        std::string read(bytes.size(), '\0');
        EXPECT_EQ(pread(fd, read.data(), read.size(), offset), static_cast<ssize_t>(read.size()));
        EXPECT_EQ(read, bytes) << "at " << offset;
    }
    for (const off_t hole : {off_t(4096), off_t(50) << 20, off_t(300) << 20}) {
        char byte = 'x';
        EXPECT_EQ(pread(fd, &byte, 1, hole), 1);
        EXPECT_EQ(byte, '\0') << "at " << hole;
    }
    close(fd);
}

}  // namespace
}  // namespace ferrix::test
