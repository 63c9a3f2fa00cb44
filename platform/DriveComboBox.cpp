#include "platform/DriveComboBox.h"

#include "platform/Application.h"
#include "platform/Controls.h"
#include "system/Errors.h"

namespace ferrix {

namespace {

QString EntryText(const ferrix::Drive& drive)
{
    const QString root = ToDisplay(drive.root);
    return drive.label.empty() ? root : root + "  [" + ToDisplay(drive.label) + "]";
}

}  // namespace

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent)
{
    drive_ = ProcessDirectory();
    SetDrives(MountedDrives());
    connect(this, &QComboBox::currentIndexChanged, this, &TDriveComboBox::EntryChosen);
}

void TDriveComboBox::SetDrives(std::vector<ferrix::Drive> drives)
{
    selecting_ = true;
    clear();
    drives_ = std::move(drives);
    for (const ferrix::Drive& drive : drives_)
        addItem(EntryText(drive));
    selecting_ = false;
    drive_ = DriveOf(drive_);
    SelectEntry(drive_);
}

void TDriveComboBox::SetDrive(const std::string& root)
{
    if (root.empty() || root[0] != '/')
        throw Error("There is no drive \"" + root + "\": a drive is named by an absolute path.");
    const std::string drive = DriveOf(root);
    SelectEntry(drive);
    if (drive == drive_)
        return;
    drive_ = drive;
    if (OnChange)
        OnChange(this);
}

// Selects the entry of `root` without taking it for the user's choice.
void TDriveComboBox::SelectEntry(const std::string& root)
{
    selecting_ = true;
    for (std::size_t i = 0; i < drives_.size(); ++i)
        if (drives_[i].root == root)
            setCurrentIndex(static_cast<int>(i));
    selecting_ = false;
}

// The user picked an entry. An error of the change handler goes to the application's
// error box here, since it must not unwind through the combo box's event handling.
void TDriveComboBox::EntryChosen(int index)
{
    if (selecting_ || index < 0 || static_cast<std::size_t>(index) >= drives_.size())
        return;
    if (drives_[static_cast<std::size_t>(index)].root == drive_)
        return;
    drive_ = drives_[static_cast<std::size_t>(index)].root;
    try {
        if (OnChange)
            OnChange(this);
    } catch (const std::exception& error) {
        TApplication::Instance()->ShowException(error);
    }
}

}  // namespace ferrix
