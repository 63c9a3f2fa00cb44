// What the program asks of the desktop: opening a web address, the system beep.
#pragma once

#include <string>

namespace ferrix {

// Hands `address` to the desktop's web browser. The outcome is not reported.
void OpenWebAddress(const std::string& address);

// Plays the default system sound.
void MessageBeep();

// Observes the beep (for tests); nullptr restores the plain beep.
using BeepObserver = void (*)();
void SetBeepObserver(BeepObserver observer);

}  // namespace ferrix
