// The two Choose commands: each opens the directory chooser for its field and, on
// OK, writes the chosen directory into it.
#include <QLineEdit>
#include <memory>
#include <string>

#include "app/Settings.h"
#include "app/TFormMain.h"
#include "chooser/TFormDirChoose.h"
#include "platform/Controls.h"
#include "system/FileSystem.h"

namespace ferrix {

namespace {

// Opens the chooser at the field's directory when it names an existing one, else at
// the program's directory; OK writes the chosen directory into the field, whatever it
// holds. The chooser is gone when this returns, however it ends.
void ChooseInto(TFormMain& form, QLineEdit* field)
{
    std::string start = form.ProgramDir;
    const std::string text = PathText(field);
    if (text != PlaceholderText && DirectoryExists(text))
        start = text;
    const auto chooser = std::make_unique<TFormDirChoose>(&form, start);
    if (chooser->ShowModal() == ModalResult::Ok)
        SetPathText(field, chooser->SelectedDir);
}

}  // namespace

void TFormMain::SpeedButton1Click(QObject*) { ChooseInto(*this, Edit1); }

void TFormMain::SpeedButton2Click(QObject*) { ChooseInto(*this, Edit2); }

}  // namespace ferrix
