// The system's entry point on Windows (a UNICODE program with the GUI subsystem): the
// program's own entry. The command line is not passed on (the program has no options).
#include <windows.h>

#include "ui/Application.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return ferrix::ProgramMain(); }
