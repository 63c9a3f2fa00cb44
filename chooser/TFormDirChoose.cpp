#include "chooser/TFormDirChoose.h"

#include <utility>

#include "system/Errors.h"
#include "system/FileSystem.h"
#include "system/PathRules.h"
#include "ui/Dialogs.h"

namespace ferrix {

TFormDirChoose::TFormDirChoose(TForm* owner, std::string initialDir)
    : TForm(owner, Design()),
      Panel1(Find<TPanel>("Panel1")),
      Panel2(Find<TPanel>("Panel2")),
      cmdOk(Find<TButton>("cmdOk")),
      cmdCancel(Find<TButton>("cmdCancel")),
      Panel3(Find<TPanel>("Panel3")),
      GroupBox1(Find<TGroupBox>("GroupBox1")),
      DriveComboBox1(Find<TDriveComboBox>("DriveComboBox1")),
      GroupBox2(Find<TGroupBox>("GroupBox2")),
      DirectoryListBox1(Find<TDirectoryListBox>("DirectoryListBox1")),
      InitialDir(std::move(initialDir))
{
    BindEvents();
}

void TFormDirChoose::BindEvents()
{
    OnPaint = [this](TObject* sender) { FormPaint(sender); };
    DriveComboBox1->OnChange = [this](TObject* sender) { DriveComboBox1Change(sender); };
    DirectoryListBox1->OnChange = [this](TObject* sender) { DirectoryListBox1Change(sender); };
    cmdOk->OnClick = [this](TObject* sender) { cmdOkClick(sender); };
    cmdCancel->OnClick = [this](TObject* sender) { cmdCancelClick(sender); };
}

// The set-up waits for the end of the first paint: an error box opened inside a
// paint would start a modal loop in the middle of it.
void TFormDirChoose::FormPaint(TObject*)
{
    if (!FirstPaint)
        return;
    FirstPaint = false;
    Post([this] { SetUp(); });
}

// Places the drive selector and the list at the initial directory. A failure is
// shown in an error box; the dialog then works on from wherever the controls are.
void TFormDirChoose::SetUp()
{
    Updating = true;
    if (DirectoryExists(InitialDir))
        SelectedDir = InitialDir;
    SelectedDir = IncludeTrailingSeparator(SelectedDir);
    try {
        DriveComboBox1->SetDrive(DriveOf(SelectedDir));
        DirectoryListBox1->SetDrive(DriveComboBox1->Drive());
        DirectoryListBox1->SetDirectory(SelectedDir);
        Updating = false;
        DirectoryListBox1Change(DirectoryListBox1);
    } catch (const std::exception& error) {
        Updating = false;
        ShowErrorMessage(error.what());
    }
}

// The drive of a path is the volume that holds it. A path that does not name its
// drive ("/..." on POSIX; "C:..." or "\\server\..." on Windows) has none, and
// asking for it is an index out of range.
std::string TFormDirChoose::DriveOf(const std::string& path) const
{
    if (!NamesDrive(path))
        throw IndexError(0);
    return DriveComboBox1->DriveOf(path);
}

void TFormDirChoose::DriveComboBox1Change(TObject*)
{
    if (Updating || DriveComboBox1->Text().empty())
        return;
    DirectoryListBox1->SetDrive(DriveComboBox1->Drive());
}

void TFormDirChoose::DirectoryListBox1Change(TObject*)
{
    if (!Updating)
        SelectedDir = DirectoryListBox1->Directory();
}

void TFormDirChoose::cmdOkClick(TObject*) { SetModalResult(ModalResult::Ok); }

void TFormDirChoose::cmdCancelClick(TObject*) { SetModalResult(ModalResult::Cancel); }

}  // namespace ferrix
