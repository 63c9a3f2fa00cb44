// The system's entry point on Linux: the program's own entry. Its arguments are not
// passed on (the program has no options).
#include "ui/Application.h"

int main() { return ferrix::ProgramMain(); }
