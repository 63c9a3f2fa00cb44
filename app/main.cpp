// Ferrix: copies every file of a source directory into a target directory.
#include <exception>

#include "app/TFormMain.h"
#include "log/TFormLog.h"
#include "platform/Application.h"

int main(int argc, char** argv)
{
    ferrix::TApplication application(argc, argv);
    try {
        application.CreateForm(ferrix::FormMain);
        application.CreateForm(ferrix::FormLog);
        application.Run();
    } catch (const std::exception& error) {
        application.ShowException(error);
    }
    return 0;
}
