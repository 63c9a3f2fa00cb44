#include <algorithm>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include "ChooserTesting.h"
#include "FormTesting.h"
#include "chooser/TFormDirChoose.h"
#include "system/DirSearch.h"
#include "system/Errors.h"

namespace ferrix {
namespace {

using test::ActInChooser;
using test::ChooserStep;
using test::EntryPaths;
using test::End;
using test::Ending;
using test::MakeDirs;
using test::ModalDismisser;
using test::OpenBy;
using test::OpenEntry;
using test::TempDir;

// What one modal showing of a chooser gave back, and the message boxes it opened.
struct Showing {
    ModalResult result = ModalResult::None;
    std::string selected;
    std::vector<test::ModalSeen> boxes;
};


Showing ShowChooser(TFormDirChoose& chooser, std::vector<ChooserStep> steps)
{
    ModalDismisser dismisser(ActInChooser(std::move(steps)));
    Showing showing;
    showing.result = chooser.ShowModal();
    showing.selected = chooser.SelectedDir;
    for (const test::ModalSeen& seen : dismisser.seen)
        if (seen.className == "MessageBox")
            showing.boxes.push_back(seen);
    return showing;
}

Showing ShowChooser(const std::string& initialDir, std::vector<ChooserStep> steps)
{
    TFormDirChoose chooser(nullptr, initialDir);
    return ShowChooser(chooser, std::move(steps));
}

std::string Message(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(DirChoose, DriveOfAPathIsTheLongestWholeComponentRoot)
{
    const std::vector<Drive> drives = {{"/", {}}, {"/mnt/a", {}}, {"/mnt/a/b", {}}, {"/media", {}}};
    const std::pair<const char*, const char*> cases[] = {
        {"/", "/"},           {"/home/x", "/"},         {"/mnt/a", "/mnt/a"},    {"/mnt/a/x", "/mnt/a"},
        {"/mnt/ab", "/"},     {"/mnt/a/b/c", "/mnt/a/b"}, {"/mnt/a/bc", "/mnt/a"}, {"/mediax", "/"},
    };
    for (const auto& [path, root] : cases)
        EXPECT_EQ(DriveRootOf(drives, path), root) << path;

    const std::vector<Drive> mounted = MountedDrives();
    ASSERT_FALSE(mounted.empty());
    EXPECT_EQ(mounted.front().root, "/");
    for (const Drive& drive : mounted)
        for (const char* system : {"/proc", "/sys", "/dev"})
            EXPECT_NE(drive.root.rfind(system, 0), 0u) << drive.root;
}

TEST(DirChoose, ListShowsAncestorsThenSortedSubdirectoriesAndReportsChanges)
{
    TempDir tmp;
    const std::string tree = tmp / "tree";
    for (const char* sub : {"b", "A", "c", ".hidden", "c/deeper", "a10", "a9"})
        MakeDirs(tree + "/" + sub);
    test::WriteFile(tree + "/file.txt", "not a directory");
    ASSERT_EQ(symlink((tree + "/A").c_str(), (tree + "/link").c_str()), 0);
    ASSERT_EQ(symlink((tree + "/gone").c_str(), (tree + "/dangling").c_str()), 0);

    TFormDirChoose host(nullptr, "/");
    TDirectoryListBox& list = *host.DirectoryListBox1;
    int changes = 0;
    list.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &list);
        ++changes;
    };
    list.SetDirectory(tree + "/");
    EXPECT_EQ(list.Directory(), tree);
    EXPECT_EQ(changes, 1);

    std::vector<std::string> expected = {list.Drive()};
    for (std::size_t slash = tree.find('/', list.Drive().size() + 1); slash != std::string::npos;
         slash = tree.find('/', slash + 1))
        expected.push_back(tree.substr(0, slash));
    expected.push_back(tree);
    const int current = static_cast<int>(expected.size()) - 1;
    for (const char* sub : {".hidden", "A", "a9", "a10", "b", "c", "link"})  // numbers by value, case aside
        expected.push_back(tree + "/" + sub);
    EXPECT_EQ(EntryPaths(list), expected);
    EXPECT_EQ(list.CurrentDirectoryRow(), current);
    EXPECT_EQ(list.SelectedRow(), current);
    for (int row = 0; row < list.EntryCount(); ++row)
        EXPECT_EQ(test::IsEntryEmphasised(list, row), row == current) << "only the current directory stands out";
    test::SelectEntry(list, 0);
    EXPECT_TRUE(test::IsEntryEmphasised(list, current)) << "also when another entry is selected";
    EXPECT_EQ(list.EntryAt(current).text, "tree");
    EXPECT_EQ(list.EntryAt(current).level, current);
    EXPECT_EQ(list.EntryAt(current + 1).level, current + 1);

    list.SetDirectory(tree);
    list.SetDrive(list.Drive());
    EXPECT_EQ(changes, 1) << "neither the same directory nor the same drive is a change";
    list.SetDirectory(tree + "/b/../c/.");
    EXPECT_EQ(list.Directory(), tree + "/c");
    EXPECT_EQ(changes, 2);
    list.SetDirectory("/");
    EXPECT_EQ(list.Directory(), "/");
    EXPECT_EQ(list.EntryAt(1).path.rfind('/'), 0u) << "the root's subdirectories follow it";

    list.SetDirectory(tree);
    const std::vector<std::string> before = EntryPaths(list);
    EXPECT_EQ(Message([&] { list.SetDirectory(tree + "/missing"); }),
              "Cannot open directory \"" + tree + "/missing\": No such file or directory");
    EXPECT_EQ(Message([&] { list.SetDirectory(tree + "/file.txt"); }),
              "Cannot open directory \"" + tree + "/file.txt\": Not a directory");
    EXPECT_EQ(list.Directory(), tree) << "a failed move leaves the list where it was";
    EXPECT_EQ(EntryPaths(list), before);
}

TEST(DirChoose, OpensAtAnExistingDirectoryAsTheListReportsIt)
{
    TempDir tmp;
    MakeDirs(tmp / "dir/sub");
    const std::pair<std::string, std::string> cases[] = {
        {tmp / "dir", tmp / "dir"},
        {tmp / "dir/", tmp / "dir"},
        {"/", "/"},
    };
    for (const auto& [initial, expected] : cases) {
        const Showing showing = ShowChooser(initial, {[&, expected = expected](TFormDirChoose& chooser) {
                                                          TDirectoryListBox* list = chooser.DirectoryListBox1;
                                                          EXPECT_EQ(list->Directory(), expected);
                                                          EXPECT_EQ(list->EntryAt(list->SelectedRow()).path, expected);
                                                          EXPECT_EQ(list->EntryAt(0).path, list->Drive());
                                                          EXPECT_EQ(chooser.DriveComboBox1->Drive(), list->Drive());
                                                          EXPECT_TRUE(chooser.DriveComboBox1->Text().starts_with(
                                                              list->Drive()));
                                                          EXPECT_FALSE(chooser.Updating);
                                                      },
                                                      End(Ending::ClickOk)});
        EXPECT_EQ(showing.result, ModalResult::Ok) << initial;
        EXPECT_EQ(showing.selected, expected) << initial;
        EXPECT_TRUE(showing.boxes.empty()) << initial;
    }
}

TEST(DirChoose, InitialDirectoryWithoutADriveGivesOneBoxAndAUsableDialog)
{
    TempDir tmp;
    // "." exists but is relative: it has no drive, and keeps the "/" the set-up gave it.
    const std::pair<std::string, std::string> cases[] = {
        {tmp / "missing", ""}, {"", ""}, {"//server/share", ""}, {".", "./"}};
    for (const auto& [initial, selected] : cases) {
        const Showing showing = ShowChooser(initial, {End(Ending::ClickOk)});
        EXPECT_EQ(showing.result, ModalResult::Ok) << initial;
        EXPECT_EQ(showing.selected, selected) << initial;
        ASSERT_EQ(showing.boxes.size(), 1u) << initial;
        EXPECT_EQ(showing.boxes[0].text, "List index out of bounds (0)");
        EXPECT_EQ(showing.boxes[0].icon, test::BoxIcon::Error);
    }

    std::string opened;
    const Showing showing = ShowChooser(tmp / "missing", {[&](TFormDirChoose& chooser) {
                                                              TDirectoryListBox& list = *chooser.DirectoryListBox1;
                                                              opened = list.EntryAt(0).path != list.Directory()
                                                                           ? list.EntryAt(0).path
                                                                           : list.EntryAt(1).path;
                                                              OpenEntry(list, opened, OpenBy::DoubleClick);
                                                          },
                                                          End(Ending::ClickOk)});
    EXPECT_EQ(showing.boxes.size(), 1u);
    EXPECT_EQ(showing.selected, opened);
}

// While it lives, the file system checks this process's access as an unprivileged
// user's, even when the tests run as root, so that a directory can be unreadable.
class UnprivilegedFileAccess {
public:
    UnprivilegedFileAccess()
    {
        if (geteuid() == 0) {
            setfsuid(65534);
            changed_ = setfsuid(65534) == 65534;
        }
    }
    ~UnprivilegedFileAccess()
    {
        if (changed_)
            setfsuid(0);
    }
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
    test::SetMode(locked, 0);
    test::SetMode(open + "/shut", 0);
    {
        TFormDirChoose warmUp(nullptr, "/");  // fonts and styles load before access narrows
        warmUp.Show();
        ASSERT_TRUE(test::WaitShown(warmUp));
    }
    UnprivilegedFileAccess unprivileged;
    if (DirSearch search; search.Open(locked))
        GTEST_SKIP() << "this process reads every directory";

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

TEST(DirChoose, RepaintsNeverRepeatTheSetUp)
{
    TempDir tmp;
    MakeDirs(tmp / "dir/sub");
    const ChooserStep repaint = [](TFormDirChoose& chooser) {
        test::RepaintAndMove(chooser, 20, 10);
        EXPECT_FALSE(chooser.FirstPaint);
    };
    Showing showing = ShowChooser(tmp / "missing", {repaint, repaint, End(Ending::ClickOk)});
    EXPECT_EQ(showing.boxes.size(), 1u) << "one box, however often the dialog is painted";

    const ChooserStep selectThenOpen = [&](TFormDirChoose& chooser) {
        test::SelectEntry(*chooser.DirectoryListBox1, 0);
        EXPECT_EQ(chooser.DirectoryListBox1->Directory(), tmp / "dir") << "selecting alone changes nothing";
        EXPECT_EQ(chooser.SelectedDir, tmp / "dir");
        OpenEntry(*chooser.DirectoryListBox1, tmp / "dir/sub", OpenBy::Enter);
        EXPECT_TRUE(chooser.Visible()) << "Enter in the list opens, not OK";
    };
    showing = ShowChooser(tmp / "dir", {selectThenOpen, repaint, repaint, End(Ending::ClickOk)});
    EXPECT_TRUE(showing.boxes.empty());
    EXPECT_EQ(showing.selected, tmp / "dir/sub");
}

// While the chooser is open, a directory made in the current one shows up and a
// removed one goes away, the user's selection staying where it was; a current directory
// replaced by another of its name is read and watched anew; when the current directory
// itself goes, its parent becomes current, and the chosen directory with it.
TEST(DirChoose, ListFollowsDirectoriesMadeAndRemovedWhileItIsOpen)
{
    TempDir tmp;
    const std::string dir = tmp / "dir";
    MakeDirs(dir + "/old");
    MakeDirs(dir + "/stays");
    const auto shows = [](TDirectoryListBox& list, const std::string& path) {
        const std::vector<std::string> paths = EntryPaths(list);
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    };
    const ChooserStep madeAndRemoved = [&](TFormDirChoose& chooser) {
        TDirectoryListBox& list = *chooser.DirectoryListBox1;
        OpenEntry(list, dir + "/stays", OpenBy::Enter);  // in, and back out: the watch follows
        OpenEntry(list, dir, OpenBy::Enter);
        for (int row = 0; row < list.EntryCount(); ++row)
            if (list.EntryAt(row).path == dir + "/stays")
                test::SelectEntry(list, row);
        MakeDirs(dir + "/new");
        EXPECT_TRUE(test::PumpUntil([&] { return shows(list, dir + "/new"); })) << "made";
        ASSERT_EQ(rmdir((dir + "/old").c_str()), 0);
        EXPECT_TRUE(test::PumpUntil([&] { return !shows(list, dir + "/old"); })) << "removed";
        EXPECT_EQ(list.EntryAt(list.SelectedRow()).path, dir + "/stays") << "the selection stays";
        EXPECT_EQ(list.Directory(), dir);
    };
    const ChooserStep currentReplaced = [&](TFormDirChoose& chooser) {
        TDirectoryListBox& list = *chooser.DirectoryListBox1;
        for (const char* sub : {"/new", "/stays", ""})
            ASSERT_EQ(rmdir((dir + sub).c_str()), 0) << sub;
        MakeDirs(dir);  // another directory of the same name
        EXPECT_TRUE(test::PumpUntil([&] { return !shows(list, dir + "/stays"); }));
        MakeDirs(dir + "/later");
        EXPECT_TRUE(test::PumpUntil([&] { return shows(list, dir + "/later"); })) << "the new one is watched";
        EXPECT_EQ(list.Directory(), dir);
    };
    const ChooserStep currentRemoved = [&](TFormDirChoose& chooser) {
        for (const char* sub : {"/later", ""})
            ASSERT_EQ(rmdir((dir + sub).c_str()), 0) << sub;
        EXPECT_TRUE(test::PumpUntil([&] { return chooser.DirectoryListBox1->Directory() == tmp.Path(); }));
        EXPECT_EQ(chooser.SelectedDir, tmp.Path());
        EXPECT_FALSE(shows(*chooser.DirectoryListBox1, dir));
    };
    const Showing showing = ShowChooser(dir, {madeAndRemoved, currentReplaced, currentRemoved, End(Ending::ClickOk)});
    EXPECT_TRUE(showing.boxes.empty());
    EXPECT_EQ(showing.selected, tmp.Path());
}

TEST(DirChoose, PickedDriveTakesTheListToTheDirectoryLastShownThere)
{
    TempDir tmp;
    const std::string stick = tmp / "stick";  // stands in for a second mounted volume
    MakeDirs(stick + "/a");
    MakeDirs(tmp / "elsewhere");
    const std::vector<Drive> drives = {{"/", {}}, {stick, "STICK"}};
    TFormDirChoose chooser(nullptr, stick + "/a");
    chooser.DriveComboBox1->SetDrives(drives);
    chooser.DirectoryListBox1->SetDrives(drives);
    chooser.DirectoryListBox1->SetDirectory(tmp / "elsewhere");

    const auto pick = [](test::Key key, const std::string& drive, const std::string& selected) {
        return [=](TFormDirChoose& chooser) {
            test::PressKey(key, chooser.DriveComboBox1);
            EXPECT_EQ(chooser.DriveComboBox1->Drive(), drive);
            EXPECT_EQ(chooser.DirectoryListBox1->EntryAt(0).path, drive);
            EXPECT_EQ(chooser.SelectedDir, selected);
        };
    };
    const ChooserStep openedOnTheStick = [&](TFormDirChoose& chooser) {
        EXPECT_EQ(chooser.DriveComboBox1->Text(), stick + "  [STICK]");
        EXPECT_EQ(chooser.DirectoryListBox1->EntryAt(0).path, stick) << "the tree starts at the drive's root";
    };
    const ChooserStep removeA = [&](TFormDirChoose&) { rmdir((stick + "/a").c_str()); };
    const Showing showing = ShowChooser(
        chooser, {openedOnTheStick, pick(test::Key::Up, "/", tmp / "elsewhere"),
                  pick(test::Key::Down, stick, stick + "/a"), removeA, pick(test::Key::Up, "/", tmp / "elsewhere"),
                  pick(test::Key::Down, stick, stick),
                  End(Ending::ClickOk)});
    EXPECT_TRUE(showing.boxes.empty());
    EXPECT_EQ(showing.selected, stick);
}

TEST(DirChoose, OkAndEnterGiveOkCancelEscapeAndCloseBoxGiveCancel)
{
    TempDir tmp;
    const std::pair<Ending, ModalResult> cases[] = {
        {Ending::ClickOk, ModalResult::Ok},         {Ending::PressEnter, ModalResult::Ok},
        {Ending::ClickCancel, ModalResult::Cancel}, {Ending::PressEscape, ModalResult::Cancel},
        {Ending::CloseBox, ModalResult::Cancel},
    };
    for (const auto& [ending, result] : cases) {
        const Showing showing = ShowChooser(tmp.Path(), {End(ending)});
        EXPECT_EQ(showing.result, result) << static_cast<int>(ending);
        EXPECT_EQ(showing.selected, tmp.Path());
    }
}

TEST(DirChoose, LayoutMatchesItsDesign)
{
    TempDir tmp;
    TFormDirChoose chooser(nullptr, tmp.Path());
    EXPECT_EQ(chooser.InitialDir, tmp.Path());
    EXPECT_TRUE(chooser.FirstPaint);
    EXPECT_FALSE(chooser.Updating);
    EXPECT_EQ(chooser.SelectedDir, "");
    chooser.Show();
    ASSERT_TRUE(test::WaitShown(chooser));
    EXPECT_TRUE(test::PumpUntil([&] { return chooser.SelectedDir == tmp.Path(); }));

    EXPECT_EQ(chooser.Caption(), "Choose directory");
    EXPECT_EQ(chooser.ClientSize(), (Size{420, 392}));
    EXPECT_TRUE(test::IsFixedSize(chooser));
    EXPECT_FALSE(test::HasMinMaxButtons(chooser));
    struct Placement {
        TControl* control;
        Rect rect;
    } const placements[] = {
        {chooser.Panel1, {0, 0, 420, 49}},       {chooser.GroupBox1, {0, 0, 420, 49}},
        {chooser.Panel2, {0, 350, 420, 42}},     {chooser.cmdOk, {260, 8, 75, 25}},
        {chooser.cmdCancel, {339, 8, 75, 25}},   {chooser.Panel3, {0, 49, 420, 301}},
        {chooser.GroupBox2, {0, 0, 420, 301}},
    };
    for (const Placement& p : placements)
        EXPECT_EQ(p.control->Bounds(), p.rect) << p.control->Name();
    const Rect combo = chooser.DriveComboBox1->Bounds();
    EXPECT_EQ(combo.left, 8);
    EXPECT_EQ(combo.top, 20);
    EXPECT_EQ(combo.width, 233);
    const Rect inside = chooser.GroupBox2->ClientRect();
    const Rect list = chooser.DirectoryListBox1->Bounds();
    EXPECT_TRUE(list.left >= inside.left && list.top >= inside.top && list.Right() <= inside.Right() &&
                list.Bottom() <= inside.Bottom());
    EXPECT_EQ(test::EntryHeight(*chooser.DirectoryListBox1), 16);
    EXPECT_EQ(chooser.cmdOk->Caption(), "&Ok");
    EXPECT_EQ(chooser.cmdCancel->Caption(), "&Cancel");
    EXPECT_TRUE(test::IsDefaultButton(*chooser.cmdOk));

    ASSERT_TRUE(test::WaitActive(chooser));
    std::vector<const TControl*> tabOrder;
    for (int i = 0; i < 5; ++i) {
        tabOrder.push_back(test::FocusedControl());
        test::PressKey(test::Key::Tab);
    }
    EXPECT_EQ(tabOrder, (std::vector<const TControl*>{chooser.DriveComboBox1, chooser.cmdOk, chooser.cmdCancel,
                                                      chooser.DirectoryListBox1, chooser.DriveComboBox1}));
}

}  // namespace
}  // namespace ferrix
