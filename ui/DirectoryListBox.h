// The directory tree list: the root of its drive, each directory down to the current
// one, then the current directory's subdirectories in the user's order of names, as a
// tree. Opening an entry (a double click, or Enter) makes its directory current;
// Enter on the current directory's own entry is the dialog's (OK). A
// subdirectory made, removed or renamed in the current directory shows up or goes away
// as that one entry, however many the directory holds.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "system/DirectoryWatch.h"
#include "system/Drives.h"
#include "ui/Component.h"

namespace ferrix {

class TDirectoryListBox : public TControl {
public:
    struct Entry {
        std::string path;  // the directory's full path
        std::string text;  // what the list shows: the drive's root, else the directory's name
        int level;         // the depth in the tree: 0 for the drive's root
        bool open;         // the root, an ancestor or the current directory itself
    };

    // Starts at the process's current directory (or "/" when that cannot be read).
    TDirectoryListBox(TForm& form, const ControlSpec& spec, TControl* parent);

    // The current directory, as the system writes a process's current directory:
    // a full path without a trailing separator, except for a root.
    const std::string& Directory() const { return directory_; }
    // Makes `path` the current directory and shows it. Throws Error, naming the
    // directory and the system's reason, when it cannot be read; the list is unchanged then.
    void SetDirectory(const std::string& path);

    // The root of the drive that holds the current directory.
    const std::string& Drive() const { return drive_; }
    // Moves to the directory last shown on the drive with the root `root` (its root
    // the first time). Does nothing when that drive is already the list's.
    void SetDrive(const std::string& root);
    // Takes `drives` in place of the system's.
    void SetDrives(std::vector<ferrix::Drive> drives);

    int EntryCount() const { return static_cast<int>(entries_.size()); }
    const Entry& EntryAt(int row) const { return entries_.at(static_cast<std::size_t>(row)); }
    // The row of the current directory's entry.
    int CurrentDirectoryRow() const { return currentRow_; }
    // The row the user has selected (the current directory's until the user moves).
    int SelectedRow() const;

    // Raised whenever the current directory changes, by the user or by the program,
    // before the call that changed it returns.
    TNotifyEvent OnChange;

    // The back end: the user opened the entry at `row`. An error goes to the
    // application's error box, and the list stays where it was.
    void OpenEntry(int row);
    // The back end calls this when the watch's handle (see Listen) is ready: each
    // subdirectory made, removed or renamed is shown or taken away as one entry,
    // keeping the user's selection; when the watch lost count, the list reads the
    // directory again; when it is gone, its nearest readable ancestor becomes current.
    void CheckForChanges();

protected:
    void Created() override;

private:
    // Builds the entries; selects the entry of `selectedPath`, else the current one.
    void Fill(const std::string& selectedPath = {});
    void ReadAgain();
    void ApplyChange(const std::string& name);
    void LeaveVanishedDirectory();
    void StartWatching(DirectoryWatch watch);
    // The back end: shows the entries, `selectedRow` selected; shows the one entry
    // inserted at `row`, or takes away the one that was there.
    void ShowEntries(int selectedRow);
    void ShowInserted(int row);
    void ShowRemoved(int row);
    // The back end waits on `handle` (a DirectoryWatch's WaitHandle; -1: on nothing)
    // and calls CheckForChanges when it is ready.
    void Listen(std::intptr_t handle);

    std::vector<ferrix::Drive> drives_;
    std::string directory_;
    std::string drive_;
    std::vector<std::string> names_;  // the current directory's subdirectories, in their order
    std::vector<std::string> keys_;   // their sort keys (NameKey), in the same order
    std::map<std::string, std::string> lastShown_;  // drive root -> directory
    std::vector<Entry> entries_;
    int currentRow_ = -1;
    DirectoryWatch watch_;  // on the current directory
};

}  // namespace ferrix
