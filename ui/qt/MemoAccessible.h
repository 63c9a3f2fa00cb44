// What a screen reader learns of a memo: an editable-text role, read-only and
// multi-line, and its text through Qt's text interface.
#pragma once

namespace ferrix {

// Makes Qt describe every memo view by its accessible interface (once per process).
void InstallMemoAccessibility();

}  // namespace ferrix
