// The copy run over sources and targets that fight back: unreadable files and
// directories (for root too), files that vanish or appear during the run, a
// target that is the source, special files, link loops, a FAT target, awkward
// names and paths longer than the system allows.
#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sstream>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "FaultRun.h"
#include "FlushProbe.h"
#include "log/LogLine.h"
#include "system/FileCopy.h"

namespace ferrix::test {
namespace {


mode_t CurrentUmask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Unreadable for root as well: the run works without the capabilities that
// let root pass file permissions.
TEST_F(FaultRun, UnreadableFilesAndDirectoriesAreReportedNotHidden)
{
    Plant(source, {{"ok.txt", "ok"}, {"secret.txt", "secret"}, {"locked/inner.txt", "inner"},
                   {"open/x.txt", "x"}});
    SetMode(source + "/secret.txt", 0);
    SetMode(source + "/locked", 0);
    Lines log;
    {
        const WithoutDacOverride asOrdinaryUser;
        log = Run();
    }
    ExpectSound(log, {{"ok.txt", "ok"}, {"secret.txt", "secret"}, {"open/x.txt", "x"}}, {"secret.txt"});
    EXPECT_EQ(log.front(), "Directory " + source + "/locked could not be read!");
    EXPECT_EQ(log.size(), 3u);
    EXPECT_FALSE(Exists(target + "/locked"));

    SetMode(source, 0);  // the source directory itself
    {
        const WithoutDacOverride asOrdinaryUser;
        log = Run();
    }
    SetMode(source, 0755);
    EXPECT_EQ(log, Lines({"Directory " + source + " could not be read!", "0 of 0 files copied."}));
}

// A file removed between the listing and its copy is logged; the run goes on.
TEST_F(FaultRun, SourceFileVanishingDuringTheRunIsLogged)
{
    const Files files = {{"f0", "0"}, {"f1", "1"}, {"f2", "2"}};
    Plant(source, files);
    const std::vector<std::string> order = ListingOrder();
    AtProgress("Progress: 1 / 3", [&] { ASSERT_EQ(unlink((source + "/" + order[1]).c_str()), 0); });
    const Lines log = Run();
    ASSERT_TRUE(Fired());
    EXPECT_TRUE(Contains(log, CouldNotCopy(order[1])));
    EXPECT_EQ(log.back(), "2 of 3 files copied.");
    EXPECT_EQ(ReadFile(target + "/" + order[2]), files.at(order[2]));
    EXPECT_FALSE(Exists(target + "/" + order[1]));
}

// "Skip existing files" leaves every existing target alone, also one that
// appears only after the listing.
TEST_F(FaultRun, SkipExistingNeverReplacesATargetEvenOneThatAppearsLate)
{
    Plant(source, {{"n/x", "x"}, {"n/y", "y"}, {"a", "new a"}});  // "n" is listed first
    Plant(target, {{"a", "old a"}});
    AtProgress("Progress: 1 / 3", [&] { WriteFile(target + "/n/y", "late y"); });
    RunOptions options;
    options.skipExisting = true;
    const Lines log = Run(options);
    ASSERT_TRUE(Fired());
    EXPECT_EQ(log, Lines({"File " + target + "/n/y exists. Skipping.",
                                "File " + target + "/a exists. Skipping.", "1 of 3 files copied."}));
    EXPECT_EQ(ReadFile(target + "/n/y"), "late y");
    EXPECT_EQ(ReadFile(target + "/a"), "old a");
    EXPECT_EQ(ReadFile(target + "/n/x"), "x");

}

// A target that appears between the run's test for it and the copy (the fault layer
// creates it when the copy first reads its source) is skipped as existing, not
// replaced and not reported as a failure. The run goes on in a child that has the
// layer loaded: this test runs itself again there.
TEST_F(FaultRun, SkipExistingSkipsATargetThatAppearsDuringItsCopy)
{
    if (!std::getenv("FERRIX_FAULT")) {
        const testing::TestInfo* self = testing::UnitTest::GetInstance()->current_test_info();
        const std::string filter = std::string("--gtest_filter=") + self->test_suite_name() + "." + self->name();
        const ChildResult child = RunChild({"/proc/self/exe", filter}, FaultEnvironment("read-plant:/source/a:../target/a"));
        EXPECT_EQ(child.exitCode, 0) << child.output;
        return;
    }
    Plant(source, {{"a", "new a"}});
    RunOptions options;
    options.skipExisting = true;
    EXPECT_EQ(Run(options), Lines({"File " + target + "/a exists. Skipping.", "0 of 1 files copied."}));
    EXPECT_EQ(ReadFile(target + "/a"), "late");
    EXPECT_EQ(Temporaries(target), std::vector<std::string>{});
}

// The target is the source itself, reached another way: every such copy is
// refused and the source stays whole.
TEST_F(FaultRun, TargetThatIsTheSourceIsRefused)
{
    FERRIX_NEEDS_MOUNTS();
    const Files files = {{"f", "data"}, {"sub/g", "g"}};
    Plant(source, files);
    const std::string linked = tmp / "link";
    ASSERT_EQ(symlink(source.c_str(), linked.c_str()), 0);
    const std::string bound = tmp / "bound";
    MakeDirs(bound);
    std::optional<Mount> binding = Mount::Bind(source, bound);
    for (const std::string& way : {linked, bound}) {
        target = way;
        const Lines log = Run();
        EXPECT_EQ(log, Lines({CouldNotCopy("sub/g"), CouldNotCopy("f"), "0 of 2 files copied."}))
            << way;
        for (const auto& [relative, content] : files)
            EXPECT_EQ(ReadFile(source + "/" + relative), content) << way;
        EXPECT_EQ(Temporaries(source), std::vector<std::string>{}) << way;
    }
    binding.reset();

    target = tmp / "target";
    Plant(source, {{"h", "h"}});
    MakeDirs(target);
    ASSERT_EQ(link((source + "/f").c_str(), (target + "/f").c_str()), 0);  // a hard link
    const Lines log = Run();
    ExpectSound(log, {{"f", "data"}, {"sub/g", "g"}, {"h", "h"}}, {"f"}, {{"f", "data"}});
    EXPECT_EQ(ReadFile(source + "/f"), "data");
}

// Watches `path` for being opened or read, without opening it. Returns the watch, or -1.
int WatchOpens(int inotify, const std::string& path)
{
    return inotify_add_watch(inotify, path.c_str(), IN_OPEN | IN_ACCESS);
}

// A FIFO, a socket and a device node in the source are logged and never opened:
// a FIFO opened for reading would hang the run. ctest's timeout guards the test.
TEST_F(FaultRun, SpecialFilesAreLoggedAndNeverOpened)
{
    Plant(source, {{"ok", "ok"}});
    std::vector<std::string> specials = {"fifo", "socket"};
    ASSERT_EQ(mkfifo((source + "/fifo").c_str(), 0644), 0);
    if (geteuid() == 0) {  // making a device node needs root; the rest runs without
        ASSERT_EQ(mknod((source + "/device").c_str(), S_IFCHR | 0644, makedev(1, 5)), 0) << strerror(errno);
        specials.push_back("device");
    }
    const int sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = source + "/socket";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << strerror(errno);
    const int inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    Files files = {{"ok", "ok"}};
    for (const std::string& name : specials) {
        ASSERT_GE(WatchOpens(inotify, source + "/" + name), 0) << name;
        files[name] = "";
    }

    const Lines log = Run();
    char events[4096];
    EXPECT_EQ(read(inotify, events, sizeof events), -1) << "a special file was opened";
    close(inotify);
    close(sock);
    ExpectSound(log, files, {specials.begin(), specials.end()});
}

// Links that loop end the listing; a dangling link is logged; a link planted in
// the target is replaced, never written through.
TEST_F(FaultRun, LinkLoopsEndAndPlantedLinksAreReplaced)
{
    Plant(source, {{"f", "new f"}, {"sub/g", "g"}});
    ASSERT_EQ(symlink(".", (source + "/loop").c_str()), 0);
    ASSERT_EQ(symlink("..", (source + "/sub/back").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (source + "/dangling").c_str()), 0);
    WriteFile(tmp / "outside", "precious");
    ASSERT_EQ(symlink((tmp / "outside").c_str(), (target + "/f").c_str()), 0);

    const Lines log = Run();
    ExpectSound(log, {{"f", "new f"}, {"sub/g", "g"}, {"dangling", ""}}, {"dangling"});
    EXPECT_EQ(ReadFile(tmp / "outside"), "precious");
    struct stat st;
    ASSERT_EQ(lstat((target + "/f").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

// The source inside the target, holding a folder named as the source itself:
// "photos/photos/holiday.jpg" would land on "photos/holiday.jpg", the source's own
// file, before that is copied, and "photos/photos/sub/x" would make a folder in the
// source. Such files are logged as not copied and the source stays as it is,
// whether the target is named directly or through a link.
TEST_F(FaultRun, SourceInsideTheTargetIsNeverWritten)
{
    const std::string backup = tmp / "backup";
    source = backup + "/photos";
    const Files files = {{"holiday.jpg", "the only copy"}, {"photos/holiday.jpg", "inner"}, {"photos/sub/x", "x"}};
    Plant(source, files);
    const std::string linked = tmp / "link";
    ASSERT_EQ(symlink(backup.c_str(), linked.c_str()), 0);
    for (const std::string& way : {backup, linked}) {
        target = way;
        const Lines log = Run();
        EXPECT_EQ(log, Lines({CouldNotCopy("photos/sub/x"), CouldNotCopy("photos/holiday.jpg"),
                                    "1 of 3 files copied."}))
            << way;
        for (const auto& [relative, content] : files)
            EXPECT_EQ(ReadFile(source + "/" + relative), content) << way;
        EXPECT_FALSE(Exists(source + "/sub")) << way;
        EXPECT_EQ(ReadFile(backup + "/holiday.jpg"), "the only copy") << way;
    }
}

// A link in the target where the run needs a folder, planted before the run or
// swapped in for a folder during it: the files below it are logged as not copied
// and nothing outside the target changes. The target directory itself may be a
// link: it is followed once, at the start.
TEST_F(FaultRun, LinksWhereTargetFoldersAreNeededAreNeverFollowed)
{
    WriteFile(tmp / "elsewhere/x", "precious");
    const Files files = {{"one/x", "one"}, {"two/x", "two"}, {"conf/x", "new x"}, {"conf/deeper/y", "y"},
                         {"top", "top"}};
    Plant(source, files);
    const std::string real = tmp / "real-target";
    MakeDirs(real);
    ASSERT_EQ(symlink((tmp / "elsewhere").c_str(), (real + "/conf").c_str()), 0);
    target = tmp / "target-link";
    ASSERT_EQ(symlink(real.c_str(), target.c_str()), 0);
    const std::vector<std::string> order = ListingOrder();
    const std::string swapped = order[0].starts_with("two/") ? "one" : "two";  // one handled after the swap
    MakeDirs(real + "/" + swapped);
    AtProgress("Progress: 1 / 5", [&] {
        ASSERT_EQ(rename((real + "/" + swapped).c_str(), (tmp / "moved").c_str()), 0);
        ASSERT_EQ(symlink((tmp / "elsewhere").c_str(), (real + "/" + swapped).c_str()), 0);
    });

    const Lines log = Run();
    ASSERT_TRUE(Fired());
    // Through the links, the "old targets" are the file outside, unchanged.
    ExpectSound(log, files, {"conf/x", "conf/deeper/y", swapped + "/x"},
                {{"conf/x", "precious"}, {swapped + "/x", "precious"}});
    EXPECT_EQ(TreeListing(tmp / "elsewhere"), std::vector<std::string>{"x"});
    EXPECT_EQ(ReadFile(real + "/top"), "top");
}

// A private folder stays private: the folder the run makes for it is closed to
// others as its source is, so its files cannot be reached by them.
TEST_F(FaultRun, PrivateFoldersStayPrivate)
{
    const Files files = {{"private/letter", "dear"}, {"shared/note", "hi"}};
    Plant(source, files);
    SetMode(source + "/private", 0700);
    SetMode(source + "/shared", 0755);
    ExpectSound(Run(), files, {});
    struct stat st;
    ASSERT_EQ(stat((target + "/private").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((target + "/shared").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u & ~CurrentUmask());
}

// Links that fan out, each level of the source linking twice to the next: each
// folder is copied once, where it is first reached, and the links passed over
// leave nothing in the log.
TEST_F(FaultRun, FanOutLinksCopyEachFolderOnce)
{
    constexpr int kLevels = 12;
    for (int level = 0; level <= kLevels; ++level) {
        const std::string dir = tmp / ("levels/" + std::to_string(level));
        WriteFile(dir + "/f" + std::to_string(level), "f");
        for (const char* link : {"/a", "/b"}) {
            if (level < kLevels) {
                ASSERT_EQ(symlink((tmp / ("levels/" + std::to_string(level + 1))).c_str(), (dir + link).c_str()), 0);
            }
        }
    }
    source = tmp / "levels/0";
    const Lines log = Run();
    EXPECT_EQ(log, Lines{"13 of 13 files copied."});
    std::vector<std::string> copies;
    for (const std::string& entry : TreeListing(target))
        if (!entry.ends_with('/'))
            copies.push_back(entry.substr(entry.rfind('/') + 1));
    std::sort(copies.begin(), copies.end());
    std::vector<std::string> expected;
    for (int level = 0; level <= kLevels; ++level)
        expected.push_back("f" + std::to_string(level));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(copies, expected);
}

// A FAT target: the data arrives though modes and times cannot be kept, names
// that FAT cannot hold are logged, and an existing file is never replaced
// without being asked to.
TEST_F(FaultRun, FatTargetTakesTheDataAndRefusesInvalidNames)
{
    FERRIX_NEEDS_MOUNTS();
    const Mount fat = Mount::FatImage(tmp / "fat.img", target, 8);
    const Files files = {{"data.bin", std::string(300 << 10, 'd')}, {"sub/note.txt", "note"},
                         {"a:b", "colon"}, {"what?", "question"}, {"star*", "star"}};
    Plant(source, files);
    SetMode(source + "/data.bin", 0666);  // beyond the umask: the copy must set the mode, and FAT refuses
    SetTimes(source + "/data.bin", 1000000000);

    const Lines log = Run();
    ExpectSound(log, files, {"a:b", "what?", "star*"});

    WriteFile(source + "/keep", "new");
    {
        FileCopier copier(target);
        ASSERT_EQ(copier.Copy(source + "/data.bin", "keep", true), 0);  // FAT takes no mode
    }
    const std::string old = ReadFile(target + "/keep");
    FileCopier copier(target);  // a later run
    EXPECT_EQ(copier.Copy(source + "/keep", "keep", /*replace=*/false), EEXIST);
    EXPECT_EQ(ReadFile(target + "/keep"), old);
    EXPECT_EQ(copier.Copy(source + "/keep", "keep", /*replace=*/true), 0);
    EXPECT_EQ(ReadFile(target + "/keep"), "new");
    EXPECT_EQ(Temporaries(target), std::vector<std::string>{});
}

// A FAT target holds no extended attributes: the data arrives, and the run says so
// once, with the first file, not for each file.
TEST_F(FaultRun, FatTargetLogsLostAttributesOnce)
{
    FERRIX_NEEDS_MOUNTS();
    const Mount fat = Mount::FatImage(tmp / "fat.img", target, 8);
    Plant(source, {{"a", "a"}, {"b", "b"}});
    for (const std::string name : {"a", "b"})
        ASSERT_EQ(setxattr((source + "/" + name).c_str(), "user.xdg.origin.url", "u", 1, 0), 0) << std::strerror(errno);

    const Lines log = Run();
    const auto lost = [&](const std::string& first) {
        return "Extended attributes could not be kept for " + source + "/" + first +
               " nor for later files on the same target file system: " + std::strerror(ENOTSUP);
    };
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0] == lost("a") || log[0] == lost("b")) << log[0];
    EXPECT_EQ(log[1], "2 of 2 files copied.");
    EXPECT_EQ(ReadFile(target + "/a") + ReadFile(target + "/b"), "ab");
}

// Source names that a FAT target takes for one ("A" and "a"; "Dir/x" and "dir/x"
// in one folder): the first of each pair that the run copies stays, the second is
// reported as not copied, whether existing files are skipped (a file the run wrote
// is no existing one) or replaced (on a target that holds the last run's copies).
TEST_F(FaultRun, NamesThatATargetTakesForOneAreCopiedOnce)
{
    FERRIX_NEEDS_MOUNTS();
    const Mount fat = Mount::FatImage(tmp / "fat.img", target, 8);
    const Files files = {{"A", "upper"}, {"a", "lower"}, {"Dir/x", "upper dir"}, {"dir/x", "lower dir"}};
    Plant(source, files);
    const std::vector<std::string> order = ListingOrder();
    const auto first = [&](const std::string& one, const std::string& other) {
        return std::find(order.begin(), order.end(), one) < std::find(order.begin(), order.end(), other) ? one : other;
    };
    for (const bool skipExisting : {true, false}) {
        RunOptions options;
        options.skipExisting = skipExisting;
        const Lines log = Run(options);
        ASSERT_EQ(log.size(), 3u) << Joined(log);
        for (const auto& [one, other] : {std::pair<std::string, std::string>{"A", "a"}, {"Dir/x", "dir/x"}}) {
            const std::string kept = first(one, other);
            const std::string refused = kept == one ? other : one;
            EXPECT_TRUE(Contains(log, CouldNotCopy(refused))) << refused << "\n" << Joined(log);
            EXPECT_EQ(ReadFile(target + "/" + kept), files.at(kept)) << kept;
        }
        EXPECT_EQ(log.back(), "2 of 4 files copied.");
        EXPECT_EQ(Temporaries(target), std::vector<std::string>{});
    }
}

// Names with bytes that are no valid text, control characters, a leading "-"
// and a trailing space are copied byte for byte and logged escaped.
TEST_F(FaultRun, AwkwardNamesAreCopiedExactlyAndLoggedEscaped)
{
    const Files files = {{"caf\xE9", "latin-1"}, {"new\nline", "newline"}, {"esc\x1B[31m", "escape"},
                         {"-dash", "dash"}, {"trail ", "trailing space"}};
    Plant(source, files);
    ExpectSound(Run(), files, {});

    RunOptions options;
    options.skipExisting = true;
    const Lines log = Run(options);
    for (const auto& [name, content] : files)
        EXPECT_TRUE(Contains(log, "File " + target + "/" + EscapeControlChars(name) + " exists. Skipping."))
            << EscapeControlChars(name);
    EXPECT_TRUE(Contains(log, "File " + target + "/caf\\xE9 exists. Skipping."));
    EXPECT_TRUE(Contains(log, "File " + target + "/new\\nline exists. Skipping."));
    const std::string file = ReadFile(forms.LogFile());
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 7) << "one record per line";
    EXPECT_EQ(file.find('\x1B'), std::string::npos);
}

// Creates `levels` directories of `width`-character names below `root`, one
// inside the other, without ever naming the whole path. Returns the deepest one's fd.
int DeepChain(const std::string& root, int levels, std::size_t width)
{
    int dir = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string name(width, 'd');
    for (int level = 0; level < levels && dir >= 0; ++level) {
        mkdirat(dir, name.c_str(), 0755);
        const int next = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(dir);
        dir = next;
    }
    return dir;
}

void WriteAt(int dir, const char* name, std::string_view content)
{
    const int fd = openat(dir, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(fd);
}

// A path longer than PATH_MAX below the source: what lies above it is copied,
// the directory out of reach is logged, nothing else is disturbed.
TEST_F(FaultRun, PathLongerThanTheSystemAllowsIsLoggedCleanly)
{
    FERRIX_NEEDS_MOUNTS();
    const std::string fs = tmp / "fs";  // a mount of its own: the tree goes with it
    MakeDirs(fs);
    const Mount mounted = Mount::Tmpfs(fs, "size=16m");
    source = fs + "/source";
    target = fs + "/target";
    MakeDirs(source);
    MakeDirs(target);
    Plant(source, {{"top", "top"}});
    const std::size_t width = 200;
    const int levels = PATH_MAX / static_cast<int>(width + 1) + 2;
    const int shallow = DeepChain(source, 5, width);
    WriteAt(shallow, "mid", "mid");
    close(shallow);
    const int deep = DeepChain(source, levels, width);
    ASSERT_GE(deep, 0);
    WriteAt(deep, "bottom", "bottom");
    close(deep);

    const Lines log = Run();
    const std::string chain5 = [&] {
        std::string path;
        for (int i = 0; i < 5; ++i)
            path += std::string(width, 'd') + (i < 4 ? "/" : "");
        return path;
    }();
    ASSERT_EQ(log.size(), 2u) << Joined(log);
    EXPECT_TRUE(log[0].starts_with("Directory " + source + "/" + chain5));
    EXPECT_TRUE(log[0].ends_with(" could not be read!"));
    EXPECT_EQ(log[1], "2 of 2 files copied.");
    EXPECT_EQ(ReadFile(target + "/top"), "top");
    EXPECT_EQ(ReadFile(target + "/" + chain5 + "/mid"), "mid");
}

// A tree 1,100 folders deep under a limit of 64 open files: neither the listing nor
// the copy holds a descriptor per level, so every file arrives and no folder is
// reported unreadable.
TEST_F(FaultRun, DeepTreeCopiesUnderALowDescriptorLimit)
{
    constexpr int kLevels = 1100;
    std::optional<Mount> memory;  // where it can, the deep trees go with a mount of their own, at once
    if (MountsUnavailable().empty()) {
        MakeDirs(tmp / "fs");
        memory.emplace(Mount::Tmpfs(tmp / "fs", "size=64m"));
        source = tmp / "fs/source";
        target = tmp / "fs/target";
        MakeDirs(source);
        MakeDirs(target);
    }
    Files files;
    std::string relative;
    int dir = open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 1; level <= kLevels && dir >= 0; ++level) {
        mkdirat(dir, "d", 0755);
        const int next = openat(dir, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(dir);
        dir = next;
        relative += "d/";
        if (level % 100 == 0) {
            WriteAt(dir, "f", std::to_string(level));
            files[relative + "f"] = std::to_string(level);
        }
    }
    ASSERT_GE(dir, 0);
    close(dir);

    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    const Lines log = Run();
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    ExpectSound(log, files, {});
    EXPECT_EQ(log.size(), 1u) << Joined(log);
}

// "Beep when ready" means the data is on disk: the target's file system is
// flushed once, after the last copy and before the finishing steps, while the
// status still reads "Please wait ..." and the controls are disabled.
TEST_F(FaultRun, TheTargetIsFlushedBeforeTheRunFinishes)
{
    FERRIX_NEEDS_MOUNTS();
    const Mount disk = Mount::Ext4Image(tmp / "ext4.img", target, 16);
    const Files files = {{"a", std::string(1 << 20, 'a')}, {"sub/b", "b"}};
    Plant(source, files);
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    const int linesBefore = static_cast<int>(forms.LogTexts().size());
    TakeFlushes();

    RunOptions options;
    options.beep = true;
    ExpectSound(Run(options), files, {});
    const std::vector<FlushSeen> flushes = TakeFlushes();
    ASSERT_EQ(flushes.size(), 1u);
    EXPECT_EQ(flushes[0].device, st.st_dev) << "not the target's file system";
    EXPECT_TRUE(flushes[0].ok);
    EXPECT_EQ(flushes[0].status, "Please wait ...");
    EXPECT_FALSE(flushes[0].copyButtonEnabled);
    EXPECT_EQ(flushes[0].logLines, linesBefore) << "the summary came before the flush";
}

// A flush that fails means the copies may not have reached the disk: the run says
// so in its own line instead of letting "ready" claim otherwise.
TEST_F(FaultRun, AFailedFlushIsReported)
{
    const Files files = {{"a", "a"}};
    Plant(source, files);
    TakeFlushes();
    FailNextFlush(EIO);
    const Lines log = Run(RunOptions{});
    ASSERT_EQ(TakeFlushes().size(), 1u);
    EXPECT_EQ(log, Lines({"Files below " + target + " could not be flushed to disk!", "1 of 1 files copied."}));
}

// A directory that fails half-way through its reading (a block of it damaged on
// disk: the system reports a bad checksum) is reported, not passed over: the
// files read before the damage are copied, and the summary counts only them.
TEST_F(FaultRun, DirectoryDamagedOnDiskIsReported)
{
    FERRIX_NEEDS_MOUNTS();
    const std::string image = tmp / "source.img";
    Mount disk = Mount::Ext4Image(image, source, 16);
    for (int i = 0; i < 300; ++i)
        WriteFile(source + "/big/a-file-with-a-rather-long-name-" + std::to_string(i), "x");
    Plant(source, {{"ok", "ok"}});
    disk.Unmount();
    const ChildResult blocks = RunChild({"debugfs", "-R", "blocks /big", image});
    const std::vector<long> numbers = [&] {
        std::vector<long> found;
        std::istringstream in(blocks.output);
        for (long block; in >> block;)
            found.push_back(block);
        return found;
    }();
    ASSERT_GE(numbers.size(), 3u) << "the directory fits one block: " << blocks.output;
    CorruptBlock(image, numbers[2], 4096);
    disk = Mount::LoopImage(image, source);

    const std::vector<std::string> listed = ListingOrder();
    ASSERT_LT(listed.size(), 301u);
    const Lines log = Run();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "Directory " + source + "/big could not be read!");
    EXPECT_EQ(log.back(),
              std::to_string(listed.size()) + " of " + std::to_string(listed.size()) + " files copied.");
    EXPECT_EQ(ReadFile(target + "/ok"), "ok");
}

}  // namespace
}  // namespace ferrix::test
