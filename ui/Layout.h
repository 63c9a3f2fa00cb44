// Form descriptions: what a window holds, where, and how each control starts.
// Every user-interface back end builds its windows from these, so that a form's
// layout is written once.
#pragma once

#include <cstdint>
#include <span>

#include "ui/Geometry.h"

namespace ferrix {

enum class ControlKind : std::uint8_t {
    Label,
    Edit,
    Button,
    SpeedButton,
    CheckBox,
    GroupBox,
    Panel,
    StatusBar,
    Memo,
    Timer,  // not visible: it has no place
    DriveComboBox,
    DirectoryListBox,
};

// Where an aligned control goes inside its parent's client area: along the top or
// the bottom edge at its own height, or into all the room the others leave.
enum class Align : std::uint8_t { None, Top, Bottom, Client };

// Settings of a control beyond its kind and place; any combination.
enum ControlOption : std::uint32_t {
    NoOptions = 0,
    Checked = 1u << 0,        // a check box that starts checked
    ReadOnly = 1u << 1,       // an edit box or memo that the user can select in but not change
    BoldFont = 1u << 2,       // the form's font in bold
    Flat = 1u << 3,           // a speed button framed only while the pointer rests on it
    DefaultButton = 1u << 4,  // a dialog's default button: Enter clicks it
    CancelButton = 1u << 5,   // a dialog's cancel button: Escape clicks it
    AutoSize = 1u << 6,       // a label that sizes itself to its text
    ButtonFace = 1u << 7,     // background in the button-face colour
    WordWrap = 1u << 8,       // a memo that wraps long lines
    ScrollBars = 1u << 9,     // a memo with both scroll bars
    AnchorRight = 1u << 10,   // keeps its distance to the parent's right edge
    Enabled = 1u << 11,       // a timer that counts from the start
    LiveText = 1u << 12,      // a label whose changing text a screen reader takes as its value (the
                              // name stays the layout's accessible name), announced politely where it can be
    ShowLastLine = 1u << 13,  // a memo that opens scrolled to its last line whenever its window is shown
};

struct ControlSpec {
    ControlKind kind;
    const char* name;
    const char* parent = nullptr;  // a group box or a panel; nullptr for the form itself
    Rect bounds{};                 // in the parent's client area; an aligned control's size counts only across
    const char* caption = "";      // "&" marks the access key
    std::uint32_t options = NoOptions;
    Align align = Align::None;
    const char* hint = "";               // shown when the pointer rests on the control
    const char* accessibleName = "";         // what a screen reader calls it, where its caption does not say
    const char* accessibleDescription = "";  // what a screen reader adds after the name: keys, purpose
    const char* focusControl = nullptr;      // a label's: the control that it names and that its access key focuses
    const char* dropDownButton = nullptr;    // an edit box's: the button that F4 and Alt+Down in it click
    int interval = 0;                    // a timer's, in milliseconds
};

// Single and Sizeable forms are plain windows: no default or cancel button, and a
// screen reader is told a window. A Dialog form is a dialog, with the default and
// cancel buttons its layout names.
enum class BorderStyle : std::uint8_t {
    Single,    // a fixed window: system menu and close box only
    Sizeable,  // the platform's default resizable window
    Dialog,    // a fixed dialog: system menu and close box only
};

struct FormLayout {
    const char* name;  // the form's class name
    const char* caption;
    Size clientSize;
    BorderStyle border;
    std::span<const ControlSpec> controls = {};  // each parent before its children
    std::span<const char* const> tabOrder = {};  // the controls that Tab visits, in order; the first starts focused
    bool programIcon = false;               // shows the program's icon in its title bar
    const char* fontName = "MS Sans Serif";
    int fontHeight = 11;  // in pixels
};

}  // namespace ferrix
