#include "ui/DirectoryListBox.h"

#include <algorithm>
#include <cerrno>

#include "system/DirSearch.h"
#include "system/ErrorText.h"
#include "system/Errors.h"
#include "system/FullPath.h"
#include "system/NameOrder.h"
#include "system/PathRules.h"
#include "ui/Application.h"

namespace ferrix {

namespace {

std::string CannotOpen(const std::string& dir, int error)
{
    return "Cannot open directory \"" + dir + "\": " + ErrorText(error);
}

// The names of the subdirectories of `dir`, sorted. Throws Error naming the directory
// and the system's reason when it cannot be read; nothing stays open then.
std::vector<std::string> Subdirectories(const std::string& dir)
{
    DirSearch search;
    if (!search.Open(dir))
        throw Error(CannotOpen(dir, errno));
    std::vector<std::string> names;
    DirEntry entry;
    while (search.Next(entry))
        if (entry.IsDirectory() && entry.name != "." && entry.name != "..")
            names.emplace_back(entry.name);
    if (const int error = search.Error())
        throw Error(CannotOpen(dir, error));
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CompareNames(a, b) < 0; });
    return names;
}

// The directories from below `root` down to `dir`, each as its full path.
std::vector<std::string> PathsBelow(const std::string& root, const std::string& dir)
{
    std::vector<std::string> paths;
    if (dir.size() <= root.size())
        return paths;
    const char separator = NativePaths.separator;
    const bool rootEndsInSeparator = !root.empty() && root.back() == separator;
    for (std::size_t start = rootEndsInSeparator ? root.size() : root.size() + 1; start <= dir.size();) {
        std::size_t end = dir.find(separator, start);
        if (end == std::string::npos)
            end = dir.size();
        paths.push_back(dir.substr(0, end));
        start = end + 1;
    }
    return paths;
}

}  // namespace

TDirectoryListBox::TDirectoryListBox(TForm& form, const ControlSpec& spec, TControl* parent)
    : TControl(form, spec, parent), drives_(MountedDrives())
{
    // The root of the current drive is written as a lone separator.
    for (const std::string& start : {ProcessDirectory(), std::string(1, NativePaths.separator)}) {
        try {
            SetDirectory(start);
            return;
        } catch (const Error&) {
            // an unreadable current directory: the root then, else an empty list
        }
    }
}

void TDirectoryListBox::Created() { ShowEntries(currentRow_); }

void TDirectoryListBox::SetDirectory(const std::string& path)
{
    const std::string dir = FullDirectoryName(path);
    DirectoryWatch watch;  // before the reading, so that no change falls between the two
    (void)watch.Watch(dir);  // unwatched, the list is only not refreshed by itself
    std::vector<std::string> subdirectories = Subdirectories(dir);
    const bool changed = dir != directory_;
    directory_ = dir;
    subdirectories_ = std::move(subdirectories);
    watch_ = std::move(watch);
    drive_ = DriveRootOf(drives_, dir);
    lastShown_[drive_] = dir;
    Fill();
    if (changed && OnChange)
        OnChange(this);  // not caught here: an error goes to whoever set the directory
}

void TDirectoryListBox::SetDrives(std::vector<ferrix::Drive> drives)
{
    drives_ = std::move(drives);
    if (directory_.empty())
        return;
    drive_ = DriveRootOf(drives_, directory_);
    lastShown_[drive_] = directory_;
    Fill();
}

void TDirectoryListBox::SetDrive(const std::string& root)
{
    if (!NamesDrive(root))
        throw Error("There is no drive \"" + root + "\": a drive is named by an absolute path.");
    const std::string drive = DriveRootOf(drives_, FullDirectoryName(root));
    if (drive == drive_)
        return;
    if (const auto last = lastShown_.find(drive); last != lastShown_.end()) {
        try {
            SetDirectory(last->second);
            return;
        } catch (const Error&) {
            // gone since it was shown: the drive's root then
        }
    }
    SetDirectory(drive);
}

// The entries: the drive's root, the directories down to the current one, then its
// subdirectories; the current directory's entry is the current row.
void TDirectoryListBox::Fill(const std::string& selectedPath)
{
    entries_.clear();
    entries_.push_back({drive_, drive_, 0, true});
    const std::vector<std::string> below = PathsBelow(drive_, directory_);
    for (std::size_t i = 0; i < below.size(); ++i)
        entries_.push_back(
            {below[i], below[i].substr(below[i].rfind(NativePaths.separator) + 1), static_cast<int>(i + 1), true});
    currentRow_ = EntryCount() - 1;
    const std::string prefix = IncludeTrailingSeparator(directory_);
    for (const std::string& name : subdirectories_)
        entries_.push_back({prefix + name, name, currentRow_ + 1, false});
    int selected = currentRow_;
    for (int row = 0; row < EntryCount(); ++row)
        if (!selectedPath.empty() && EntryAt(row).path == selectedPath)
            selected = row;
    if (HasNative())
        ShowEntries(selected);
}

void TDirectoryListBox::OpenEntry(int row)
{
    try {
        SetDirectory(EntryAt(row).path);
    } catch (const std::exception& error) {
        TApplication::Instance()->ShowException(error);
    }
}

// Reads the current directory again when its watch says it changed, and watches it
// anew (it may be another directory of the same name by now). The entries are shown
// again only when its subdirectories are not the same.
void TDirectoryListBox::CheckForChanges()
{
    if (!watch_.Changed())
        return;
    (void)watch_.Watch(directory_);  // unwatched, the list is only not refreshed by itself
    std::vector<std::string> subdirectories;
    try {
        subdirectories = Subdirectories(directory_);
    } catch (const Error&) {
        LeaveVanishedDirectory();
        return;
    }
    if (subdirectories == subdirectories_)
        return;
    const int selected = SelectedRow();
    const std::string selectedPath = selected >= 0 && selected < EntryCount() ? EntryAt(selected).path : "";
    subdirectories_ = std::move(subdirectories);
    Fill(selectedPath);
}

// The current directory can no longer be read: the nearest ancestor that can becomes
// current, so that the list never shows what is not there.
void TDirectoryListBox::LeaveVanishedDirectory()
{
    std::string dir = directory_;
    while (dir != drive_) {
        const std::string parent = ExtractFileDir(dir);
        if (parent == dir)
            return;
        dir = parent;
        try {
            SetDirectory(dir);
            return;
        } catch (const Error&) {
            // gone as well, or unreadable: one level further up
        }
    }
}

}  // namespace ferrix
