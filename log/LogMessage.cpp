// The main window's message log: every line goes to the log window, to the log
// file while "Log errors to file" is checked, and, when asked, to a message box.
#include <ctime>

#include "app/TFormMain.h"
#include "log/LogLine.h"
#include "log/TFormLog.h"
#include "ui/Dialogs.h"

namespace ferrix {

void TFormMain::LogMessage(std::string text, bool showBox)
{
    const std::string line = MakeLogLine(std::time(nullptr), text);
    FormLog->Memo1->AddLine(line);
    if (CheckBox4->Checked())
        AppendToLogFile(LogFilePath(ProgramDir), line);
    if (showBox)
        ShowMessage(line);
}

void TFormMain::AppendToLogFile(std::string path, std::string line) { AppendLogRecord(path, line); }

}  // namespace ferrix
