// The chooser on Windows: drives are drive letters, a root keeps its backslash, and
// the list reports its directory as the system reports a current directory.
#include <gtest/gtest.h>
#include <windows.h>

#include "ChooserTesting.h"
#include "FormTesting.h"
#include "chooser/TFormDirChoose.h"
#include "system/Utf16_win.h"
#include "WindowsMessage_win.h"

namespace ferrix {
namespace {

using test::WindowsMessage;

using test::ChooserStep;
using test::EntryPaths;
using test::End;
using test::Ending;
using test::Join;
using test::MakeDirs;
using test::ShowChooser;
using test::Showing;
using test::TempDir;

// Letters are upper-cased, "C:" gains its backslash, a letter absent from the list such as Q:
// still yields its root, and a UNC path roots at its share with a trailing backslash.
TEST(DirChooseWindows, DrivesAreDriveLettersAndNetworkShares)
{
    const std::vector<Drive> drives = {{"C:\\", {}}, {"Z:\\", {}}};
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\", "C:\\"},   {"c:\\Users\\x", "C:\\"}, {"C:", "C:\\"},
        {"Z:\\tmp\\x", "Z:\\"}, {"Q:\\x", "Q:\\"},        {"\\\\server\\share\\dir", "\\\\server\\share\\"},
        {"\\\\server\\share", "\\\\server\\share\\"},
    };
    for (const auto& [path, root] : cases)
        EXPECT_EQ(DriveRootOf(drives, path), root) << path;

    const std::vector<Drive> mounted = MountedDrives();
    ASSERT_FALSE(mounted.empty());
    EXPECT_TRUE(std::any_of(mounted.begin(), mounted.end(), [](const Drive& d) { return d.root == "C:\\"; }));
    for (const Drive& drive : mounted) {
        ASSERT_EQ(drive.root.size(), 3u) << drive.root;
        EXPECT_EQ(drive.root.substr(1), ":\\") << drive.root;
    }
}

// A network share has no drive letter: the selector shows no entry for it, and the
// list takes the share's root as the root of its tree (here none answers).
TEST(DirChooseWindows, ANetworkShareIsADriveWithoutAnEntry)
{
    TFormDirChoose chooser(nullptr, "C:\\");
    // A folder on a share moves the selector to the share's root; Text stays empty because no
    // entry lists it.
    chooser.DriveComboBox1->SetDrive("\\\\server\\share\\folder");
    EXPECT_EQ(chooser.DriveComboBox1->Drive(), "\\\\server\\share\\");
    EXPECT_EQ(chooser.DriveComboBox1->Text(), "");
    // Only the prefix is checked, since the reason depends on how the lookup of the absent server
    // fails.
    EXPECT_TRUE(test::ErrorMessage([&] { chooser.DirectoryListBox1->SetDrive("\\\\server\\share\\"); })
                    .starts_with("Cannot open directory \"\\\\server\\share\\\": "));
    // The lower-case letter is normalised and selects the C: entry.
    chooser.DriveComboBox1->SetDrive("c:\\");
    EXPECT_EQ(chooser.DriveComboBox1->Drive(), "C:\\");
    EXPECT_TRUE(chooser.DriveComboBox1->Text().starts_with("C:\\"));
}

TEST(DirChooseWindows, ListShowsTheDriveRootItsAncestorsAndSubdirectories)
{
    TempDir tmp;
    const std::string tree = tmp / "tree";
    for (const char* sub : {"b", "A", "c", ".hidden", "c/deeper"})
        MakeDirs(Join(tree, sub));
    test::WriteFile(Join(tree, "file.txt"), "not a directory");

    TFormDirChoose host(nullptr, "C:\\");
    TDirectoryListBox& list = *host.DirectoryListBox1;
    // The trailing backslash is dropped; the drive is the first three characters, so tmp must lie
    // on a lettered drive.
    list.SetDirectory(tree + "\\");
    EXPECT_EQ(list.Directory(), tree) << "no trailing backslash";
    EXPECT_EQ(list.Drive(), tree.substr(0, 3));

    std::vector<std::string> expected = {list.Drive()};
    // The search starts after the drive's backslash at index 2. For "C:\T\tree" it finds index 4,
    // adding "C:\T" before the tree itself.
    for (std::size_t slash = tree.find('\\', 3); slash != std::string::npos; slash = tree.find('\\', slash + 1))
        expected.push_back(tree.substr(0, slash));
    expected.push_back(tree);
    const int current = static_cast<int>(expected.size()) - 1;
    for (const char* sub : {".hidden", "A", "b", "c"})
        expected.push_back(Join(tree, sub));
    EXPECT_EQ(EntryPaths(list), expected);
    EXPECT_EQ(list.CurrentDirectoryRow(), current);
    EXPECT_EQ(list.EntryAt(0).text, list.Drive()) << "the root shows with its backslash";
    EXPECT_EQ(list.EntryAt(current).text, "tree");

    // Forward slashes, ".." and "." come back in backslash form.
    list.SetDirectory(tree + "/b/../c/.");
    EXPECT_EQ(list.Directory(), Join(tree, "c")) << "written as the system writes a current directory";
    list.SetDirectory("C:\\");
    EXPECT_EQ(list.Directory(), "C:\\") << "a root keeps its backslash";
    ASSERT_GT(list.EntryCount(), 1);
    // A last backslash at index 2 means the entry is a direct child of the drive root.
    EXPECT_EQ(list.EntryAt(1).path.rfind('\\'), 2u) << "the root's subdirectories follow it";

    list.SetDirectory(tree);
    const std::vector<std::string> before = EntryPaths(list);
    EXPECT_EQ(test::ErrorMessage([&] { list.SetDirectory(Join(tree, "missing")); }),
              "Cannot open directory \"" + Join(tree, "missing") + "\": " + WindowsMessage(ERROR_PATH_NOT_FOUND));
    // Only the prefix is checked for a file, since its reason text is not fixed here.
    EXPECT_TRUE(test::ErrorMessage([&] { list.SetDirectory(Join(tree, "file.txt")); })
                    .starts_with("Cannot open directory \"" + Join(tree, "file.txt") + "\": "));
    EXPECT_EQ(EntryPaths(list), before) << "a failed move leaves the list where it was";
}

// A drive letter that names no drive: the chooser's error says what Windows says.
TEST(DirChooseWindows, AMissingDriveIsReportedInWindowsOwnWords)
{
    // GetLogicalDrives sets bit 0 for A:, so the loop skips used letters from Q on and stops at Z
    // even when Z is used, which the assertion then catches.
    const DWORD drives = GetLogicalDrives();
    char letter = 'Q';
    while (letter < 'Z' && (drives & (1u << (letter - 'A'))))
        ++letter;
    ASSERT_FALSE(drives & (1u << (letter - 'A'))) << "no free drive letter from Q: on";
    const std::string root = std::string(1, letter) + ":\\";
    TFormDirChoose host(nullptr, "C:\\");
    EXPECT_EQ(test::ErrorMessage([&] { host.DirectoryListBox1->SetDirectory(root); }),
              "Cannot open directory \"" + root + "\": " + WindowsMessage(ERROR_PATH_NOT_FOUND));
}

}  // namespace
}  // namespace ferrix
