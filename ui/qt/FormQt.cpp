// Forms on Qt: each form's window is a FormWindow (a plain window) or a FormDialog;
// its controls are Qt widgets.
#include <QAbstractButton>
#include <QCloseEvent>
#include <QDirIterator>
#include <QEventLoop>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "ui/Form.h"
#include "ui/qt/FormWindow.h"
#include "ui/qt/QtNative.h"

namespace ferrix {

namespace {

Qt::WindowFlags FlagsFor(BorderStyle border)
{
    constexpr Qt::WindowFlags fixed =
        Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    switch (border) {
    case BorderStyle::Single: return Qt::Window | fixed;
    case BorderStyle::Dialog: return Qt::Dialog | fixed;
    case BorderStyle::Sizeable: break;
    }
    return Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
           Qt::WindowCloseButtonHint;
}

// The program's picture at every size rendered from its one drawing, compiled in.
QIcon ProgramIcon()
{
    QIcon icon;
    QDirIterator sizes(":/ferrix/icon", {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
    while (sizes.hasNext())
        icon.addFile(sizes.next());
    return icon;
}

// The access key of a button's caption ("&Homepage" gives H), or 0.
QChar AccessKey(const QString& caption)
{
    for (qsizetype i = caption.indexOf('&'); i >= 0 && i + 1 < caption.size(); i = caption.indexOf('&', i + 2))
        if (caption[i + 1] != '&')
            return caption[i + 1].toUpper();
    return {};
}

// F4 and Alt+Down in an edit box click the button beside it, as they open a combo
// box's list.
class DropDownKeys : public QObject {
public:
    DropDownKeys(QAbstractButton* button, QObject* parent) : QObject(parent), button_(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !button_)
            return QObject::eventFilter(watched, event);
        const auto* press = static_cast<const QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = press->modifiers() & ~Qt::KeypadModifier;
        if (!(press->key() == Qt::Key_F4 && modifiers == Qt::NoModifier) &&
            !(press->key() == Qt::Key_Down && modifiers == Qt::AltModifier))
            return false;
        button_->click();  // nothing while the button is disabled
        return true;
    }

private:
    QPointer<QAbstractButton> button_;
};

}  // namespace

QFont DialogFont(const char* family, int pixelHeight)
{
    QFont font;
    font.setFamilies({family, "Liberation Sans"});
    font.setPixelSize(pixelHeight);
    return font;
}

// Closing the window is always accepted.
template <class Base>
void FormWindowBase<Base>::closeEvent(QCloseEvent* event)
{
    event->accept();
    form_.Closed();
}

template <class Base>
void FormWindowBase<Base>::keyPressEvent(QKeyEvent* event)
{
    if (HandleKey(event)) {
        event->accept();
        return;
    }
    Base::keyPressEvent(event);
}

// The keys the window itself answers: Escape (its cancel button, if any), Alt+F4
// (its close box, where no window manager takes that key first), access keys, and
// in a plain window Enter (only on a focused push button).
template <class Base>
bool FormWindowBase<Base>::HandleKey(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        if (cancelButton_ && cancelButton_->isEnabled())
            cancelButton_->click();
        return true;
    }
    if (key == Qt::Key_F4 && modifiers == Qt::AltModifier) {
        this->close();
        return true;
    }
    if constexpr (kPlain) {
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
            auto* button = qobject_cast<QPushButton*>(this->focusWidget());
            if (button && button->isEnabled())
                button->click();
            return true;
        }
    }
    return ClickAccessKey(event);
}

// A letter alone clicks the button whose access key it is, as Alt and the letter
// do, while the focus is on a control that takes no typed characters (a check box,
// a button); the edit boxes keep what is typed for themselves.
template <class Base>
bool FormWindowBase<Base>::ClickAccessKey(QKeyEvent* event)
{
    if (event->modifiers() != Qt::NoModifier || event->text().size() != 1 || !event->text()[0].isLetterOrNumber())
        return false;
    if (qobject_cast<QLineEdit*>(this->focusWidget()))
        return false;
    const QChar key = event->text()[0].toUpper();
    for (QAbstractButton* button : this->template findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->isEnabled() && AccessKey(button->text()) == key) {
            button->click();
            return true;
        }
    }
    return false;
}

template <class Base>
void FormWindowBase<Base>::paintEvent(QPaintEvent* event)
{
    Base::paintEvent(event);
    form_.Painted();
}

template <class Base>
void FormWindowBase<Base>::resizeEvent(QResizeEvent* event)
{
    Base::resizeEvent(event);
    form_.Realign();
}

// Every form opens centred on the screen, the first time it is shown.
template <class Base>
void FormWindowBase<Base>::showEvent(QShowEvent* event)
{
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = this->screen()) {
            QRect frame = this->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            this->move(frame.topLeft());
        }
    }
    Base::showEvent(event);
    form_.Shown();
}

template class FormWindowBase<QWidget>;
template class FormWindowBase<QDialog>;

FormWindow::FormWindow(TForm& form, QWidget* owner) : FormWindowBase<QWidget>(form, owner) {}

// A modal showing of a plain window: input to every other window is blocked while
// a local event loop runs, as a dialog's would.
void FormWindow::RunModal()
{
    hide();  // a change of modality takes effect at the next showing
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    modalLoop_ = &loop;
    const QPointer<QWidget> alive(this);
    loop.exec(QEventLoop::DialogExec);
    if (!alive)
        return;
    modalLoop_ = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
}

void FormWindow::EndModal(bool)
{
    hide();
    if (modalLoop_)
        modalLoop_->exit();
}

FormDialog::FormDialog(TForm& form, QWidget* owner) : FormWindowBase<QDialog>(form, owner)
{
    setSizeGripEnabled(false);
}

void FormDialog::RunModal() { exec(); }

void FormDialog::EndModal(bool accepted) { done(accepted ? QDialog::Accepted : QDialog::Rejected); }

void FormDialog::reject() { Form().SetModalResult(ModalResult::Cancel); }

void NativeDelete::operator()(NativeForm* native) const noexcept { delete native; }

NativePtr<NativeForm> CreateNativeForm(TForm& form, TForm* owner, const FormLayout& layout)
{
    NativePtr<NativeForm> native(new NativeForm);
    QWidget* ownerWindow = owner ? WidgetOf(*owner) : nullptr;
    if (layout.border == BorderStyle::Dialog) {
        auto dialog = std::make_unique<FormDialog>(form, ownerWindow);
        native->control = dialog.get();
        native->window = std::move(dialog);
    } else {
        auto plain = std::make_unique<FormWindow>(form, ownerWindow);
        native->control = plain.get();
        native->window = std::move(plain);
    }
    QWidget& window = *native->window;
    window.setObjectName(layout.name);
    window.setWindowFlags(FlagsFor(layout.border));
    window.setWindowTitle(ToQString(layout.caption));
    window.setFont(DialogFont(layout.fontName, layout.fontHeight));
    if (layout.programIcon)
        window.setWindowIcon(ProgramIcon());
    if (layout.border == BorderStyle::Sizeable)
        window.resize(layout.clientSize.width, layout.clientSize.height);
    else
        window.setFixedSize(layout.clientSize.width, layout.clientSize.height);
    return native;
}

void FinishNativeForm(TForm& form, const FormLayout& layout)
{
    FormWindowControl& window = *form.Native().control;
    for (const ControlSpec& spec : layout.controls) {
        if (spec.focusControl)
            if (auto* label = qobject_cast<QLabel*>(ObjectOf(*form.FindComponent(spec.name))))
                label->setBuddy(WidgetOf(*form.Find<TControl>(spec.focusControl)));
        if (spec.options & CancelButton)
            window.SetCancelButton(qobject_cast<QAbstractButton*>(ObjectOf(*form.FindComponent(spec.name))));
        if (spec.dropDownButton) {
            QWidget* field = WidgetOf(*form.Find<TControl>(spec.name));
            auto* button = qobject_cast<QAbstractButton*>(WidgetOf(*form.Find<TControl>(spec.dropDownButton)));
            field->installEventFilter(new DropDownKeys(button, field));
        }
    }
    QWidget* previous = nullptr;
    for (const char* name : layout.tabOrder) {
        QWidget* widget = WidgetOf(*form.Find<TControl>(name));
        if (previous)
            QWidget::setTabOrder(previous, widget);
        else
            widget->setFocus();
        previous = widget;
    }
}

QWidget* WidgetOf(const TForm& form) { return form.Native().window.get(); }

TForm* FormOfWindow(const QWidget* window)
{
    for (TForm* form : TForm::All())
        if (WidgetOf(*form) == window)
            return form;
    return nullptr;
}

std::string TForm::Caption() const { return ToUtf8(native_->window->windowTitle()); }

void TForm::SetCaption(const std::string& caption) { native_->window->setWindowTitle(ToQString(caption)); }

Size TForm::ClientSize() const { return {native_->window->width(), native_->window->height()}; }

// Qt lays windows out in device-independent pixels and scales them to the display itself.
int TForm::Dpi() const { return kLayoutDpi; }

void TForm::Show() { native_->window->show(); }

void TForm::Hide() { native_->window->hide(); }

bool TForm::Visible() const { return native_->window->isVisible(); }

void TForm::Close() { native_->window->close(); }

void TForm::RunModal()
{
    DrawPendingLabels();  // no modal window opens over a text still waiting for its frame
    native_->control->RunModal();
}

void TForm::EndModal() { native_->control->EndModal(result_ == ModalResult::Ok); }

Cursor TForm::GetCursor() const
{
    return native_->window->cursor().shape() == Qt::WaitCursor ? Cursor::Wait : Cursor::Default;
}

void TForm::SetCursor(Cursor cursor)
{
    if (cursor == Cursor::Wait)
        native_->window->setCursor(Qt::WaitCursor);
    else
        native_->window->unsetCursor();
}

void TForm::Post(std::function<void()> call)
{
    QMetaObject::invokeMethod(native_->window.get(), std::move(call), Qt::QueuedConnection);
}

}  // namespace ferrix
