// The main window: the two directory fields with their Choose buttons, the four
// options, the copy button, the progress label, the homepage button, the status bar.
#pragma once

#include <string>
#include <vector>

#include "platform/Forms.h"
#include "ui_TFormMain.h"

class QTimer;

namespace ferrix {

class FileList;

class TFormMain : public TForm, public Ui::TFormMain {
    Q_OBJECT
public:
    explicit TFormMain(QWidget* owner);
    ~TFormMain() override;

    QTimer* Timer1;
    std::string ProgramDir;

    // Commands, bound to their controls.
    void Button1Click(QObject* sender);
    void SpeedButton1Click(QObject* sender);
    void SpeedButton2Click(QObject* sender);
    void SpeedButton3Click(QObject* sender);
    void Timer1Timer(QObject* sender);

    // The message log.
    void LogMessage(std::string text, bool showBox);
    void AppendToLogFile(std::string path, std::string line);
    // The listing of the source files.
    void ListFiles(FileList& list, std::string directory, std::string mask, bool recurse,
                   std::vector<std::string>* unreadable = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BindEvents();
    bool CheckDirectories(const std::string& source, const std::string& target);
    std::size_t CopyListedFiles(const FileList& files, const std::string& source, const std::string& target);
};

extern TFormMain* FormMain;

}  // namespace ferrix
