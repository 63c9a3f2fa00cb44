// The Qt back end's native objects, and the way from a face object to its widget
// (for the back end itself and for tests that look at what Qt shows).
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAbstractScrollArea;
class QLabel;
class QTreeWidgetItem;
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Native.h"

namespace ferrix {

class TComponent;
class TControl;
class TDirectoryListBox;
class TForm;
class FormWindowControl;

// Program text (UTF-8 bytes) as Qt shows it, and back.
QString ToQString(std::string_view utf8);
std::string ToUtf8(const QString& text);

struct NativeComponent {
    QPointer<QObject> object;  // the widget or timer; the form's window owns it
    std::vector<QMetaObject::Connection> connections;

    NativeComponent() = default;
    NativeComponent(const NativeComponent&) = delete;
    NativeComponent& operator=(const NativeComponent&) = delete;
    ~NativeComponent();
};

struct NativeForm {
    std::unique_ptr<QWidget> window;  // a FormWindow or a FormDialog
    FormWindowControl* control = nullptr;  // the same window
};

// The widget behind a control or a form; the timer behind a timer.
QWidget* WidgetOf(const TControl& control);
QWidget* WidgetOf(const TForm& form);
QObject* ObjectOf(const TComponent& component);
// The form whose window `window` is; nullptr for any other widget.
TForm* FormOfWindow(const QWidget* window);

// The tree item that shows the entry at `row` of `list`.
QTreeWidgetItem* DirectoryEntryItem(const TDirectoryListBox& list, int row);
// What the directory list's window has done since it was made: tree items made
// (each entry shown once, a change one item), icons looked up, and wake-ups.
struct DirectoryListWork {
    int rowsMade = 0;
    int iconLookups = 0;
    int wakeUps = 0;  // times the list was called to look at its watch
};
DirectoryListWork WorkOf(const TDirectoryListBox& list);

// The program's dialog font: the layout's family (or its metric twin) at its pixel height.
QFont DialogFont(const char* family, int pixelHeight);

// Answers a screen reader's questions about the program's windows and live labels.
void InstallAccessibility();
// Names the scroll bars of `area` for a screen reader.
void NameScrollBars(QAbstractScrollArea* area);
// The property that marks a label whose text a screen reader takes as its value.
inline constexpr char kLiveTextProperty[] = "ferrixLiveText";

// Shows `text` in `label`; an auto-sized label takes exactly the size that
// QLabel::adjustSize would give it.
void SetLabelText(QLabel* label, const QString& text, bool autoSize);
// Gives an auto-sized `label` the size of the text it holds.
void FitLabel(QLabel* label, bool autoSize);
// Draws every label's text that waits for the display's next frame, now (before a
// modal window takes over, so that no window opens over a stale text).
void DrawPendingLabels();

}  // namespace ferrix
