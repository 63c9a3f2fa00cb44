// What the program asks of the desktop: opening a web address, the system beep.
#pragma once

#include <functional>
#include <string>

namespace ferrix {

// Hands `address` to the desktop's web browser. The outcome is not reported.
void OpenWebAddress(const std::string& address);

// Plays the default system sound.
void MessageBeep();

// Replaces what opening a web address does (for tests); an empty one restores the desktop's.
using WebAddressOpener = std::function<void(const std::string& address)>;
void SetWebAddressOpener(WebAddressOpener opener);

// Observes the beep (for tests); nullptr restores the plain beep.
using BeepObserver = void (*)();
void SetBeepObserver(BeepObserver observer);

}  // namespace ferrix
