// Helpers for acting inside the directory chooser while it is shown modally.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "FormTesting.h"
#include "chooser/TFormDirChoose.h"
#include "driver/UiDriver.h"

namespace ferrix::test {

using ChooserStep = std::function<void(TFormDirChoose&)>;

// For a ModalDismisser: once a chooser's set-up is done (its directory placed, or its
// error box dismissed), runs `steps` one after the other inside the showing, each when
// the chooser is the active modal window again. The last step should end the showing;
// a chooser still open 10 s after its last step fails the test and is cancelled.
// Message boxes are left to the dismisser (recorded, then OK).
std::function<bool(const ModalView&)> ActInChooser(std::vector<ChooserStep> steps);

// Ends the showing by pressing `key` on the focused control (Return, Escape), clicking
// "&Ok" or "&Cancel", or closing the window.
enum class Ending { ClickOk, PressEnter, ClickCancel, PressEscape, CloseBox };
ChooserStep End(Ending ending);

// Opens the list's entry for `path` as a person does: a double click, or Enter on it.
enum class OpenBy { DoubleClick, Enter };
void OpenEntry(TDirectoryListBox& list, const std::string& path, OpenBy how);

// The paths of the list's entries, top to bottom.
std::vector<std::string> EntryPaths(const TDirectoryListBox& list);

// What one modal showing of a chooser gave back, and the message boxes it opened.
struct Showing {
    ModalResult result = ModalResult::None;
    std::string selected;
    std::vector<ModalSeen> boxes;
};
// Shows the chooser modally and runs `steps` in it (see ActInChooser).
Showing ShowChooser(TFormDirChoose& chooser, std::vector<ChooserStep> steps);
Showing ShowChooser(const std::string& initialDir, std::vector<ChooserStep> steps);

// The message of the Error that `action` throws; "(no error)" when it throws none.
std::string ErrorMessage(const std::function<void()>& action);

}  // namespace ferrix::test
