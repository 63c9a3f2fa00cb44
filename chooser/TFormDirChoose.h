// The directory chooser: a modal dialog with a drive selector and a directory tree
// list. It opens at its initial directory and gives back the chosen one in SelectedDir.
#pragma once

#include <string>

#include "platform/Forms.h"
#include "ui_TFormDirChoose.h"

namespace ferrix {

class TFormDirChoose : public TForm, public Ui::TFormDirChoose {
    Q_OBJECT
public:
    TFormDirChoose(QWidget* owner, std::string initialDir);

    std::string InitialDir;
    bool FirstPaint = true;
    bool Updating = false;
    std::string SelectedDir;

    // Event handlers, bound to the dialog and its controls.
    void FormPaint(QObject* sender);
    void DriveComboBox1Change(QObject* sender);
    void DirectoryListBox1Change(QObject* sender);
    void cmdOkClick(QObject* sender);
    void cmdCancelClick(QObject* sender);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void BindEvents();
    void SetUp();
    std::string DriveOf(const std::string& path) const;
};

}  // namespace ferrix
