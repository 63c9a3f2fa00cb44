// The main window: the two directory fields with their Choose buttons, the four
// options, the copy button, the progress label, the homepage button, the status bar.
#pragma once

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

class TFormMain : public TForm {
public:
    explicit TFormMain(TForm* owner);
    ~TFormMain() override;

    // The layout the window is built from.
    static const FormLayout& Design();

    TStatusBar* StatusBar1;
    TGroupBox* GroupBox1;
    TLabel* Label1;
    TEdit* Edit1;
    TLabel* Label2;
    TEdit* Edit2;
    TSpeedButton* SpeedButton1;
    TSpeedButton* SpeedButton2;
    TGroupBox* GroupBox2;
    TCheckBox* CheckBox1;
    TButton* Button1;
    TLabel* Label3;
    TCheckBox* CheckBox2;
    TCheckBox* CheckBox3;
    TCheckBox* CheckBox4;
    TSpeedButton* SpeedButton3;
    TTimer* Timer1;
    std::string ProgramDir;

    // Commands, bound to their controls.
    void Button1Click(TObject* sender);
    void SpeedButton1Click(TObject* sender);
    void SpeedButton2Click(TObject* sender);
    void SpeedButton3Click(TObject* sender);
    void Timer1Timer(TObject* sender);

    // The message log.
    void LogMessage(std::string text, bool showBox);
    void AppendToLogFile(std::string path, std::string line);
    // The listing of the source files.
    void ListFiles(FileList& list, std::string directory, std::string mask, bool recurse,
                   std::vector<std::string>* unreadable = nullptr, const std::string& excluded = {});

private:
    void BindEvents();
    bool CheckDirectories(const std::string& source, const std::string& target);
    std::size_t CopyListedFiles(const FileList& files, const std::string& source, const std::string& target);
};

extern TFormMain* FormMain;

}  // namespace ferrix
