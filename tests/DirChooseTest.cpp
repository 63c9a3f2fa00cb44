// The chooser on every system; DirChooseTest_posix.cpp and DirChooseTest_win.cpp hold
// what depends on how the system names drives and directories.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include "ChooserTesting.h"
#include "FormTesting.h"
#include "TempTreeSystem.h"
#include "chooser/TFormDirChoose.h"
#include "system/Drives.h"
#include "system/FileSystem.h"
#include "system/NameOrder.h"
#include "system/PathRules.h"

namespace ferrix {
namespace {

using test::ActInChooser;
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

TEST(DirChoose, OpensAtAnExistingDirectoryAsTheListReportsIt)
{
    TempDir tmp;
    MakeDirs(tmp / "dir/sub");
    // On a system with drive letters the root is the first three characters of the temp path, for
    // example "C:\" out of "C:\Temp\x1"; elsewhere it is "/". A root is the one case where the
    // expected path keeps its trailing separator.
    const std::string root = NativePaths.drives ? tmp.Path().substr(0, 3) : "/";  // "/" or "C:\"
    const std::pair<std::string, std::string> cases[] = {
        {tmp / "dir", tmp / "dir"},
        {tmp / "dir/", tmp / "dir"},
        {root, root},
    };
    // Each case shows the chooser on an existing directory and, in its single step, checks that
    // the list, its selected row, its first row and the drive combo all agree. The second case
    // shows that a trailing separator on the initial directory is dropped from what the list
    // reports.
    for (const auto& [initial, expected] : cases) {
        // The step gets its own copy of the expected path through an init-capture and runs only
        // after the set-up has placed the directory, so the list is already filled.
        const Showing showing = ShowChooser(initial, {[&, expected = expected](TFormDirChoose& chooser) {
                                                          TDirectoryListBox* list = chooser.DirectoryListBox1;
                                                          EXPECT_EQ(list->Directory(), expected);
                                                          EXPECT_EQ(list->EntryAt(list->SelectedRow()).path, expected);
                                                          // Row 0 of the list is always the drive itself, the
                                                          // top of the tree above the current directory.
                                                          EXPECT_EQ(list->EntryAt(0).path, list->Drive());
                                                          EXPECT_EQ(chooser.DriveComboBox1->Drive(), list->Drive());
                                                          EXPECT_TRUE(chooser.DriveComboBox1->Text().starts_with(
                                                              list->Drive()));
                                                          // Updating is back to false by the time a step runs,
                                                          // which shows the set-up has finished.
                                                          EXPECT_FALSE(chooser.Updating);
                                                      },
                                                      End(Ending::ClickOk)});
        EXPECT_EQ(showing.result, ModalResult::Ok) << initial;
        // OK with no other action gives back the directory the set-up placed, in the list's
        // spelling.
        EXPECT_EQ(showing.selected, expected) << initial;
        EXPECT_TRUE(showing.boxes.empty()) << initial;
    }
}

TEST(DirChoose, InitialDirectoryWithoutADriveGivesOneBoxAndAUsableDialog)
{
    TempDir tmp;
    // "." exists but is relative: it has no drive, and keeps the separator the set-up gave it.
    const std::pair<std::string, std::string> cases[] = {
        {tmp / "missing", ""}, {"", ""}, {"//server/share", ""}, {".", IncludeTrailingSeparator(".")}};
    // Each such start gives exactly one error box from the set-up, yet OK still ends the showing
    // with ModalResult::Ok. The selection is empty in every case except ".", which keeps the
    // separator the set-up added.
    for (const auto& [initial, selected] : cases) {
        const Showing showing = ShowChooser(initial, {End(Ending::ClickOk)});
        EXPECT_EQ(showing.result, ModalResult::Ok) << initial;
        EXPECT_EQ(showing.selected, selected) << initial;
        ASSERT_EQ(showing.boxes.size(), 1u) << initial;
        EXPECT_EQ(showing.boxes[0].text, "List index out of bounds (0)");
        EXPECT_EQ(showing.boxes[0].icon, test::BoxIcon::Error);
    }

    // After that box the dialog must still work: the step opens the first entry that is not the
    // current directory, row 0 or else row 1, and OK must give back that entry's path.
    std::string opened;
    const Showing showing = ShowChooser(tmp / "missing", {[&](TFormDirChoose& chooser) {
                                                              TDirectoryListBox& list = *chooser.DirectoryListBox1;
                                                              opened = list.EntryAt(0).path != list.Directory()
                                                                           ? list.EntryAt(0).path
                                                                           : list.EntryAt(1).path;
                                                              OpenEntry(list, opened, OpenBy::DoubleClick);
                                                          },
                                                          End(Ending::ClickOk)});
    // The only box is still the one from the set-up; opening an entry raises none.
    EXPECT_EQ(showing.boxes.size(), 1u);
    EXPECT_EQ(showing.selected, opened);
}

TEST(DirChoose, RepaintsNeverRepeatTheSetUp)
{
    TempDir tmp;
    MakeDirs(tmp / "dir/sub");
    // Each repaint also moves the window by 20 and 10. FirstPaint stays false, so the set-up, and
    // the box it raises, cannot run a second time.
    const ChooserStep repaint = [](TFormDirChoose& chooser) {
        test::RepaintAndMove(chooser, 20, 10);
        EXPECT_FALSE(chooser.FirstPaint);
    };
    // Two repaints after a start without a drive must still leave exactly one box.
    Showing showing = ShowChooser(tmp / "missing", {repaint, repaint, End(Ending::ClickOk)});
    EXPECT_EQ(showing.boxes.size(), 1u) << "one box, however often the dialog is painted";

    // Selecting row 0 (the drive's row) neither changes the list's directory nor SelectedDir; only
    // opening an entry does.
    const ChooserStep selectThenOpen = [&](TFormDirChoose& chooser) {
        test::SelectEntry(*chooser.DirectoryListBox1, 0);
        EXPECT_EQ(chooser.DirectoryListBox1->Directory(), tmp / "dir") << "selecting alone changes nothing";
        EXPECT_EQ(chooser.SelectedDir, tmp / "dir");
        OpenEntry(*chooser.DirectoryListBox1, tmp / "dir/sub", OpenBy::Enter);
        EXPECT_TRUE(chooser.Visible()) << "Enter in the list opens, not OK";
    };
    // The repaints come after the user has opened sub, so they must not reset the list to
    // InitialDir: the result is sub, not dir.
    showing = ShowChooser(tmp / "dir", {selectThenOpen, repaint, repaint, End(Ending::ClickOk)});
    EXPECT_TRUE(showing.boxes.empty());
    EXPECT_EQ(showing.selected, tmp / "dir/sub");
}

// While the chooser is open, a directory made in the current one shows up and a
// removed one goes away, the user's selection staying where it was; when the current
// directory itself goes, its parent becomes current, and the chosen directory with it.
TEST(DirChoose, ListFollowsDirectoriesMadeAndRemovedWhileItIsOpen)
{
    TempDir tmp;
    const std::string dir = tmp / "dir";
    MakeDirs(tmp / "dir/old");
    MakeDirs(tmp / "dir/stays");
    // Checks whether any entry of the list has this path, using the paths in list order.
    const auto shows = [](TDirectoryListBox& list, const std::string& path) {
        const std::vector<std::string> paths = EntryPaths(list);
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    };
    const ChooserStep madeAndRemoved = [&](TFormDirChoose& chooser) {
        TDirectoryListBox& list = *chooser.DirectoryListBox1;
        // Opening stays and then going back out to dir moves the directory watch twice, so the
        // checks below also test that the watch follows the current directory.
        OpenEntry(list, tmp / "dir/stays", OpenBy::Enter);  // in, and back out: the watch follows
        OpenEntry(list, dir, OpenBy::Enter);
        // Only selects the row for stays, without opening it, so the list's directory remains dir
        // while the selection sits elsewhere.
        for (int row = 0; row < list.EntryCount(); ++row)
            if (list.EntryAt(row).path == tmp / "dir/stays")
                test::SelectEntry(list, row);
        MakeDirs(tmp / "dir/new");
        // PumpUntil handles messages until the list reports the change, so the list is updated by
        // events, not at once.
        EXPECT_TRUE(test::PumpUntil([&] { return shows(list, tmp / "dir/new"); })) << "made";
        std::filesystem::remove(tmp / "dir/old");
        EXPECT_TRUE(test::PumpUntil([&] { return !shows(list, tmp / "dir/old"); })) << "removed";
        // Rows shift when entries are added or removed, yet the selection must follow the same
        // path, not the same row number.
        EXPECT_EQ(list.EntryAt(list.SelectedRow()).path, tmp / "dir/stays") << "the selection stays";
        EXPECT_EQ(list.Directory(), dir);
    };
    const ChooserStep currentRemoved = [&](TFormDirChoose& chooser) {
        // Removing the current directory itself makes its parent, the temp root, the current
        // directory, and SelectedDir follows it.
        std::filesystem::remove_all(dir);
        EXPECT_TRUE(test::PumpUntil([&] { return chooser.DirectoryListBox1->Directory() == tmp.Path(); }));
        EXPECT_EQ(chooser.SelectedDir, tmp.Path());
        EXPECT_FALSE(shows(*chooser.DirectoryListBox1, dir));
    };
    const Showing showing = ShowChooser(dir, {madeAndRemoved, currentRemoved, End(Ending::ClickOk)});
    EXPECT_TRUE(showing.boxes.empty());
    EXPECT_EQ(showing.selected, tmp.Path());
}

// A directory of many subdirectories: the folder icons are looked up once, the list
// wakes only when something changes, and each rename shows as one entry made in its
// place, not as the whole list made again.
TEST(DirChoose, RenamesInABigDirectoryShowAsOneEntryEachWithoutPolling)
{
    TempDir tmp;
    const std::string dir = tmp / "dir";
    // Three hundred subdirectories make a list big enough that rebuilding it on every change would
    // show up in the work counters.
    for (int i = 0; i < 300; ++i)
        MakeDirs(dir + "/folder" + std::to_string(i));
    const auto shows = [](TDirectoryListBox& list, const std::string& path) {
        const std::vector<std::string> paths = EntryPaths(list);
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    };
    const ChooserStep renames = [&](TFormDirChoose& chooser) {
        TDirectoryListBox& list = *chooser.DirectoryListBox1;
        const test::ListWork before = test::ListWorkOf(list);
        // At most two icon lookups, one per folder icon, rather than one for each of the 300
        // entries.
        EXPECT_LE(before.iconLookups, 2) << "the two folder icons, not one per entry";
        // Pumping for a while with nothing changing must leave the wake-up count where it was,
        // which shows the list does not poll.
        test::PumpFor(1200);
        EXPECT_EQ(test::ListWorkOf(list).wakeUps, before.wakeUps) << "no wake-up while nothing changes";
        // The renames form a chain, folder7 to renamed0 to renamed1 and so on, and each one is
        // waited for before the next starts.
        std::string from = tmp / "dir/folder7";
        for (int i = 0; i < 10; ++i) {
            const std::string to = tmp / ("dir/renamed" + std::to_string(i));
            std::filesystem::rename(from, to);
            EXPECT_TRUE(test::PumpUntil([&] { return shows(list, to) && !shows(list, from); })) << to;
            from = to;
        }
        const test::ListWork after = test::ListWorkOf(list);
        // Ten renames must make exactly ten new entries, one each, with no icon lookups added.
        EXPECT_EQ(after.entriesMade - before.entriesMade, 10) << "one entry per rename";
        EXPECT_EQ(after.iconLookups, before.iconLookups);
        EXPECT_GT(after.wakeUps, before.wakeUps);
        // The rows are those up to and including the current directory, then its 300 children;
        // renames keep that count. For example, with the current row at 2 there are 303 rows.
        ASSERT_EQ(list.EntryCount(), list.CurrentDirectoryRow() + 1 + 300);
        // Starting at the second child, each child is compared with the one above it. A strict
        // "less than" means the children are in CompareNames order with no duplicates, and the
        // renamed entries are placed in order too.
        for (int row = list.CurrentDirectoryRow() + 2; row < list.EntryCount(); ++row)
            EXPECT_LT(CompareNames(list.EntryAt(row - 1).text, list.EntryAt(row).text), 0) << "in order, row " << row;
    };
    const Showing showing = ShowChooser(dir, {renames, End(Ending::ClickOk)});
    EXPECT_TRUE(showing.boxes.empty());
    EXPECT_EQ(showing.selected, dir);
}

// Enter on another entry opens it; on the current directory's, open already, it is OK.
TEST(DirChoose, EnterOnTheCurrentDirectoryGivesOkOnAnotherEntryOpensIt)
{
    TempDir tmp;
    MakeDirs(tmp / "dir/sub");
    const ChooserStep enterOnSub = [&](TFormDirChoose& chooser) {
        OpenEntry(*chooser.DirectoryListBox1, tmp / "dir/sub", OpenBy::Enter);
        EXPECT_TRUE(chooser.Visible());
        EXPECT_EQ(chooser.DirectoryListBox1->Directory(), tmp / "dir/sub");
    };
    // sub is now the current directory, so Enter on its entry ends the showing with OK; that is
    // why the step list needs no End step.
    const ChooserStep enterOnCurrent = [&](TFormDirChoose& chooser) {
        OpenEntry(*chooser.DirectoryListBox1, tmp / "dir/sub", OpenBy::Enter);
    };
    const Showing showing = ShowChooser(tmp / "dir", {enterOnSub, enterOnCurrent});
    EXPECT_EQ(showing.result, ModalResult::Ok);
    EXPECT_EQ(showing.selected, tmp / "dir/sub");
}

TEST(DirChoose, OkAndEnterGiveOkCancelEscapeAndCloseBoxGiveCancel)
{
    TempDir tmp;
    // The five ways of ending a showing, each paired with the result it must give.
    const std::pair<Ending, ModalResult> cases[] = {
        {Ending::ClickOk, ModalResult::Ok},         {Ending::PressEnter, ModalResult::Ok},
        {Ending::ClickCancel, ModalResult::Cancel}, {Ending::PressEscape, ModalResult::Cancel},
        {Ending::CloseBox, ModalResult::Cancel},
    };
    for (const auto& [ending, result] : cases) {
        const Showing showing = ShowChooser(tmp.Path(), {End(ending)});
        EXPECT_EQ(showing.result, result) << static_cast<int>(ending);
        // The selection is the placed directory whatever the result, Cancel included.
        EXPECT_EQ(showing.selected, tmp.Path());
    }
}

TEST(DirChoose, LayoutMatchesItsDesign)
{
    TempDir tmp;
    // Built but not yet shown: InitialDir is stored, FirstPaint is true and SelectedDir stays
    // empty until the set-up runs.
    TFormDirChoose chooser(nullptr, tmp.Path());
    EXPECT_EQ(chooser.InitialDir, tmp.Path());
    EXPECT_TRUE(chooser.FirstPaint);
    EXPECT_FALSE(chooser.Updating);
    EXPECT_EQ(chooser.SelectedDir, "");
    chooser.Show();
    ASSERT_TRUE(test::WaitShown(chooser));
    // SelectedDir is filled only after the window has been shown and its set-up has run, hence the
    // wait.
    EXPECT_TRUE(test::PumpUntil([&] { return chooser.SelectedDir == tmp.Path(); }));

    EXPECT_EQ(chooser.Caption(), "Choose directory");
    EXPECT_EQ(chooser.ClientSize(), (Size{420, 392}));
    EXPECT_TRUE(test::IsFixedSize(chooser));
    EXPECT_FALSE(test::HasMinMaxButtons(chooser));
    // Rects are given as left, top, width and height, relative to each control's parent: GroupBox1
    // fills Panel1, and GroupBox2 fills Panel3.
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
    // Only containment is checked for the list: it must lie within the client area of GroupBox2.
    EXPECT_TRUE(list.left >= inside.left && list.top >= inside.top && list.Right() <= inside.Right() &&
                list.Bottom() <= inside.Bottom());
    EXPECT_EQ(test::EntryHeight(*chooser.DirectoryListBox1), 16);
    EXPECT_EQ(chooser.cmdOk->Caption(), "&Ok");
    EXPECT_EQ(chooser.cmdCancel->Caption(), "&Cancel");
    EXPECT_TRUE(test::IsDefaultButton(*chooser.cmdOk));

    ASSERT_TRUE(test::WaitActive(chooser));
    std::vector<const TControl*> tabOrder;
    // Five presses of Tab, starting from the focused control, record the full cycle of four
    // controls and its return to the first one.
    for (int i = 0; i < 5; ++i) {
        tabOrder.push_back(test::FocusedControl());
        test::PressKey(test::Key::Tab);
    }
    EXPECT_EQ(tabOrder, (std::vector<const TControl*>{chooser.DriveComboBox1, chooser.cmdOk, chooser.cmdCancel,
                                                      chooser.DirectoryListBox1, chooser.DriveComboBox1}));
}

// The second volume: on POSIX a folder standing for one, on Windows the drive the
// test command maps to an empty folder.
TEST(DirChoose, PickedDriveTakesTheListToTheDirectoryLastShownThere)
{
    TempDir tmp;
    const test::TwoDrives volumes = test::DrivesForChooser(tmp.Path());
    // Skipped when DrivesForChooser finds no second volume.
    if (volumes.second.empty())
        GTEST_SKIP() << "no second drive given in FERRIX_EMPTY_DRIVE";
    const std::string& system = volumes.system;
    const std::string& stick = volumes.second;
    const std::string a = IncludeTrailingSeparator(stick) + "a";
    MakeDirs(a);
    MakeDirs(tmp / "elsewhere");
    // Two drives, listed system first, so Up in the combo picks system and Down picks the stick;
    // only the stick has a label.
    const std::vector<Drive> drives = {{system, {}}, {stick, "STICK"}};
    TFormDirChoose chooser(nullptr, a);
    chooser.DriveComboBox1->SetDrives(drives);
    chooser.DirectoryListBox1->SetDrives(drives);
    // Placed before the showing, this makes tmp/elsewhere the directory last shown on the system
    // drive, while the showing itself starts at a on the stick.
    chooser.DirectoryListBox1->SetDirectory(tmp / "elsewhere");

    // Builds a step that moves the combo with one key, then checks that the drive, the tree's
    // first row and SelectedDir all follow.
    const auto pick = [](test::Key key, const std::string& root, const std::string& selected) {
        return [=](TFormDirChoose& shown) {
            test::PressKey(key, shown.DriveComboBox1);
            EXPECT_EQ(shown.DriveComboBox1->Drive(), root);
            EXPECT_EQ(shown.DirectoryListBox1->EntryAt(0).path, root);
            EXPECT_EQ(shown.SelectedDir, selected);
        };
    };
    const ChooserStep openedOnTheStick = [&](TFormDirChoose& shown) {
        // The combo shows the drive, two spaces, then its label in brackets.
        EXPECT_EQ(shown.DriveComboBox1->Text(), stick + "  [STICK]");
        EXPECT_EQ(shown.DirectoryListBox1->EntryAt(0).path, stick) << "the tree starts at the drive's root";
    };
    const ChooserStep removeA = [&](TFormDirChoose&) { test::RemoveDir(a); };
    // The order matters: system returns to elsewhere and the stick to a. Once a is removed,
    // returning to the stick falls back to its root.
    const Showing showing =
        ShowChooser(chooser, {openedOnTheStick, pick(test::Key::Up, system, tmp / "elsewhere"),
                              pick(test::Key::Down, stick, a), removeA,
                              pick(test::Key::Up, system, tmp / "elsewhere"), pick(test::Key::Down, stick, stick),
                              End(Ending::ClickOk)});
    // Removes a if it is still present, since the Windows drive outlives the test.
    if (DirectoryExists(a))  // the Windows drive outlives the test
        test::RemoveDir(a);
    EXPECT_TRUE(showing.boxes.empty());
    EXPECT_EQ(showing.selected, stick) << "a drive's root keeps its separator";
}

}  // namespace
}  // namespace ferrix
