// The chooser on POSIX: drives are mount points, links lead anywhere, and a
// directory can be closed to this process.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include "ChooserTesting.h"
#include "FormTesting.h"
#include "chooser/TFormDirChoose.h"
#include "system/DirSearch.h"

namespace ferrix {
namespace {

using test::ChooserStep;
using test::EntryPaths;
using test::End;
using test::Ending;
using test::MakeDirs;
using test::OpenBy;
using test::OpenEntry;
using test::ShowChooser;
using test::Showing;
using test::TempDir;

// The root chosen is the longest drive root that ends at a whole path component: "/mnt/ab" only
// shares characters with "/mnt/a", so it falls back to "/", while "/mnt/a/b/c" matches both
// "/mnt/a" and "/mnt/a/b" and takes the longer.
TEST(DirChoose, DriveOfAPathIsTheLongestWholeComponentRoot)
{
    const std::vector<Drive> drives = {{"/", {}}, {"/mnt/a", {}}, {"/mnt/a/b", {}}, {"/media", {}}};
    const std::pair<const char*, const char*> cases[] = {
        {"/", "/"},           {"/home/x", "/"},         {"/mnt/a", "/mnt/a"},    {"/mnt/a/x", "/mnt/a"},
        {"/mnt/ab", "/"},     {"/mnt/a/b/c", "/mnt/a/b"}, {"/mnt/a/bc", "/mnt/a"}, {"/mediax", "/"},
    };
    for (const auto& [path, root] : cases)
        EXPECT_EQ(DriveRootOf(drives, path), root) << path;

    // MountedDrives reads the real system, so only general rules are checked: the root comes first
    // and no kernel interface is listed.
    const std::vector<Drive> mounted = MountedDrives();
    ASSERT_FALSE(mounted.empty());
    EXPECT_EQ(mounted.front().root, "/");
    // rfind(system, 0) can match only at position 0, so it is a prefix test: a root equal to or
    // below /proc, /sys or /dev fails, and so would one such as "/devices".
    for (const Drive& drive : mounted)
        for (const char* system : {"/proc", "/sys", "/dev"})
            EXPECT_NE(drive.root.rfind(system, 0), 0u) << drive.root;
}


TEST(DirChoose, ListShowsAncestorsThenSortedSubdirectoriesAndReportsChanges)
{
    TempDir tmp;
    const std::string tree = tmp / "tree";
    // Mixed case, a hidden name, numbered names and a nested directory test the order; "c/deeper"
    // also makes "c".
    for (const char* sub : {"b", "A", "c", ".hidden", "c/deeper", "a10", "a9"})
        MakeDirs(tree + "/" + sub);
    test::WriteFile(tree + "/file.txt", "not a directory");
    // The link to A is listed as a directory; the link to the missing "gone", like file.txt, is
    // not.
    ASSERT_EQ(symlink((tree + "/A").c_str(), (tree + "/link").c_str()), 0);
    ASSERT_EQ(symlink((tree + "/gone").c_str(), (tree + "/dangling").c_str()), 0);

    TFormDirChoose host(nullptr, "/");
    TDirectoryListBox& list = *host.DirectoryListBox1;
    int changes = 0;
    // Counts changes; each must come from the list itself.
    list.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &list);
        ++changes;
    };
    // The trailing slash is dropped from Directory(), and the move counts as one change.
    list.SetDirectory(tree + "/");
    EXPECT_EQ(list.Directory(), tree);
    EXPECT_EQ(changes, 1);

    // Ancestors run from the drive root to the tree. With drive "/" and tree "/tmp/x/tree" the
    // search starts at index 2 and finds slashes at 4 and 6, giving "/tmp" and "/tmp/x"; the +1
    // skips the slash that ends a drive such as "/mnt/a", which is already the first entry.
    std::vector<std::string> expected = {list.Drive()};
    for (std::size_t slash = tree.find('/', list.Drive().size() + 1); slash != std::string::npos;
         slash = tree.find('/', slash + 1))
        expected.push_back(tree.substr(0, slash));
    expected.push_back(tree);
    // The tree's row index equals its depth, since each ancestor adds one row and one level.
    const int current = static_cast<int>(expected.size()) - 1;
    for (const char* sub : {".hidden", "A", "a9", "a10", "b", "c", "link"})  // numbers by value, case aside
        expected.push_back(tree + "/" + sub);
    EXPECT_EQ(EntryPaths(list), expected);
    EXPECT_EQ(list.CurrentDirectoryRow(), current);
    EXPECT_EQ(list.SelectedRow(), current);
    for (int row = 0; row < list.EntryCount(); ++row)
        EXPECT_EQ(test::IsEntryEmphasised(list, row), row == current) << "only the current directory stands out";
    // Selecting the drive root row does not move the emphasis away from the current directory.
    test::SelectEntry(list, 0);
    EXPECT_TRUE(test::IsEntryEmphasised(list, current)) << "also when another entry is selected";
    EXPECT_EQ(list.EntryAt(current).text, "tree");
    EXPECT_EQ(list.EntryAt(current).level, current);
    EXPECT_EQ(list.EntryAt(current + 1).level, current + 1);

    // The same directory written without the slash, so the comparison is on the normalised path.
    list.SetDirectory(tree);
    list.SetDrive(list.Drive());
    EXPECT_EQ(changes, 1) << "neither the same directory nor the same drive is a change";
    // ".." and "." are resolved, so this lands in c and counts as a change.
    list.SetDirectory(tree + "/b/../c/.");
    EXPECT_EQ(list.Directory(), tree + "/c");
    EXPECT_EQ(changes, 2);
    list.SetDirectory("/");
    EXPECT_EQ(list.Directory(), "/");
    // A last slash at index 0 means the entry is a direct child of "/".
    EXPECT_EQ(list.EntryAt(1).path.rfind('/'), 0u) << "the root's subdirectories follow it";

    list.SetDirectory(tree);
    const std::vector<std::string> before = EntryPaths(list);
    // The message carries the system's reason for each failure.
    EXPECT_EQ(test::ErrorMessage([&] { list.SetDirectory(tree + "/missing"); }),
              "Cannot open directory \"" + tree + "/missing\": No such file or directory");
    EXPECT_EQ(test::ErrorMessage([&] { list.SetDirectory(tree + "/file.txt"); }),
              "Cannot open directory \"" + tree + "/file.txt\": Not a directory");
    EXPECT_EQ(list.Directory(), tree) << "a failed move leaves the list where it was";
    EXPECT_EQ(EntryPaths(list), before);
}


// While it lives, the file system checks this process's access as an unprivileged
// user's, even when the tests run as root, so that a directory can be unreadable.
class UnprivilegedFileAccess {
public:
    UnprivilegedFileAccess()
    {
        if (geteuid() == 0) {
            // setfsuid returns the previous file-system uid and reports no error, so the second
            // call with the same id returns it only if the first switch took effect.
            setfsuid(65534);
            changed_ = setfsuid(65534) == 65534;
        }
    }
    // Restores uid 0 only when the constructor changed it.
    ~UnprivilegedFileAccess()
    {
        if (changed_)
            setfsuid(0);
    }
    // Not copyable, so the restore runs once.
    UnprivilegedFileAccess(const UnprivilegedFileAccess&) = delete;
    UnprivilegedFileAccess& operator=(const UnprivilegedFileAccess&) = delete;

private:
    bool changed_ = false;
};

TEST(DirChoose, UnreadableDirectoryIsReportedWithItsReason)
{
    TempDir tmp;
    const std::string locked = tmp / "locked";
    const std::string open = tmp / "open";
    MakeDirs(locked);
    MakeDirs(open + "/shut");
    test::SetMode(tmp.Path(), 0755);
    // Mode 0 shuts out the unprivileged user, while tmp stays readable so only these directories
    // fail.
    test::SetMode(locked, 0);
    test::SetMode(open + "/shut", 0);
    {
        TFormDirChoose warmUp(nullptr, "/");  // fonts and styles load before access narrows
        warmUp.Show();
        ASSERT_TRUE(test::WaitShown(warmUp));
    }
    UnprivilegedFileAccess unprivileged;
    // Where the locked directory still opens, the failure cannot be shown, so the test skips.
    if (DirSearch search; search.Open(locked))
        GTEST_SKIP() << "this process reads every directory";

    // The chooser starts in the locked directory: one error box appears, and OK still closes it
    // with a result.
    Showing showing = ShowChooser(locked, {End(Ending::ClickOk)});
    ASSERT_EQ(showing.boxes.size(), 1u);
    EXPECT_EQ(showing.boxes[0].text, "Cannot open directory \"" + locked + "\": Permission denied");
    EXPECT_EQ(showing.result, ModalResult::Ok);
    EXPECT_EQ(showing.selected, locked + "/") << "what the set-up had chosen before it failed";

    // Opened by the user: the application's error box, and the dialog stays where it was.
    const ChooserStep openShut = [&](TFormDirChoose& chooser) {
        OpenEntry(*chooser.DirectoryListBox1, open + "/shut", OpenBy::DoubleClick);
    };
    const ChooserStep stillOpen = [&](TFormDirChoose& chooser) {
        EXPECT_EQ(chooser.DirectoryListBox1->Directory(), open);
        EXPECT_EQ(chooser.SelectedDir, open);
    };
    showing = ShowChooser(open, {openShut, stillOpen, End(Ending::ClickOk)});
    ASSERT_EQ(showing.boxes.size(), 1u);
    EXPECT_EQ(showing.boxes[0].text, "Cannot open directory \"" + open + "/shut\": Permission denied");
    EXPECT_EQ(showing.selected, open);
}


// A current directory removed and made again under its name (a restore, a checkout)
// is read and watched anew: the list shows what the new one holds and follows it. (On
// Windows the watch keeps a removed directory until it lets go of it.)
TEST(DirChoose, ACurrentDirectoryMadeAgainIsWatchedAnew)
{
    TempDir tmp;
    const std::string dir = tmp / "dir";
    MakeDirs(dir + "/old");
    // Whether the list holds an entry with this exact path.
    const auto shows = [](TDirectoryListBox& list, const std::string& path) {
        const std::vector<std::string> paths = EntryPaths(list);
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    };
    const ChooserStep replaced = [&](TFormDirChoose& chooser) {
        TDirectoryListBox& list = *chooser.DirectoryListBox1;
        ASSERT_TRUE(shows(list, dir + "/old"));
        // Removing and remaking under the same name must drop "old" once the list has read the new
        // directory.
        std::filesystem::remove_all(dir);
        MakeDirs(dir);
        EXPECT_TRUE(test::PumpUntil([&] { return !shows(list, dir + "/old"); }));
        MakeDirs(dir + "/later");
        EXPECT_TRUE(test::PumpUntil([&] { return shows(list, dir + "/later"); })) << "the new one is watched";
        EXPECT_EQ(list.Directory(), dir);
    };
    const Showing showing = ShowChooser(dir, {replaced, End(Ending::ClickOk)});
    // Replacing the directory raises no error box.
    EXPECT_TRUE(showing.boxes.empty());
    EXPECT_EQ(showing.selected, dir);
}

}  // namespace
}  // namespace ferrix
