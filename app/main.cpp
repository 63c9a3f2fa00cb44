// Ferrix: copies every file of a source directory into a target directory.
#include <exception>

#include "app/Settings.h"
#include "app/TFormMain.h"
#include "log/TFormLog.h"
#include "system/Process.h"
#include "ui/Application.h"

int main()
{
    ferrix::RaiseOpenFileLimit();
    ferrix::TApplication application({"Ferrix", ferrix::kProgramVersion, ferrix::kAuthor, ferrix::kDesktopId});
    try {
        application.CreateForm(ferrix::FormMain);
        application.CreateForm(ferrix::FormLog);
        application.Run();
    } catch (const std::exception& error) {
        application.ShowException(error);
    }
    return 0;
}
