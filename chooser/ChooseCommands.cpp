// The two Choose commands: each opens the directory chooser for its field and, on
// OK, writes the chosen directory into it.
#include <memory>
#include <string>

#include "app/Settings.h"
#include "app/TFormMain.h"
#include "chooser/TFormDirChoose.h"
#include "system/FileSystem.h"

namespace ferrix {

namespace {

// Opens the chooser at the field's directory when it names an existing one, else at
// the program's directory; OK writes the chosen directory into the field, whatever it
// holds. The chooser is gone when this returns, however it ends.
void ChooseInto(TFormMain& form, TEdit& field)
{
    std::string start = form.ProgramDir;
    const std::string text = field.Text();
    if (text != PlaceholderText && DirectoryExists(text))
        start = text;
    const auto chooser = std::make_unique<TFormDirChoose>(&form, start);
    if (chooser->ShowModal() == ModalResult::Ok)
        field.SetText(chooser->SelectedDir);
}

}  // namespace

void TFormMain::SpeedButton1Click(TObject*) { ChooseInto(*this, *Edit1); }

void TFormMain::SpeedButton2Click(TObject*) { ChooseInto(*this, *Edit2); }

}  // namespace ferrix
