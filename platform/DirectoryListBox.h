// The directory tree list: the root of its drive, each directory down to the current
// one, then the current directory's subdirectories, indented as a tree. Opening an
// entry (double click, or Enter) makes its directory current.
#pragma once

#include <QListWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "system/Drives.h"

namespace ferrix {

class TDirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    // An entry's directory, as the bytes of its full path (a QByteArray).
    static constexpr int PathRole = Qt::UserRole;
    // An entry's depth in the tree: 0 for the drive's root.
    static constexpr int LevelRole = Qt::UserRole + 1;

    // Starts at the process's current directory (or "/" when that cannot be read).
    explicit TDirectoryListBox(QWidget* parent = nullptr);

    // The current directory, as the system writes a process's current directory:
    // a full path without a trailing "/", except for "/" itself.
    const std::string& Directory() const { return directory_; }
    // Makes `path` the current directory and shows it. Throws Error, naming the
    // directory and the system's reason, when it cannot be read; the list is unchanged then.
    void SetDirectory(const std::string& path);

    // Takes `drives` in place of the mounted ones, and shows the current directory
    // below the one that holds it.
    void SetDrives(std::vector<ferrix::Drive> drives);

    // The root of the drive that holds the current directory.
    const std::string& Drive() const { return drive_; }
    // Unless the drive holding `root` is already the list's drive, moves to the
    // directory the list last showed on it, or else to its root. Throws as SetDirectory.
    void SetDrive(const std::string& root);

    // The full path of the entry in `row`.
    std::string EntryPath(int row) const;

    // Raised whenever the current directory changes, by the user or by the program,
    // before the call that changed it returns.
    std::function<void(QObject* sender)> OnChange;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowTree();
    void AddEntry(const std::string& path, const QString& text, int level, bool open);
    void OpenEntry(const QListWidgetItem* item);

    std::vector<ferrix::Drive> drives_;
    std::string directory_;
    std::string drive_;
    std::vector<std::string> subdirectories_;  // of the current directory, sorted
    std::map<std::string, std::string> lastShown_;  // drive root -> directory
};

}  // namespace ferrix
