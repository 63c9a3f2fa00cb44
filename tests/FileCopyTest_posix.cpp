#include <algorithm>
#include <cerrno>
#include <iterator>
#include <functional>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <span>
#include <unistd.h>
#include <vector>

#include "TempTree.h"
#include "system/FileCopy.h"
#include "system/SubmissionRing_posix.h"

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

constexpr uid_t kNobody = 65534;

void Own(const std::string& path, uid_t owner, gid_t group)
{
    if (lchown(path.c_str(), owner, group) != 0)
        throw std::runtime_error("cannot chown " + path);
}

// A process id that no process has now: a child's that has ended.
pid_t EndedProcess()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// Copies `source` to `relative` below `target` (replacing) in a child process that
// runs as the user and group `who`. Returns the copy's errno value.
int CopyAs(uid_t who, const std::string& source, const std::string& target, const std::string& relative)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(who, who, who) != 0 || setresuid(who, who, who) != 0)
            _exit(255);
        FileCopier copier(target);
        _exit(copier.Copy(source, relative, true));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
// stands for, sticky bit included, whatever the umask (as a file does), and no
// set-id bits, once the run ends: a copy of a private folder is not readable by
// others, a shared one stays shared. While the run fills a folder, it is open to
// its owner, so that even a read-only folder's files arrive, and closed to others'
// writes. A folder that was there is left as it is.
TEST(FileCopy, NewFoldersTakeTheirSourceFoldersPermissionBits)
{
    struct Case {
        const char* dir;
        mode_t mode;
        mode_t expected;
    } const cases[] = {
        {"private", 0700, 0700}, {"group", 0750, 0750},   {"open", 0777, 0777},
        {"readonly", 0555, 0555}, {"setgid", 02750, 0750}, {"sticky", 01777, 01777},
    };
    TempDir tmp;
    test::MakeDirs(tmp / "dst/existing");
    test::SetMode(tmp / "dst/existing", 0777);
    WriteFile(tmp / "src/existing/f", "f");
    test::SetMode(tmp / "src/existing", 0700);
    const mode_t saved = umask(077);
    FileCopier copier(tmp / "dst");
    EXPECT_EQ(copier.Copy(tmp / "src/existing/f", "existing/f", true), 0);
    for (const Case& c : cases) {
        const std::string dir = c.dir;
        WriteFile(tmp / ("src/" + dir + "/inner/f"), "f");
        test::SetMode(tmp / ("src/" + dir + "/inner"), c.mode);
        test::SetMode(tmp / ("src/" + dir), c.mode);
        EXPECT_EQ(copier.Copy(tmp / ("src/" + dir + "/inner/f"), dir + "/inner/f", true), 0) << dir;
        EXPECT_EQ(Stat(tmp / ("dst/" + dir)).st_mode & 022, 0u) << dir << " while the run fills it";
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

// Bytes that differ from one place to the next, so that a piece copied to the wrong
// place shows.
std::string Pattern(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 4093 + seed) & 0xff);
    return bytes;
}

// A large file copies in pieces with the pause hook called between them, and arrives
// whole: copied by the kernel, as its data ranges around a hole, and read and written
// by the copier where the kernel does not copy between the two file systems.
TEST(FileCopy, LargeFilesCopyInPiecesWithPausesBetween)
{
    TempDir tmp;
    const std::string shm = "/dev/shm";
    std::optional<TempDir> elsewhere;  // another file system than the target's
    if (access(shm.c_str(), W_OK) == 0 && Stat(shm).st_dev != Stat(tmp.Path()).st_dev)
        elsewhere.emplace(shm);
    constexpr std::size_t kLarge = 40 << 20;
    WriteFile(tmp / "src/dense", Pattern(kLarge, 1));
    const std::string sparse = tmp / "src/sparse";
    std::string sparseContent(kLarge, '\0');
    {
        const std::string head = Pattern(12 << 20, 2), tail = Pattern(12 << 20, 3);
        sparseContent.replace(0, head.size(), head);
        sparseContent.replace(kLarge - tail.size(), tail.size(), tail);
        WriteFile(sparse, "");
        const int fd = open(sparse.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
        ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), kLarge - tail.size()), static_cast<ssize_t>(tail.size()));
        close(fd);
    }
    struct Case {
        const char* what;
        std::string source;
        std::string content;
    };
    std::vector<Case> cases{{"by the kernel", tmp / "src/dense", Pattern(kLarge, 1)},
                            {"around a hole", sparse, sparseContent}};
    if (elsewhere) {
        WriteFile(*elsewhere / "other", Pattern(kLarge, 4));
        cases.push_back({"between file systems", *elsewhere / "other", Pattern(kLarge, 4)});
    }
    test::MakeDirs(tmp / "dst");
    FileCopier copier(tmp / "dst");
    int pauses = 0;
    copier.SetPauseHook([&] { ++pauses; });
    for (const Case& c : cases) {
        pauses = 0;
        ASSERT_EQ(copier.Copy(c.source, c.what, true), 0) << c.what;
        EXPECT_GE(pauses, 2) << c.what;
        EXPECT_TRUE(ReadFile(test::Join(tmp / "dst", c.what)) == c.content) << c.what << ": the copy differs";
    }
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

// Root replacing a file that another user owns (or planted: `touch id_key` in a
// folder of theirs) gives the copy that file's owner and group only where they
// could read the source by its bits; otherwise the copy is root's, as a new file
// is. Set-id bits are never carried.
TEST(FileCopy, AReplacedFileKeepsItsOwnerOnlyWhereTheOwnerCouldReadTheSource)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving files to other users needs root";
    struct Case {
        const char* name;
        uid_t sourceOwner;
        gid_t sourceGroup;
        mode_t sourceMode;
        uid_t oldOwner;
        gid_t oldGroup;
        uid_t owner;  // of the copy
        gid_t group;
    } const cases[] = {
        {"root-private-into-users", 0, 0, 0600, kNobody, kNobody, 0, 0},
        {"root-group-readable-into-users", 0, 0, 0640, kNobody, kNobody, 0, 0},
        {"users-own", kNobody, kNobody, 0600, kNobody, kNobody, kNobody, kNobody},
        {"users-own-into-another-group", kNobody, kNobody, 0640, kNobody, 100, 0, 0},
        {"users-own-private-into-another-group", kNobody, kNobody, 0600, kNobody, 100, kNobody, 100},
        {"readable-by-all", 0, 0, 0644, kNobody, 100, kNobody, 100},
        {"set-uid-readable-by-all", 0, 0, 04755, kNobody, kNobody, kNobody, kNobody},
    };
    TempDir tmp;
    test::MakeDirs(tmp / "dst");
    FileCopier copier(tmp / "dst");
    for (const Case& c : cases) {
        const std::string source = tmp / ("src/" + std::string(c.name)), target = tmp / ("dst/" + std::string(c.name));
        WriteFile(source, "secret");
        Own(source, c.sourceOwner, c.sourceGroup);
        test::SetMode(source, c.sourceMode);
        WriteFile(target, "");
        Own(target, c.oldOwner, c.oldGroup);
        ASSERT_EQ(copier.Copy(source, c.name, true), 0) << c.name;
        const struct stat st = Stat(target);
        EXPECT_EQ(st.st_uid, c.owner) << c.name;
        EXPECT_EQ(st.st_gid, c.group) << c.name;
        EXPECT_EQ(st.st_mode & 07777, c.sourceMode & 0777) << c.name;
        EXPECT_EQ(ReadFile(target), "secret") << c.name;
    }
}

// A new file in a folder that hands its group down (set-group-id) gets that group only
// where its members could read the source; else the process's group, so that root's
// group-readable file does not go to a user's group.
TEST(FileCopy, ASetGroupFolderHandsItsGroupOnlyWhereItCouldReadTheSource)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a folder of another group needs root";
    struct Case {
        const char* name;
        mode_t sourceMode;
        gid_t group;  // of the copy
    } const cases[] = {{"group-readable", 0640, 0}, {"private", 0600, 100}, {"readable-by-all", 0644, 100}};
    TempDir tmp;
    test::MakeDirs(tmp / "dst/shared");
    Own(tmp / "dst/shared", kNobody, 100);
    test::SetMode(tmp / "dst/shared", 02775);
    FileCopier copier(tmp / "dst");
    for (const Case& c : cases) {
        WriteFile(tmp / ("src/" + std::string(c.name)), "secret", c.sourceMode);
        test::SetMode(tmp / ("src/" + std::string(c.name)), c.sourceMode);
        ASSERT_EQ(copier.Copy(tmp / ("src/" + std::string(c.name)), "shared/" + std::string(c.name), true), 0);
        EXPECT_EQ(Stat(tmp / ("dst/shared/" + std::string(c.name))).st_gid, c.group) << c.name;
    }
}

// A user rewriting in place (no temporary can be made in a folder closed to them)
// a file that another user owns and leaves open to writes: its owner, group and
// bits stay, so the rewrite is refused when they would let anyone read what the
// source kept from them.
TEST(FileCopy, InPlaceRewriteNeverHandsTheDataToTheFilesOwner)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a second user needs root";
    TempDir tmp;
    test::SetMode(tmp.Path(), 0755);
    WriteFile(tmp / "src/private", "secret", 0600);
    WriteFile(tmp / "src/public", "public", 0644);
    Own(tmp / "src", kNobody, kNobody);
    Own(tmp / "src/private", kNobody, kNobody);
    Own(tmp / "src/public", kNobody, kNobody);
    WriteFile(tmp / "dst/closed/private", "old", 0666);
    WriteFile(tmp / "dst/closed/public", "old", 0666);
    test::SetMode(tmp / "dst/closed/private", 0666);  // whatever the umask
    test::SetMode(tmp / "dst/closed/public", 0666);

    EXPECT_EQ(CopyAs(kNobody, tmp / "src/private", tmp / "dst", "closed/private"), EACCES);
    EXPECT_EQ(ReadFile(tmp / "dst/closed/private"), "old");
    EXPECT_EQ(CopyAs(kNobody, tmp / "src/public", tmp / "dst", "closed/public"), 0);
    EXPECT_EQ(ReadFile(tmp / "dst/closed/public"), "public");
}

// A copy killed between naming its temporary and renaming it leaves the temporary;
// the next run that names temporaries in that folder removes it, and only what is
// certainly such a leftover: a plain file of its own, named exactly so, of a process
// that has ended, last changed before the run began. Links (hard or symbolic),
// folders, other names, a live process's file, one changed during the run and other
// folders stay.
TEST(FileCopy, TemporariesThatACrashLeftAreRemovedByTheNextReplace)
{
    TempDir tmp;
    const std::string ended = std::to_string(EndedProcess());
    const std::string alive = std::to_string(getppid());
    WriteFile(tmp / "src/a", "new");
    WriteFile(tmp / "precious", "precious");
    WriteFile(tmp / "dst/a", "old");
    const std::vector<std::string> kept = {
        ".ferrix-" + ended + "-2.tmp",  // a hard link to another file
        ".ferrix-" + ended + "-3.tmp",  // a symbolic link
        ".ferrix-" + ended + "-4.tmp",  // a folder
        ".ferrix-" + alive + "-1.tmp",
        ".ferrix-" + ended + "-1.tmp.old",
        ".ferrix-0" + ended + "-1.tmp",
        ".ferrix-" + ended + "-x.tmp",
        "sub/.ferrix-" + ended + "-1.tmp",
    };
    WriteFile(tmp / ("dst/.ferrix-" + ended + "-1.tmp"), "left by a crash");
    ASSERT_EQ(link((tmp / "precious").c_str(), (tmp / ("dst/" + kept[0])).c_str()), 0);
    ASSERT_EQ(symlink((tmp / "precious").c_str(), (tmp / ("dst/" + kept[1])).c_str()), 0);
    test::MakeDirs(tmp / ("dst/" + kept[2]));
    for (std::size_t i = 3; i < kept.size(); ++i)
        WriteFile(tmp / ("dst/" + kept[i]), "not a leftover");
    FileCopier copier(tmp / "dst");
    WriteFile(tmp / ("dst/.ferrix-" + ended + "-5.tmp"), "changed during the run");

    ASSERT_EQ(copier.Copy(tmp / "src/a", "a", true), 0);
    EXPECT_EQ(ReadFile(tmp / "dst/a"), "new");
    EXPECT_FALSE(Exists(tmp / ("dst/.ferrix-" + ended + "-1.tmp")));
    struct stat st;
    for (const std::string& name : kept)
        EXPECT_EQ(lstat((tmp / ("dst/" + name)).c_str(), &st), 0) << name;
    EXPECT_TRUE(Exists(tmp / ("dst/.ferrix-" + ended + "-5.tmp")));
    EXPECT_EQ(ReadFile(tmp / "precious"), "precious");
}

}  // namespace
}  // namespace ferrix

namespace ferrix {
namespace {

// What a target tree holds, entry by entry: type, bits, owner, size, time and content.
std::vector<std::string> TreeState(const std::string& root)
{
    std::vector<std::string> state;
    for (const std::string& entry : TreeListing(root)) {
        const std::string path = root + "/" + entry;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            throw std::runtime_error("cannot stat " + path);
        std::string line = entry + " mode " + std::to_string(st.st_mode) + " owner " + std::to_string(st.st_uid) +
                           ":" + std::to_string(st.st_gid);
        if (S_ISREG(st.st_mode))
            line += " size " + std::to_string(st.st_size) + " time " + std::to_string(st.st_mtim.tv_sec) + "." +
                    std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(std::hash<std::string>()(ReadFile(path)));
        state.push_back(line);
    }
    return state;
}

// A source tree with a file of every kind a run meets, and a target that already
// holds some of them, or something else in their place.
struct BatchFixture {
    TempDir tmp;
    std::vector<std::pair<std::string, EntryKind>> files;  // relative paths below src, as listed

    BatchFixture()
    {
        const auto add = [&](const std::string& relative, std::string_view content, mode_t mode, long time) {
            WriteFile(tmp / ("src/" + relative), content, mode);
            test::SetTimes(tmp / ("src/" + relative), time, 123456789);
            files.emplace_back(relative, EntryKind::Regular);
        };
        for (int i = 0; i < 150; ++i)
            add("many/f" + std::to_string(i), "content " + std::to_string(i), i % 2 ? 0640 : 0604, 1000000 + i);
        add("empty", "", 0644, 2000000);
        add("large", std::string(300 * 1024, 'L'), 0644, 2000001);
        add("exists", "new", 0644, 2000002);
        add("read-only", "new", 0644, 2000003);
        add("dir-in-way", "new", 0644, 2000004);
        add("link-in-way", "new", 0644, 2000005);
        add("deep/er/file", "deep", 0600, 2000006);
        add("linked-folder/file", "through a link?", 0644, 2000007);
        add("vanished", "gone", 0644, 2000008);
        files.emplace_back("fifo", EntryKind::Special);
        files.emplace_back("dangling", EntryKind::Dangling);
        files.emplace_back("changed-to-fifo", EntryKind::Regular);
        if (mkfifo((tmp / "src/fifo").c_str(), 0644) != 0 || mkfifo((tmp / "src/changed-to-fifo").c_str(), 0644) != 0 ||
            unlink((tmp / "src/vanished").c_str()) != 0)
            throw std::runtime_error("cannot make the special files below " + tmp.Path());
    }

    // A target as a run finds it: some names taken, a link where a folder belongs.
    std::string Target(const std::string& name)
    {
        const std::string target = tmp / name;
        WriteFile(target + "/exists", "old");
        WriteFile(target + "/read-only", "old", 0444);
        test::SetTimes(target + "/exists", 3000000);
        test::SetTimes(target + "/read-only", 3000000);
        test::MakeDirs(target + "/dir-in-way");
        test::MakeDirs(tmp / (name + "-elsewhere"));
        EXPECT_EQ(symlink("exists", (target + "/link-in-way").c_str()), 0);
        EXPECT_EQ(symlink((tmp / (name + "-elsewhere")).c_str(), (target + "/linked-folder").c_str()), 0);
        return target;
    }

    std::string source = tmp / "src";
};

// Jobs whose strings outlive them.
struct JobList {
    std::vector<std::string> sources;
    std::vector<CopyJob> jobs;
    explicit JobList(const BatchFixture& fixture)
    {
        for (const auto& [relative, kind] : fixture.files)
            sources.push_back(fixture.source + "/" + relative);
        for (std::size_t i = 0; i < sources.size(); ++i)
            jobs.push_back({sources[i], fixture.files[i].first, fixture.files[i].second, 0, false, {}});
    }
};

// A batch leaves the target, file by file, exactly as copying its files one after
// another does, and tells each file's result alike: new, empty, large, replaced,
// refused, skipped, special and vanished files, a folder reached through a link.
// The suite runs once with the batches through the kernel's ring (FERRIX_IO_URING=1)
// and once without.
TEST(FileCopyBatch, LeavesWhatCopyingOneByOneLeaves)
{
    for (const bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "replacing" : "skipping existing files");
        BatchFixture fixture;
        const std::string single = fixture.Target("one-by-one");
        const std::string batched = fixture.Target("batched");
        JobList expected(fixture), got(fixture);
        {
            FileCopier copier(single);
            for (CopyJob& job : expected.jobs) {
                job.skipped = !replace && copier.TargetFileExists(job.relative);
                if (!job.skipped)
                    job.error = copier.Copy(job.source, job.relative, replace, job.kind);
            }
        }
        {
            FileCopier copier(batched);
            const std::size_t warm = 2;  // what the copier learns of the file systems from its first files
            copier.CopyBatch(std::span(got.jobs).first(warm), replace);
            copier.CopyBatch(std::span(got.jobs).subspan(warm), replace);
            const bool ringAsked = getenv("FERRIX_IO_URING") && std::string(getenv("FERRIX_IO_URING")) == "1";
            if (ringAsked && SubmissionRing::Open(8))
                EXPECT_GE(copier.BatchedFiles(), 150u) << "the batches did not go through the ring";
            else
                EXPECT_EQ(copier.BatchedFiles(), 0u);
        }
        for (std::size_t i = 0; i < got.jobs.size(); ++i) {
            SCOPED_TRACE(got.jobs[i].relative);
            EXPECT_EQ(got.jobs[i].error, expected.jobs[i].error);
            EXPECT_EQ(got.jobs[i].skipped, expected.jobs[i].skipped);
        }
        const std::vector<std::string> want = TreeState(single), have = TreeState(batched);
        std::vector<std::string> differ;
        std::set_symmetric_difference(want.begin(), want.end(), have.begin(), have.end(), std::back_inserter(differ));
        EXPECT_EQ(differ, std::vector<std::string>{}) << "entries that differ between the two targets";
        EXPECT_EQ(TreeListing(fixture.tmp / "batched-elsewhere"), std::vector<std::string>{});
        EXPECT_EQ(ReadFile(batched + "/many/f7"), "content 7");
    }
}

}  // namespace
}  // namespace ferrix
