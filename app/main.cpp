// Ferrix: copies every file of a source directory into a target directory.
#include <exception>

#include "app/Settings.h"
#include "app/TFormMain.h"
#include "log/TFormLog.h"
#include "platform/Application.h"
#include "system/Process.h"

int main(int argc, char** argv)
{
    ferrix::RaiseOpenFileLimit();
    ferrix::TApplication application(argc, argv);
    // Who the program is to the desktop: the window class, the desktop entry it
    // belongs to (its icon and name in the task switcher), its version.
    QCoreApplication::setApplicationName("Ferrix");
    QCoreApplication::setApplicationVersion(ferrix::kProgramVersion);
    QCoreApplication::setOrganizationName(ferrix::kAuthor);
    QGuiApplication::setDesktopFileName(ferrix::kDesktopId);
    try {
        application.CreateForm(ferrix::FormMain);
        application.CreateForm(ferrix::FormLog);
        application.Run();
    } catch (const std::exception& error) {
        application.ShowException(error);
    }
    return 0;
}
