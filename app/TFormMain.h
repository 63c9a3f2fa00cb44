// The main window: the two directory fields with their Choose buttons, the four
// options, the copy button, the progress label, the homepage button, the status bar.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/Buttons.h"
#include "ui/Edit.h"
#include "ui/Form.h"
#include "ui/Label.h"
#include "ui/StatusBar.h"
#include "ui/Timer.h"

namespace ferrix {

class FileList;
class LogFile;
class MessagePacer;

class TFormMain : public TForm {
public:
    explicit TFormMain(TForm* owner);
    ~TFormMain() override;

    // The layout the window is built from.
    static const FormLayout& Design();

    // The controls keep the names the layout gives them; what each one is:
    TStatusBar* StatusBar1;      // the credit line, the notice, the run's status
    TGroupBox* GroupBox1;        // "Source and target"
    TLabel* Label1;              // "Source directory"
    TEdit* Edit1;                // the source directory (read-only; set by SpeedButton1)
    TLabel* Label2;              // "Target directory"
    TEdit* Edit2;                // the target directory (read-only; set by SpeedButton2)
    TSpeedButton* SpeedButton1;  // "Choose" for the source
    TSpeedButton* SpeedButton2;  // "Choose" for the target
    TGroupBox* GroupBox2;        // "Options"
    TCheckBox* CheckBox1;        // "Skip existing files"
    TButton* Button1;            // "Copy source to target"
    TLabel* Label3;              // the progress of a run
    TCheckBox* CheckBox2;        // "Beep when ready"
    TCheckBox* CheckBox3;        // "Include subdirectories"
    TCheckBox* CheckBox4;        // "Log errors to file"
    TSpeedButton* SpeedButton3;  // "&Homepage"
    TTimer* Timer1;              // the one-shot timer that shows the notice
    std::string ProgramDir;      // the folder of the running program file

    // Commands, bound to their controls.
    void Button1Click(TObject* sender);
    void SpeedButton1Click(TObject* sender);
    void SpeedButton2Click(TObject* sender);
    void SpeedButton3Click(TObject* sender);
    void Timer1Timer(TObject* sender);

    // The message log.
    void LogMessage(std::string text, bool showBox);
    void AppendToLogFile(std::string path, std::string line);
    LogFile* RunLogFile = nullptr;  // held open by the copy run under way, if any
    // The listing of the source files.
    void ListFiles(FileList& list, std::string directory, std::string mask, bool recurse,
                   std::vector<std::string>* unreadable = nullptr, const std::string& excluded = {},
                   const std::function<void()>& pause = {});

private:
    void BindEvents();
    bool CheckDirectories(const std::string& source, const std::string& target);
    std::size_t CopyListedFiles(const FileList& files, const std::string& source, const std::string& target,
                                MessagePacer& pacer);
};

extern TFormMain* FormMain;

}  // namespace ferrix
