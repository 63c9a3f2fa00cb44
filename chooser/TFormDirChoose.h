// The directory chooser: a modal dialog with a drive selector and a directory tree
// list. It opens at its initial directory and gives back the chosen one in SelectedDir.
#pragma once

#include <string>

#include "ui/Buttons.h"
#include "ui/DirectoryListBox.h"
#include "ui/DriveComboBox.h"
#include "ui/Form.h"

namespace ferrix {

class TFormDirChoose : public TForm {
public:
    TFormDirChoose(TForm* owner, std::string initialDir);

    // The layout the dialog is built from.
    static const FormLayout& Design();

    TPanel* Panel1;
    TPanel* Panel2;
    TButton* cmdOk;
    TButton* cmdCancel;
    TPanel* Panel3;
    TGroupBox* GroupBox1;
    TDriveComboBox* DriveComboBox1;
    TGroupBox* GroupBox2;
    TDirectoryListBox* DirectoryListBox1;
    std::string InitialDir;
    bool FirstPaint = true;
    bool Updating = false;
    std::string SelectedDir;

    // Event handlers, bound to the dialog and its controls.
    void FormPaint(TObject* sender);
    void DriveComboBox1Change(TObject* sender);
    void DirectoryListBox1Change(TObject* sender);
    void cmdOkClick(TObject* sender);
    void cmdCancelClick(TObject* sender);

private:
    void BindEvents();
    void SetUp();
    std::string DriveOf(const std::string& path) const;
};

}  // namespace ferrix
