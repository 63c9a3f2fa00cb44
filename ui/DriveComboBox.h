// The drive selector: the drives of the system, the current one selected. A drive
// is named by the path of its root.
#pragma once

#include <string>
#include <vector>

#include "system/Drives.h"
#include "ui/Component.h"

namespace ferrix {

class TDriveComboBox : public TControl {
public:
    // Lists the drives and selects the one that holds the process's current directory.
    TDriveComboBox(TForm& form, const ControlSpec& spec, TControl* parent);

    // The root of the current drive.
    const std::string& Drive() const { return drive_; }
    // Makes the drive with the root `root` current; any other absolute path makes the
    // drive that holds it current. Throws Error for a path that is not absolute.
    void SetDrive(const std::string& root);
    // The root of the listed drive that holds the absolute `path`.
    std::string DriveOf(const std::string& path) const { return DriveRootOf(drives_, path); }
    // The selected entry's text; empty while no entry is selected.
    std::string Text() const;

    // Lists `drives` in place of the system's; the current drive becomes the listed one
    // that holds it, without a change notification.
    void SetDrives(std::vector<ferrix::Drive> drives);
    const std::vector<ferrix::Drive>& Drives() const { return drives_; }
    // The entry the list shows for `drive`.
    static std::string EntryText(const ferrix::Drive& drive);

    // Raised whenever the current drive changes, by the user or by the program,
    // before the call that changed it returns.
    TNotifyEvent OnChange;

    // The back end: the user picked the entry at `index`.
    void EntryChosen(int index);
    // The back end: the entry it shows selected (-1 for none).
    int SelectedIndex() const { return selected_; }

protected:
    void Created() override;

private:
    void Select(const std::string& root);
    // The back end shows Drives() with SelectedIndex() selected; or only the selection.
    void ShowEntries();
    void ShowSelection();

    std::vector<ferrix::Drive> drives_;
    std::string drive_;
    int selected_ = -1;
};

}  // namespace ferrix
