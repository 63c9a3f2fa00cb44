// The copy run: "Copy source to target" copies every listed source file to the
// same place below the target directory, logging each skipped or failed file.
#include <cerrno>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "app/TFormMain.h"
#include "copy/FileList.h"
#include "copy/PathMapping.h"
#include "log/TFormLog.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "system/FileCopy.h"
#include "system/FileSystem.h"
#include "platform/Shell.h"

namespace ferrix {

namespace {

// The copying state of the main window: controls that could change the run's
// inputs disabled and the wait cursor, from construction until the guard ends,
// however the run ends.
class CopyingState {
public:
    explicit CopyingState(TFormMain& form)
        : form_(form),
          controls_{form.SpeedButton1, form.SpeedButton2, form.SpeedButton3, form.CheckBox1,
                    form.CheckBox2,    form.CheckBox3,    form.CheckBox4,    form.Button1}
    {
        form_.setCursor(Qt::WaitCursor);
        for (QWidget* control : controls_)
            control->setEnabled(false);
    }
    ~CopyingState()
    {
        SetAutoSizedText(form_.Label3, QString());
        SetStatusText(form_.StatusBar1, QString());
        form_.unsetCursor();
        for (QWidget* control : controls_)
            control->setEnabled(true);
    }
    CopyingState(const CopyingState&) = delete;
    CopyingState& operator=(const CopyingState&) = delete;

private:
    TFormMain& form_;
    QWidget* const controls_[8];
};

QString ProgressText(std::size_t done, std::size_t total)
{
    return QStringLiteral("Progress: %1 / %2").arg(done).arg(total);
}

}  // namespace

// Whether both fields name existing, different directories; reports a missing one.
bool TFormMain::CheckDirectories(const std::string& source, const std::string& target)
{
    if (source == target || source == PlaceholderText || target == PlaceholderText)
        return false;
    if (!DirectoryExists(source)) {
        LogMessage("Source path not found: " + source, true);
        return false;
    }
    if (!DirectoryExists(target)) {
        LogMessage("Target path not found: " + target, true);
        return false;
    }
    return true;
}

// Copies every listed file below `target`. Returns how many were copied.
std::size_t TFormMain::CopyListedFiles(const FileList& files, const std::string& source,
                                       const std::string& target)
{
    const PathMapping mapping(source, target);
    const bool skipExisting = CheckBox1->isChecked();
    const std::size_t total = files.Count();
    std::size_t copied = 0;
    FileCopier copier(target);
    copier.ProtectSource(source, files.Directories());
    for (std::size_t index = 0; index < total; ++index) {
        const std::string from(files[index]);
        const std::string_view relative = mapping.RelativePath(from);
        const std::string to = mapping.TargetPath(from);
        if (skipExisting && copier.TargetFileExists(relative)) {
            LogMessage("File " + to + " exists. Skipping.", false);
            continue;
        }
        const int error = copier.Copy(from, relative, !skipExisting, files.Kind(index));
        if (error == 0) {
            ++copied;
        } else if (error == EEXIST && skipExisting && copier.TargetFileExists(relative)) {
            LogMessage("File " + to + " exists. Skipping.", false);  // it appeared since the test
            continue;
        } else {
            LogMessage("File " + from + " could not be copied!", false);
        }
        if (index % 10 == 0) {
            SetAutoSizedText(Label3, ProgressText(index + 1, total));
            TApplication::Instance()->ProcessMessages();
        }
    }
    const int flushed = copier.Flush();  // "ready" means the copies are on disk
    if (flushed != 0 && flushed != ENOTSUP)
        LogMessage("Files below " + target + " could not be flushed to disk!", false);
    return copied;
}

void TFormMain::Button1Click(QObject*)
{
    const std::string source = PathText(Edit1);
    const std::string target = PathText(Edit2);
    if (!CheckDirectories(source, target))
        return;

    FileList files;
    SetStatusText(StatusBar1, "Reading source files ...");
    TApplication::Instance()->ProcessMessages();
    std::vector<std::string> unreadable;
    ListFiles(files, source, "*.*", CheckBox3->isChecked(), &unreadable);
    files.Compact();
    const std::size_t total = files.Count();
    std::size_t copied = 0;
    {
        SetAutoSizedText(Label3, ProgressText(0, total));
        SetStatusText(StatusBar1, "Please wait ...");
        const CopyingState copying(*this);
        for (const std::string& dir : unreadable)
            LogMessage("Directory " + dir + " could not be read!", false);
        copied = CopyListedFiles(files, source, target);
    }
    LogMessage(std::to_string(copied) + " of " + std::to_string(total) + " files copied.", false);
    files = FileList();
    if (CheckBox2->isChecked())
        MessageBeep();
    if (LineCount(FormLog->Memo1) > 0)
        FormLog->ShowModal();
}

}  // namespace ferrix
