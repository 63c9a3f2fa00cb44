// The program's message boxes, captioned with the application title, with one OK
// button. Each returns when it is dismissed.
#pragma once

#include <string>

namespace ferrix {

// The plain message box: no icon.
void ShowMessage(const std::string& text);

// The error box: an error icon.
void ShowErrorMessage(const std::string& text);

}  // namespace ferrix
