// The two Choose commands: each opens the directory chooser for its field and, on
// OK, writes the chosen directory into it.
#include <memory>
#include <string>

#include "app/Settings.h"
#include "app/TFormMain.h"
#include "chooser/TFormDirChoose.h"
#include "system/FileSystem.h"
#include "system/LogLocation.h"
#include "system/UserHome.h"

namespace ferrix {

namespace {

// Where a pick starts when the field names no directory: the program's own folder, but
// for an installed program (a folder of the system, the same for every user) the
// user's home, as long as it exists. Asks whether the home directory exists.
std::string FallbackStartDir(const std::string& programDir)
{
    if (!IsInstalledProgramDir(programDir))
        return programDir;
    const std::string home = UserHomeDir();
    return !home.empty() && DirectoryExists(home) ? home : programDir;
}

// Opens the chooser at the field's directory when it names an existing one, else at
// FallbackStartDir; OK writes the chosen directory into the field, whatever it
// holds. The chooser is gone when this returns, however it ends.
void ChooseInto(TFormMain& form, TEdit& field)
{
    const std::string text = field.Text();
    const std::string start =
        text != PlaceholderText && DirectoryExists(text) ? text : FallbackStartDir(form.ProgramDir);
    const auto chooser = std::make_unique<TFormDirChoose>(&form, start);
    if (chooser->ShowModal() == ModalResult::Ok)
        field.SetText(chooser->SelectedDir);
}

}  // namespace

void TFormMain::SpeedButton1Click(TObject*) { ChooseInto(*this, *Edit1); }

void TFormMain::SpeedButton2Click(TObject*) { ChooseInto(*this, *Edit2); }

}  // namespace ferrix
