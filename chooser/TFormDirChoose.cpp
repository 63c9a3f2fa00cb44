#include "chooser/TFormDirChoose.h"

#include <utility>

#include "platform/Dialogs.h"
#include "system/Errors.h"
#include "system/FileSystem.h"

namespace ferrix {

TFormDirChoose::TFormDirChoose(QWidget* owner, std::string initialDir) : TForm(owner), InitialDir(std::move(initialDir))
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    SetFixedClientSize(420, 392);
    SetCancelButton(cmdCancel);
    BindEvents();
}

void TFormDirChoose::BindEvents()
{
    DriveComboBox1->OnChange = [this](QObject* sender) { DriveComboBox1Change(sender); };
    DirectoryListBox1->OnChange = [this](QObject* sender) { DirectoryListBox1Change(sender); };
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOkClick(cmdOk); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(cmdCancel); });
}

void TFormDirChoose::paintEvent(QPaintEvent* event)
{
    TForm::paintEvent(event);
    FormPaint(this);
}

// The set-up waits for the end of the first paint: an error box opened inside a
// paint would start a modal loop in the middle of it.
void TFormDirChoose::FormPaint(QObject*)
{
    if (!FirstPaint)
        return;
    FirstPaint = false;
    QMetaObject::invokeMethod(this, [this] { SetUp(); }, Qt::QueuedConnection);
}

// Places the drive selector and the list at the initial directory. A failure is
// shown in an error box; the dialog then works on from wherever the controls are.
void TFormDirChoose::SetUp()
{
    Updating = true;
    if (DirectoryExists(InitialDir))
        SelectedDir = InitialDir;
    if (!SelectedDir.empty() && SelectedDir.back() != '/')
        SelectedDir += '/';
    try {
        DriveComboBox1->SetDrive(DriveOf(SelectedDir));
        DirectoryListBox1->SetDrive(DriveComboBox1->Drive());
        DirectoryListBox1->SetDirectory(SelectedDir);
        Updating = false;
        DirectoryListBox1Change(DirectoryListBox1);
    } catch (const std::exception& error) {
        Updating = false;
        ShowErrorMessage(QString::fromLocal8Bit(error.what()));
    }
}

// The drive of a path is the volume that holds it; a path that does not begin with
// "/" has none, and asking for it is an index out of range.
std::string TFormDirChoose::DriveOf(const std::string& path) const
{
    if (path.empty() || path[0] != '/')
        throw IndexError(0);
    return DriveComboBox1->DriveOf(path);
}

void TFormDirChoose::DriveComboBox1Change(QObject*)
{
    if (Updating || DriveComboBox1->Text().isEmpty())
        return;
    DirectoryListBox1->SetDrive(DriveComboBox1->Drive());
}

void TFormDirChoose::DirectoryListBox1Change(QObject*)
{
    if (!Updating)
        SelectedDir = DirectoryListBox1->Directory();
}

void TFormDirChoose::cmdOkClick(QObject*) { SetModalResult(ModalResult::Ok); }

void TFormDirChoose::cmdCancelClick(QObject*) { SetModalResult(ModalResult::Cancel); }

}  // namespace ferrix
