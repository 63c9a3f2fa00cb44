// Ferrix: copies every file of a source directory into a target directory.
#include <exception>

#include "app/Settings.h"
#include "app/TFormMain.h"
#include "log/TFormLog.h"
#include "system/Process.h"
#include "ui/Application.h"

// Called by the system's entry point, which the user-interface back end provides.
int ferrix::ProgramMain()
{
    RaiseOpenFileLimit();
    TApplication application({"Ferrix", kProgramVersion, kAuthor, kDesktopId});
    try {
        application.CreateForm(FormMain);
        application.CreateForm(FormLog);
        application.Run();
    } catch (const std::exception& error) {
        application.ShowException(error);
    }
    return 0;
}
