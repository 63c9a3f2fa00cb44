// The program's message boxes, captioned with the application title.
#pragma once

#include <QString>

namespace ferrix {

// The plain message box: no icon, one OK button. Returns when it is dismissed.
void ShowMessage(const QString& text);

// The error box: an error icon, one OK button. Returns when it is dismissed.
void ShowErrorMessage(const QString& text);

}  // namespace ferrix
