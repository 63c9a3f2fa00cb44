#include "ui/DirectoryListBox.h"

#include <algorithm>
#include <cerrno>

#include "system/DirSearch.h"
#include "system/ErrorText.h"
#include "system/Errors.h"
#include "system/FileSystem.h"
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

// The subdirectories of one directory: their names and sort keys, in their order.
struct Listing {
    std::vector<std::string> names;
    std::vector<std::string> keys;
};

// The subdirectories of `dir`, sorted, each name's key built once. Throws Error naming
// the directory and the system's reason when it cannot be read; nothing stays open then.
Listing Subdirectories(const std::string& dir)
{
    DirSearch search;
    if (!search.Open(dir))
        throw Error(CannotOpen(dir, errno));
    std::vector<std::pair<std::string, std::string>> sorted;  // key, name
    DirEntry entry;
    while (search.Next(entry))
        if (entry.IsDirectory() && entry.name != "." && entry.name != "..")
            sorted.emplace_back(NameKey(entry.name), entry.name);
    if (const int error = search.Error())
        throw Error(CannotOpen(dir, error));
    std::sort(sorted.begin(), sorted.end());
    Listing listing;
    listing.names.reserve(sorted.size());
    listing.keys.reserve(sorted.size());
    for (auto& [key, name] : sorted) {
        listing.keys.push_back(std::move(key));
        listing.names.push_back(std::move(name));
    }
    return listing;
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

void TDirectoryListBox::Created()
{
    ShowEntries(currentRow_);
    Listen(watch_.WaitHandle());
}

// Reads `path` unless it is the current directory and its subdirectories are the
// same: then the entries shown stay as they are.
void TDirectoryListBox::SetDirectory(const std::string& path)
{
    const std::string dir = FullDirectoryName(path);
    DirectoryWatch watch;  // before the reading, so that no change falls between the two
    (void)watch.Watch(dir);  // unwatched, the list is only not refreshed by itself
    Listing listing = Subdirectories(dir);
    const bool changed = dir != directory_;
    const bool same = !changed && listing.names == names_;
    directory_ = dir;
    names_ = std::move(listing.names);
    keys_ = std::move(listing.keys);
    StartWatching(std::move(watch));
    drive_ = DriveRootOf(drives_, dir);
    lastShown_[drive_] = dir;
    if (!same)
        Fill();
    if (changed && OnChange)
        OnChange(this);  // not caught here: an error goes to whoever set the directory
}

// The back end stops waiting on the old watch before it closes.
void TDirectoryListBox::StartWatching(DirectoryWatch watch)
{
    if (HasNative())
        Listen(-1);
    watch_ = std::move(watch);
    if (HasNative())
        Listen(watch_.WaitHandle());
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
    entries_.reserve(entries_.size() + names_.size());
    for (const std::string& name : names_)
        entries_.push_back({prefix + name, name, currentRow_ + 1, false});
    int selected = currentRow_;
    for (int row = 0; row < EntryCount() && !selectedPath.empty(); ++row)
        if (EntryAt(row).path == selectedPath)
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

// Applies what the watch tells: each name made, removed or renamed as one entry; when
// the watch lost count, the names are many, or the directory went, the directory is
// read again.
void TDirectoryListBox::CheckForChanges()
{
    DirectoryNews news = watch_.Read();
    if (news.Empty())
        return;
    // Past a few hundred names at once (a tree unpacked here), one reading is cheaper
    // than as many single changes.
    constexpr std::size_t kManyChanges = 256;
    if (news.lost || news.names.size() > kManyChanges || !DirectoryExists(directory_)) {
        ReadAgain();
        return;
    }
    std::sort(news.names.begin(), news.names.end());
    news.names.erase(std::unique(news.names.begin(), news.names.end()), news.names.end());
    for (const std::string& name : news.names)
        ApplyChange(name);
}

// Shows the entry of the subdirectory `name` when it is one now, and takes it away
// when it no longer is (gone, renamed, or not a directory).
void TDirectoryListBox::ApplyChange(const std::string& name)
{
    if (name.empty() || name.find(NativePaths.separator) != std::string::npos)
        return;  // not an entry of the directory itself
    const std::string path = IncludeTrailingSeparator(directory_) + name;
    const bool isDirectory = DirectoryExists(path);
    std::string key = NameKey(name);
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), key);
    const bool shown = at != keys_.end() && *at == key;
    const auto index = at - keys_.begin();
    const int row = currentRow_ + 1 + static_cast<int>(index);
    if (isDirectory == shown)
        return;
    if (isDirectory) {
        keys_.insert(at, std::move(key));
        names_.insert(names_.begin() + index, name);
        entries_.insert(entries_.begin() + row, Entry{path, name, currentRow_ + 1, false});
        if (HasNative())
            ShowInserted(row);
    } else {
        keys_.erase(at);
        names_.erase(names_.begin() + index);
        entries_.erase(entries_.begin() + row);
        if (HasNative())
            ShowRemoved(row);
    }
}

// Reads the current directory again, and watches it anew (it may be another
// directory of the same name by now). The entries are shown again only when its
// subdirectories are not the same.
void TDirectoryListBox::ReadAgain()
{
    DirectoryWatch watch;
    (void)watch.Watch(directory_);  // unwatched, the list is only not refreshed by itself
    Listing listing;
    try {
        listing = Subdirectories(directory_);
    } catch (const Error&) {
        LeaveVanishedDirectory();
        return;
    }
    StartWatching(std::move(watch));
    if (listing.names == names_)
        return;
    const int selected = SelectedRow();
    const std::string selectedPath = selected >= 0 && selected < EntryCount() ? EntryAt(selected).path : "";
    names_ = std::move(listing.names);
    keys_ = std::move(listing.keys);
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
