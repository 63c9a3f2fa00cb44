/*
 * Tests where the POSIX build puts its log file and how it writes the first record. UserStateDir
 * takes an absolute XDG_STATE_HOME, else an absolute HOME, else the passwd entry's home, and adds
 * "ferrix" below it, with "/.local/state" in between for the two home cases. LogFileDirectory
 * swaps only the installed program directory for that state directory and returns any other
 * directory unchanged. AppendLogRecord creates the missing levels with mode 0700. It writes
 * nothing through a link the user does not own or through a level another user could change.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TempTree.h"
#include "log/LogLine.h"
#include "system/LogLocation.h"

namespace ferrix {
namespace {

using test::ScopedEnv;
using test::TempDir;

// Returns the effective user's home from the passwd database, or an empty string when getpwuid
// finds no entry; the table expects it whenever HOME is unset or not absolute.
std::string PasswdHome()
{
    const passwd* entry = getpwuid(geteuid());
    return entry ? entry->pw_dir : "";
}

TEST(LogLocationPosix, StateDirectoryFollowsXdgStateHomeElseHome)
{
    TempDir tmp;
    const std::string home = tmp.Path();  // "~" in the table
    const std::string passwdHome = PasswdHome();
    const std::string passwdState = passwdHome + "/.local/state/ferrix";
    // Each row pairs the two variables with the expected directory. The "/x/state//" row shows
    // that trailing slashes go before "/ferrix" is added, and the "/" row gives "/ferrix" rather
    // than "//ferrix". The "" row shows that an empty XDG_STATE_HOME counts as unset.
    struct Case {
        const char* xdgStateHome;  // nullptr: not set
        std::string home;          // "-": not set
        std::string expected;
    } const cases[] = {
        {"/x/state", "/h", "/x/state/ferrix"},
        {"/x/state//", "/h", "/x/state/ferrix"},
        {"/", "/h", "/ferrix"},
        {nullptr, home, home + "/.local/state/ferrix"},
        {"", home + "/", home + "/.local/state/ferrix"},
        {"relative/state", home, home + "/.local/state/ferrix"},  // only an absolute path counts
        {nullptr, "-", passwdState},
        {nullptr, "not/absolute", passwdState},
    };
    for (const Case& c : cases) {
        ScopedEnv state("XDG_STATE_HOME", c.xdgStateHome);
        // A home of "-" unsets HOME; any other value is passed through, so the "not/absolute" row
        // tests a relative HOME and not an absent one.
        ScopedEnv homeEnv("HOME", c.home == "-" ? nullptr : c.home.c_str());
        EXPECT_EQ(UserStateDir(), c.expected) << (c.xdgStateHome ? c.xdgStateHome : "(unset)") << ", HOME " << c.home;
    }
}

TEST(LogLocationPosix, OnlyTheInstalledBinDirectoryMovesTheLogFile)
{
    TempDir tmp;
    // Points the state home into the temporary tree so that the expected state directory is known
    // before the calls.
    ScopedEnv state("XDG_STATE_HOME", (tmp / "state").c_str());
    const std::string installed = test::InstalledProgramDir();
    const std::string stateDir = tmp / "state/ferrix";
    EXPECT_EQ(LogFileDirectory(installed), stateDir);
    EXPECT_EQ(LogFileDirectory(tmp.Path()), tmp.Path()) << "a folder of its own keeps the file beside the program";
    // A directory whose name only starts with the installed one is not the installed one, so the
    // match is on the whole path.
    EXPECT_EQ(LogFileDirectory(installed + "-old"), installed + "-old");
    EXPECT_EQ(LogFileDirectory(""), "");
    // The link is made only when the installed directory exists, because a link can name the same
    // directory only if there is one to resolve to.
    if (test::Exists(installed)) {
        ASSERT_EQ(symlink(installed.c_str(), (tmp / "bin-link").c_str()), 0);
        EXPECT_EQ(LogFileDirectory(tmp / "bin-link"), stateDir) << "the same directory under another name";
    }
}

TEST(LogLocationPosix, FirstRecordMakesAPrivateStateDirectory)
{
    TempDir tmp;
    test::MakeDirs(tmp / "home/.local");
    // The existing ".local" level gets 0755 so the test can check that creating the levels below
    // it leaves it alone.
    test::SetMode(tmp / "home/.local", 0755);
    // With XDG_STATE_HOME unset, the path must come from HOME: ".local/state/ferrix" under it.
    ScopedEnv state("XDG_STATE_HOME", nullptr);
    ScopedEnv home("HOME", (tmp / "home").c_str());
    const std::string path = LogFilePath(LogFileDirectory(test::InstalledProgramDir()));
    ASSERT_EQ(path, tmp / "home/.local/state/ferrix/Ferrix-log.txt");
    AppendLogRecord(path, "first");
    AppendLogRecord(path, "second");
    // Every record ends in "\r\n", and the second call appends to the file rather than replacing
    // it.
    EXPECT_EQ(test::ReadFile(path), "first\r\nsecond\r\n");
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits, so only the mode that was set is compared.
    EXPECT_EQ(test::Stamp(tmp / "home/.local/state").mode & 07777, 0700u);
    EXPECT_EQ(test::Stamp(tmp / "home/.local/state/ferrix").mode & 07777, 0700u);
    EXPECT_EQ(test::Stamp(tmp / "home/.local").mode & 07777, 0755u) << "a level that was there stays as it is";
}

TEST(LogLocationPosix, AHomeDirectoryThatIsNotThereIsNotMade)
{
    TempDir tmp;
    ScopedEnv state("XDG_STATE_HOME", nullptr);
    ScopedEnv home("HOME", (tmp / "nonexistent").c_str());
    AppendLogRecord(LogFilePath(UserStateDir()), "nowhere to go");
    // An empty listing shows that not even the missing home directory was created on the way.
    EXPECT_TRUE(test::TreeListing(tmp.Path()).empty());
}

TEST(LogLocationPosix, AStateDirectoryThatIsALinkOrNotOwnGetsNoRecord)
{
    TempDir tmp;
    ScopedEnv state("XDG_STATE_HOME", (tmp / "state").c_str());
    test::MakeDirs(tmp / "elsewhere");
    test::MakeDirs(tmp / "state");
    // "state/ferrix" is a link to "elsewhere", so a write that followed it would leave a file in
    // "elsewhere".
    ASSERT_EQ(symlink((tmp / "elsewhere").c_str(), (tmp / "state/ferrix").c_str()), 0);
    AppendLogRecord(LogFilePath(UserStateDir()), "led elsewhere");
    EXPECT_TRUE(test::TreeListing(tmp / "elsewhere").empty());
    if (geteuid() != 0)
        return;  // only root can give a directory to another user
    // The link is removed so that a real directory can take its name for the ownership half.
    ASSERT_EQ(unlink((tmp / "state/ferrix").c_str()), 0);
    test::MakeDirs(tmp / "state/ferrix");
    // Uid and gid 65534 differ from root's 0, so the directory belongs to another user.
    ASSERT_EQ(chown((tmp / "state/ferrix").c_str(), 65534, 65534), 0);
    AppendLogRecord(LogFilePath(UserStateDir()), "into another user's folder");
    EXPECT_FALSE(test::Exists(tmp / "state/ferrix/Ferrix-log.txt"));
}

// A state directory whose way passes a level that another user could change (own it,
// or write to it without a sticky bit) gets no record: root running with a user's
// HOME must not write where a link the user planted leads, nor into a folder the
// user can rename and replace. Levels of root's or one's own, links among them and
// a sticky shared folder are fine.
TEST(LogLocationPosix, NoRecordGoesThroughALevelAnotherUserCouldChange)
{
    const bool root = geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    struct Case {
        const char* name;
        bool needsRoot;
        bool written;
        // Builds the tree below `tmp` and returns the state home; plants leads to "elsewhere".
        std::string (*plant)(const std::string& tmp);
    } const cases[] = {
        {"home-open-to-all", false, false,
         [](const std::string& tmp) {
             test::MakeDirs(tmp + "/home/.local");
             // Mode 0777 without the sticky bit lets any user rename or replace entries in "home",
             // so the link below it cannot be relied on.
             test::SetMode(tmp + "/home", 0777);
             EXPECT_EQ(symlink((tmp + "/elsewhere").c_str(), (tmp + "/home/.local/state").c_str()), 0);
             return tmp + "/home/.local/state";
         }},
        {"users-home-with-a-planted-link", true, false,
         [](const std::string& tmp) {
             test::MakeDirs(tmp + "/home/.local");
             EXPECT_EQ(symlink((tmp + "/elsewhere").c_str(), (tmp + "/home/.local/state").c_str()), 0);
             // lchown changes the owner of the link itself and not of its target, so even the
             // planted link belongs to the other user.
             for (const char* level : {"/home", "/home/.local", "/home/.local/state", "/elsewhere"})
                 EXPECT_EQ(lchown((tmp + level).c_str(), kNobody, kNobody), 0) << level;
             return tmp + "/home/.local/state";
         }},
        {"users-folder-on-the-way", true, false,
         [](const std::string& tmp) {
             test::MakeDirs(tmp + "/home/.local");
             // Only the middle level belongs to the other user; the levels above and below are
             // root's.
             EXPECT_EQ(chown((tmp + "/home/.local").c_str(), kNobody, kNobody), 0);
             return tmp + "/home/.local/state";
         }},
        {"own-link-to-own-folder", false, true,
         [](const std::string& tmp) {
             // A link that the running user owns, pointing at a folder the same user owns, is
             // allowed, so the record lands in "elsewhere/ferrix".
             EXPECT_EQ(symlink((tmp + "/elsewhere").c_str(), (tmp + "/state").c_str()), 0);
             return tmp + "/state";
         }},
        {"own-folder-in-a-sticky-shared-one", false, true,
         [](const std::string& tmp) {
             test::MakeDirs(tmp + "/shared/mine");
             // Mode 01777 sets the sticky bit, so other users can add entries to "shared" but
             // cannot rename or remove "mine".
             test::SetMode(tmp + "/shared", 01777);
             return tmp + "/shared/mine";
         }},
    };
    for (const Case& c : cases) {
        // Only root can hand files to uid 65534, so these cases are skipped for other users.
        if (c.needsRoot && !root)
            continue;
        TempDir tmp;
        // "elsewhere" is made before planting because every link in the table points to it.
        test::MakeDirs(tmp / "elsewhere");
        const std::string stateHome = c.plant(tmp.Path());
        ScopedEnv state("XDG_STATE_HOME", stateHome.c_str());
        AppendLogRecord(LogFilePath(UserStateDir()), "root's record");
        // The check goes through stateHome, so in the allowed link case it follows the link and
        // finds the file in "elsewhere/ferrix".
        const bool written = test::Exists(stateHome + "/ferrix/Ferrix-log.txt");
        EXPECT_EQ(written, c.written) << c.name;
        // For a refused case, nothing may reach the link's target either, not even the "ferrix"
        // directory.
        if (!c.written) {
            EXPECT_FALSE(test::Exists(tmp / "elsewhere/ferrix")) << c.name;
        }
    }
}

}  // namespace
}  // namespace ferrix
