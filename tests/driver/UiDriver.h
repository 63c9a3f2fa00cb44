// Drives the real windows in tests as a person would, through whichever user-interface
// back end the program is built with: clicks, keys, the close box, and what a window
// shows beyond what the program itself asks of it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/Buttons.h"
#include "ui/DirectoryListBox.h"
#include "ui/Form.h"
#include "ui/Memo.h"

namespace ferrix::test {

// Handles events until `done` holds or `timeoutMs` has passed; returns done().
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Handles events for `ms` milliseconds (to show that something does not happen).
void PumpFor(int ms);

// Waits until `form` is on screen; false after a timeout.
bool WaitShown(TForm& form);
// Makes `form` the active window and waits until it is; false after a timeout.
bool WaitActive(TForm& form);

// A mouse click on the middle of `control`.
void Click(TControl& control);
// A double click on the entry at `row`.
void DoubleClickEntry(TDirectoryListBox& list, int row);
// Selects the entry at `row` as the arrow keys would, without opening it.
void SelectEntry(TDirectoryListBox& list, int row);

enum class Key { Tab, Return, Escape, Space, Up, Down, Left, Right, Home, End, PageUp, PageDown, F4 };
// The keys held down with another: any combination.
enum Modifiers : unsigned { NoModifiers = 0, ShiftKey = 1u << 0, ControlKey = 1u << 1, AltKey = 1u << 2 };
// A key pressed on `target`, or on the focused control when null.
void PressKey(Key key, TControl* target = nullptr, unsigned modifiers = NoModifiers);
// A letter typed on `target`, or on the focused control when null; with Ctrl, a
// shortcut ("a" selects all, "c" copies).
void TypeLetter(char letter, TControl* target = nullptr, unsigned modifiers = NoModifiers);
// The text on the clipboard, its line ends as "\n".
std::string ClipboardText();
// The control that has the keyboard focus; nullptr when no form's control has it.
TControl* FocusedControl();

// The mouse pressed on the character at `fromColumn` of line `fromLine` of `memo`,
// moved to the one at `toColumn` of `toLine` and released there; both in view.
void DragSelect(TMemo& memo, int fromLine, int fromColumn, int toLine, int toColumn);
// The mouse pressed on the memo's character at `column` of `line` (in view) and released.
void ClickAt(TMemo& memo, int line, int column);
// Drags the memo's vertical scroll bar to `fraction` (0 to 1) of its way and waits
// until the memo is drawn there.
void ScrollMemo(TMemo& memo, double fraction);
// The line at the top of the memo's view, and the last line wholly in view.
int TopLine(const TMemo& memo);
int BottomLine(const TMemo& memo);

// The close box of `form`'s title bar.
void CloseByUser(TForm& form);
// Paints `form` now, then moves it by the given offset, as covering and moving it would.
void RepaintAndMove(TForm& form, int dx, int dy);

enum class BoxIcon { None, Error };
// The window that takes all input now: a form shown modally, or a message box.
struct ModalView {
    TForm* form = nullptr;  // nullptr for a message box
    std::string title;
    std::string text;  // a message box's text, as a person reads it there
    BoxIcon icon = BoxIcon::None;
};
std::optional<ModalView> ActiveModal();
// Clicks the OK of the message box that is active now.
void DismissBox();

// Calls `tick` every `ms` milliseconds while events are handled, as long as it lives.
class Poller {
public:
    Poller(int ms, std::function<void()> tick);
    ~Poller();
    Poller(const Poller&) = delete;
    Poller& operator=(const Poller&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// What a control looks like beyond its text: bold, its hint, whether Tab and clicks
// give it the focus, whether it is its window's default button (drawn so, and Enter
// anywhere in the window clicks it).
bool IsBold(const TControl& control);
std::string Hint(const TControl& control);
bool TakesFocus(const TControl& control);
bool IsDefaultButton(const TButtonControl& button);
// Whether the user can resize `form`, and whether it has minimise or maximise buttons.
bool IsFixedSize(const TForm& form);
bool HasMinMaxButtons(const TForm& form);
// The height of one entry of `list` on screen.
int EntryHeight(const TDirectoryListBox& list);
// Whether the entry at `row` stands out from the others (the current directory's).
bool IsEntryEmphasised(const TDirectoryListBox& list, int row);
// What the list's window has done since it was made: entries it made (each shown
// once, a change one), folder icons it looked up, and the times it woke the list to
// look at the directory's watch.
struct ListWork {
    int entriesMade = 0;
    int iconLookups = 0;
    int wakeUps = 0;
};
ListWork ListWorkOf(const TDirectoryListBox& list);

// Whether the view of `memo` reaches down to the end of its last line.
bool ShowsItsEnd(const TMemo& memo);

}  // namespace ferrix::test
