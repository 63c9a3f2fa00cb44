// The drive selector: a combo box of the mounted drives, the current one selected.
#pragma once

#include <QComboBox>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "system/Drives.h"

namespace ferrix {

class TDriveComboBox : public QComboBox {
    Q_OBJECT
public:
    // Lists the drives and selects the one holding the process's current directory.
    explicit TDriveComboBox(QWidget* parent = nullptr);

    // The root of the current drive.
    const std::string& Drive() const { return drive_; }
    // Lists `drives` in place of the mounted ones; the current drive becomes the listed
    // one that holds it, without a change notification.
    void SetDrives(std::vector<ferrix::Drive> drives);

    // Makes the drive with the root `root` current; any other absolute path makes the
    // drive holding it current. Throws Error for a path that is not absolute.
    void SetDrive(const std::string& root);
    // The root of the listed drive that holds the absolute `path`.
    std::string DriveOf(const std::string& path) const { return DriveRootOf(drives_, path); }
    // The selected entry's text; empty while no entry is selected.
    QString Text() const { return currentText(); }

    // Raised whenever the current drive changes, by the user or by the program,
    // before the call that changed it returns.
    std::function<void(QObject* sender)> OnChange;

private:
    void SelectEntry(const std::string& root);
    void EntryChosen(int index);

    std::vector<ferrix::Drive> drives_;
    std::string drive_;
    bool selecting_ = false;
};

}  // namespace ferrix
