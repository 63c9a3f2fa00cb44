// The main window's message log: every line goes to the log window, to the log
// file while "Log errors to file" is checked (beside the program, or in the user's
// state directory for an installed program), and, when asked, to a message box.
#include <ctime>

#include "app/TFormMain.h"
#include "log/LogLine.h"
#include "log/TFormLog.h"
#include "system/LogLocation.h"
#include "ui/Dialogs.h"

namespace ferrix {

void TFormMain::LogMessage(std::string text, bool showBox)
{
    const std::string line = MakeLogLine(std::time(nullptr), text);
    FormLog->Memo1->AddLine(line);
    if (CheckBox4->Checked())
        if (const std::string dir = LogFileDirectory(ProgramDir); !dir.empty())  // empty: no place to name
            AppendToLogFile(LogFilePath(dir), line);
    if (showBox)
        ShowMessage(line);
}

void TFormMain::AppendToLogFile(std::string path, std::string line)
{
    if (RunLogFile)
        RunLogFile->Append(path, line);
    else
        AppendLogRecord(path, line);
}

}  // namespace ferrix
