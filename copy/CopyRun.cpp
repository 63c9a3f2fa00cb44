// The copy run: "Copy source to target" copies every listed source file to the
// same place below the target directory, logging each skipped or failed file.
#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "app/Settings.h"
#include "app/TFormMain.h"
#include "copy/FileList.h"
#include "copy/MessagePacer.h"
#include "copy/PathMapping.h"
#include "log/LogLine.h"
#include "log/TFormLog.h"
#include "system/ErrorText.h"
#include "system/FileCopy.h"
#include "system/FileSystem.h"
#include "ui/Application.h"
#include "ui/Shell.h"

namespace ferrix {

namespace {

// The copying state of the main window: controls that could change the run's
// inputs disabled and the wait cursor, from construction until the guard ends,
// however the run ends. The focus goes back to the control that had it ("Copy source
// to target", usually), which the system moved it from when disabling it, unless the
// user has put it elsewhere since.
class CopyingState {
public:
    explicit CopyingState(TFormMain& form)
        : form_(form),
          controls_{form.SpeedButton1, form.SpeedButton2, form.SpeedButton3, form.CheckBox1,
                    form.CheckBox2,    form.CheckBox3,    form.CheckBox4,    form.Button1},
          focused_(form.ActiveControl())
    {
        form_.SetCursor(Cursor::Wait);
        for (TControl* control : controls_)
            control->SetEnabled(false);
        movedTo_ = form_.ActiveControl();
    }
    ~CopyingState()
    {
        form_.Label3->SetCaption("");
        form_.StatusBar1->SetSimpleText("");
        form_.SetCursor(Cursor::Default);
        for (TControl* control : controls_)
            control->SetEnabled(true);
        if (focused_ && focused_ != movedTo_ && form_.ActiveControl() == movedTo_)
            focused_->SetFocus();
    }
    CopyingState(const CopyingState&) = delete;
    CopyingState& operator=(const CopyingState&) = delete;

private:
    TFormMain& form_;
    TControl* const controls_[8];
    TControl* const focused_;      // when the run started
    TControl* movedTo_ = nullptr;  // once its inputs were disabled
};

std::string ProgressText(std::size_t done, std::size_t total)
{
    return "Progress: " + std::to_string(done) + " / " + std::to_string(total);
}

// The log line for an attribute that a copy could not keep. A file system that holds
// none is named once in a run, not for each of its files.
std::string AttributeLossText(const AttributeLoss& loss)
{
    if (loss.error == ENOTSUP)
        return "Extended attributes could not be kept for " + loss.path +
               " nor for later files on the same target file system: " + ErrorText(loss.error);
    const std::string others = loss.others ? " and " + std::to_string(loss.others) + " more" : "";
    return "Extended attribute " + loss.attribute + others + " of " + loss.path +
           " could not be kept: " + ErrorText(loss.error);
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

// Copies every listed file below `target`, handling messages through `pacer`. Returns
// how many were copied.
std::size_t TFormMain::CopyListedFiles(const FileList& files, const std::string& source,
                                       const std::string& target, MessagePacer& pacer)
{
    constexpr std::size_t kBatch = 128;  // files handed to the copier at once
    const PathMapping mapping(source, target);
    const bool skipExisting = CheckBox1->Checked();
    const std::size_t total = files.Count();
    std::size_t copied = 0;
    FileCopier copier(target);
    copier.ProtectSource(source, files.Directories());
    copier.SetPauseHook(pacer.Hook());  // a large file copies in pieces, the window answering between them
    const auto logSkipped = [&](std::string_view from) {
        LogMessage("File " + mapping.TargetPath(from) + " exists. Skipping.", false);
    };
    std::vector<CopyJob> jobs;
    // The batches start at one file and double, as far as the copier takes them:
    // the first progress shows at once.
    const std::size_t limit = std::min(kBatch, copier.BatchLimit());
    for (std::size_t first = 0, size = 1; first < total; first += jobs.size(), size = std::min(2 * size, limit)) {
        jobs.assign(std::min(size, total - first), CopyJob());
        for (std::size_t k = 0; k < jobs.size(); ++k) {
            jobs[k].source = files[first + k];
            jobs[k].relative = mapping.RelativePath(jobs[k].source);
            jobs[k].kind = files.Kind(first + k);
        }
        copier.CopyBatch(jobs, !skipExisting);
        // What became of each file, in the listing's order, as if copied one by one.
        for (std::size_t k = 0; k < jobs.size(); ++k) {
            const CopyJob& job = jobs[k];
            const std::size_t index = first + k;
            for (const AttributeLoss& loss : job.losses)
                LogMessage(AttributeLossText(loss), false);
            if (job.skipped || (job.error == EEXIST && skipExisting && copier.TargetFileExists(job.relative))) {
                logSkipped(job.source);  // there before the run, or appeared since the test
                pacer.Tick();            // no progress shown for a skipped file, but the window answers
                continue;
            }
            if (job.error == 0)
                ++copied;
            else
                LogMessage("File " + std::string(job.source) + " could not be copied!", false);
            if (index % 10 == 0) {
                Label3->SetCaption(ProgressText(index + 1, total));
                pacer.HandleNow();
            } else {
                pacer.Tick();
            }
        }
    }
    const int flushed = copier.Flush();  // "ready" means the copies are on disk
    if (flushed != 0 && flushed != ENOTSUP)
        LogMessage("Files below " + target + " could not be flushed to disk!", false);
    return copied;
}

void TFormMain::Button1Click(TObject*)
{
    const std::string source = Edit1->Text();
    const std::string target = Edit2->Text();
    if (!CheckDirectories(source, target))
        return;

    HeldLogFile runLog(RunLogFile);  // the run's records open the log file once
    FileList files;
    StatusBar1->SetSimpleText("Reading source files ...");
    TApplication::Instance()->ProcessMessages();
    const bool includeSubdirectories = CheckBox3->Checked();
    std::size_t total = 0;
    std::size_t copied = 0;
    {
        // Locked from the listing on: the window answers during it, and no click may
        // change the run's options or start another run.
        const CopyingState copying(*this);
        MessagePacer pacer;
        std::vector<std::string> unreadable;
        // A target inside the source is no part of it: the run would copy into itself.
        ListFiles(files, source, "*.*", includeSubdirectories, &unreadable, target, pacer.Hook());
        files.Compact();
        total = files.Count();
        Label3->SetCaption(ProgressText(0, total));
        StatusBar1->SetSimpleText("Please wait ...");
        for (const std::string& dir : unreadable)
            LogMessage("Directory " + dir + " could not be read!", false);
        copied = CopyListedFiles(files, source, target, pacer);
    }
    LogMessage(std::to_string(copied) + " of " + std::to_string(total) + " files copied.", false);
    files = FileList();
    runLog.Close();  // the file is the user's again while the log window shows
    const bool beepWhenReady = CheckBox2->Checked();
    if (beepWhenReady)
        MessageBeep();
    if (FormLog->Memo1->LineCount() > 0)
        FormLog->ShowModal();
}

}  // namespace ferrix
