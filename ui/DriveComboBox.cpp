#include "ui/DriveComboBox.h"

#include "system/Errors.h"
#include "system/PathRules.h"
#include "ui/Application.h"

namespace ferrix {

TDriveComboBox::TDriveComboBox(TForm& form, const ControlSpec& spec, TControl* parent)
    : TControl(form, spec, parent), drives_(MountedDrives()), drive_(DriveRootOf(drives_, ProcessDirectory()))
{
    Select(drive_);
}

void TDriveComboBox::Created() { ShowEntries(); }

std::string TDriveComboBox::EntryText(const ferrix::Drive& drive)
{
    return drive.label.empty() ? drive.root : drive.root + "  [" + drive.label + "]";
}

std::string TDriveComboBox::Text() const
{
    return selected_ >= 0 ? EntryText(drives_[static_cast<std::size_t>(selected_)]) : std::string();
}

void TDriveComboBox::SetDrives(std::vector<ferrix::Drive> drives)
{
    drives_ = std::move(drives);
    drive_ = DriveOf(drive_);
    selected_ = drives_.empty() ? -1 : 0;
    Select(drive_);
    if (HasNative())
        ShowEntries();
}

void TDriveComboBox::SetDrive(const std::string& root)
{
    if (!NamesDrive(root))
        throw Error("There is no drive \"" + root + "\": a drive is named by an absolute path.");
    const std::string drive = DriveOf(root);
    selected_ = -1;  // a drive that is not listed (a network share on Windows) shows no entry
    Select(drive);
    if (HasNative())
        ShowSelection();
    if (drive == drive_)
        return;
    drive_ = drive;
    if (OnChange)
        OnChange(this);  // not caught here: an error goes to whoever set the drive
}

// Selects the entry of `root`, when it is listed.
void TDriveComboBox::Select(const std::string& root)
{
    for (std::size_t i = 0; i < drives_.size(); ++i)
        if (drives_[i].root == root)
            selected_ = static_cast<int>(i);
}

void TDriveComboBox::EntryChosen(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= drives_.size())
        return;
    selected_ = index;
    if (drives_[static_cast<std::size_t>(index)].root == drive_)
        return;
    drive_ = drives_[static_cast<std::size_t>(index)].root;
    Raise(OnChange, this);  // the user's pick: an error goes to the error box
}

}  // namespace ferrix
