// The test driver on the Qt back end.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QTreeWidget>
#include <stdexcept>

#include "UiDriver.h"
#include "ui/qt/MemoView.h"
#include "ui/qt/QtNative.h"

namespace ferrix::test {

namespace {

// Each Key value has its Qt key; Key_unknown is returned only for a value outside the enum.
Qt::Key QtKey(Key key)
{
    switch (key) {
    case Key::Tab: return Qt::Key_Tab;
    case Key::Return: return Qt::Key_Return;
    case Key::Escape: return Qt::Key_Escape;
    case Key::Space: return Qt::Key_Space;
    case Key::Up: return Qt::Key_Up;
    case Key::Down: return Qt::Key_Down;
    case Key::Left: return Qt::Key_Left;
    case Key::Right: return Qt::Key_Right;
    case Key::Home: return Qt::Key_Home;
    case Key::End: return Qt::Key_End;
    case Key::PageUp: return Qt::Key_PageUp;
    case Key::PageDown: return Qt::Key_PageDown;
    case Key::F4: return Qt::Key_F4;
    }
    return Qt::Key_unknown;
}

// Each bit set adds its Qt modifier, so ShiftKey | ControlKey gives Shift and Control together,
// and no bits give none.
Qt::KeyboardModifiers QtModifiers(unsigned modifiers)
{
    Qt::KeyboardModifiers qt;
    if (modifiers & ShiftKey)
        qt |= Qt::ShiftModifier;
    if (modifiers & ControlKey)
        qt |= Qt::ControlModifier;
    if (modifiers & AltKey)
        qt |= Qt::AltModifier;
    return qt;
}

// The static cast relies on the list's widget being a QTreeWidget, and the entry helpers below
// depend on that.
QTreeWidget* TreeOf(const TDirectoryListBox& list) { return static_cast<QTreeWidget*>(WidgetOf(list)); }

// The text as `box` shows it: rich text is read as the words it displays.
QString ShownText(const QMessageBox& box)
{
    // AutoText counts as rich when Qt's guess says so, which is how the box itself decides how to
    // render.
    const bool rich = box.textFormat() == Qt::RichText ||
                      (box.textFormat() == Qt::AutoText && Qt::mightBeRichText(box.text()));
    return rich ? QTextDocumentFragment::fromHtml(box.text()).toPlainText() : box.text();
}

// `target`'s widget; else the focused widget of the window that takes input now.
QWidget* Target(TControl* target)
{
    if (target)
        return WidgetOf(*target);
    // A modal window comes before the active one, so keys reach an open dialog or box. With no
    // window at all the application's focus widget is used, and a window with no focused child
    // takes the key itself.
    QWidget* window = QApplication::activeModalWidget();
    if (!window)
        window = QApplication::activeWindow();
    if (!window)
        return QApplication::focusWidget();
    return window->focusWidget() ? window->focusWidget() : window;
}

}  // namespace

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    // Events are processed while done is polled, so the code under test keeps running until done
    // holds or the time runs out.
    return QTest::qWaitFor(done, timeoutMs);
}

void PumpFor(int ms) { QTest::qWait(ms); }

bool WaitShown(TForm& form) { return QTest::qWaitForWindowExposed(WidgetOf(form)); }

bool WaitActive(TForm& form)
{
    // Activation is only a request to the window system, so the call waits for it to take effect.
    WidgetOf(form)->activateWindow();
    return QTest::qWaitForWindowActive(WidgetOf(form));
}

void Click(TControl& control) { QTest::mouseClick(WidgetOf(control), Qt::LeftButton); }

void DoubleClickEntry(TDirectoryListBox& list, int row)
{
    QTreeWidget* tree = TreeOf(list);
    QTreeWidgetItem* entry = DirectoryEntryItem(list, row);
    // Scrolling first brings the entry's rectangle into the viewport, so the double click lands on
    // it.
    tree->scrollToItem(entry);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(entry).center());
}

void SelectEntry(TDirectoryListBox& list, int row)
{
    QTreeWidget* tree = TreeOf(list);
    tree->setFocus();
    // Setting the current item moves the selection without the activation that a double click or
    // Return would send.
    tree->setCurrentItem(DirectoryEntryItem(list, row));
}

void PressKey(Key key, TControl* target, unsigned modifiers)
{
    QTest::keyClick(Target(target), QtKey(key), QtModifiers(modifiers));
}

void TypeLetter(char letter, TControl* target, unsigned modifiers)
{
    QTest::keyClick(Target(target), letter, QtModifiers(modifiers));
}

std::string ClipboardText() { return ToUtf8(QGuiApplication::clipboard()->text()); }

TControl* FocusedControl()
{
    // The first form in TForm::All() that has an active control decides the answer.
    for (TForm* form : TForm::All())
        if (TControl* control = form->ActiveControl())
            return control;
    return nullptr;
}

namespace {

MemoView* ViewOf(const TMemo& memo) { return static_cast<MemoView*>(WidgetOf(memo)); }

// The left edge of the character at `column` of `line`, halfway down, in the memo's viewport.
QPoint CharacterPoint(const TMemo& memo, int line, int column)
{
    const QRect place = ViewOf(memo)->CharacterRect({static_cast<std::size_t>(line), column});
    // A null rectangle means the character is out of view, which ends the test with an exception
    // rather than a click in the wrong place.
    if (place.isNull())
        throw std::runtime_error("line " + std::to_string(line) + " of the memo is not in view");
    return {place.left(), place.center().y()};
}

}  // namespace

void DragSelect(TMemo& memo, int fromLine, int fromColumn, int toLine, int toColumn)
{
    QWidget* viewport = ViewOf(memo)->viewport();
    const QPoint from = CharacterPoint(memo, fromLine, fromColumn);
    const QPoint to = CharacterPoint(memo, toLine, toColumn);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // A hand-made move event carries the held left button, so the view sees a drag and extends the
    // selection.
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);  // QTest's mouseMove carries no button
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

void ClickAt(TMemo& memo, int line, int column)
{
    QTest::mouseClick(ViewOf(memo)->viewport(), Qt::LeftButton, {}, CharacterPoint(memo, line, column));
}

void ScrollMemo(TMemo& memo, double fraction)
{
    MemoView* view = ViewOf(memo);
    QScrollBar* bar = view->verticalScrollBar();
    // The fraction is mapped onto the bar's range, so a range of 0 to 200 with 0.5 gives 100; the
    // cast truncates.
    bar->setSliderPosition(static_cast<int>(bar->minimum() + fraction * (bar->maximum() - bar->minimum())));
    // repaint draws at once, so the view shows the new position when this returns.
    view->viewport()->repaint();
}

int TopLine(const TMemo& memo) { return static_cast<int>(ViewOf(memo)->TopLine()); }

int BottomLine(const TMemo& memo) { return static_cast<int>(ViewOf(memo)->BottomLine()); }

// close() sends the same close event that the title bar's close box sends, so the form's own close
// handling runs.
void CloseByUser(TForm& form) { WidgetOf(form)->close(); }

void RepaintAndMove(TForm& form, int dx, int dy)
{
    QWidget* window = WidgetOf(form);
    // Painting before the move makes the form draw at its old place first; update then schedules a
    // paint at the new place.
    window->repaint();
    window->move(window->pos() + QPoint(dx, dy));
    window->update();
}

std::optional<ModalView> ActiveModal()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return std::nullopt;
    ModalView view;
    view.title = ToUtf8(modal->windowTitle());
    // FormOfWindow gives nullptr for a message box, which is then told apart by its class.
    view.form = FormOfWindow(modal);
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        view.text = ToUtf8(ShownText(*box));
        view.icon = box->icon() == QMessageBox::Critical ? BoxIcon::Error : BoxIcon::None;
    } else if (!view.form) {
        return std::nullopt;  // a window that is neither a form nor a box of ours
    }
    return view;
}

void DismissBox()
{
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        box->button(QMessageBox::Ok)->click();
}

// The timer lives in Impl, so the header needs no Qt type, and destroying Impl stops the timer.
struct Poller::Impl {
    QTimer timer;
};

Poller::Poller(int ms, std::function<void()> tick) : impl_(std::make_unique<Impl>())
{
    // The tick runs from the event loop, so it fires only while events are being handled.
    QObject::connect(&impl_->timer, &QTimer::timeout, std::move(tick));
    impl_->timer.start(ms);
}

Poller::~Poller() = default;

bool IsBold(const TControl& control) { return WidgetOf(control)->font().bold(); }

std::string Hint(const TControl& control) { return ToUtf8(WidgetOf(control)->toolTip()); }

bool TakesFocus(const TControl& control) { return WidgetOf(control)->focusPolicy() != Qt::NoFocus; }

bool IsDefaultButton(const TButtonControl& button)
{
    const auto* push = qobject_cast<const QPushButton*>(WidgetOf(button));
    return push && push->isDefault();
}


bool IsFixedSize(const TForm& form)
{
    const QWidget* window = WidgetOf(form);
    // Equal minimum and maximum sizes leave the user nothing to resize.
    return window->minimumSize() == window->maximumSize();
}

bool HasMinMaxButtons(const TForm& form)
{
    return WidgetOf(form)->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
}

int EntryHeight(const TDirectoryListBox& list)
{
    // The height is measured on the entry at row 0, so the list needs at least one entry.
    return TreeOf(list)->visualItemRect(DirectoryEntryItem(list, 0)).height();
}

ListWork ListWorkOf(const TDirectoryListBox& list)
{
    const DirectoryListWork work = WorkOf(list);
    return {work.rowsMade, work.iconLookups, work.wakeUps};
}

bool IsEntryEmphasised(const TDirectoryListBox& list, int row) { return DirectoryEntryItem(list, row)->font(0).bold(); }

bool ShowsItsEnd(const TMemo& memo)
{
    const QScrollBar* bar = ViewOf(memo)->verticalScrollBar();
    // A memo short enough to need no scrolling has both value and maximum at 0, so it counts as
    // showing its end.
    return bar->value() == bar->maximum();
}

}  // namespace ferrix::test
