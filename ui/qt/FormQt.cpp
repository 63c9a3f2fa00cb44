// Forms on Qt: each form's window is a FormWindow; its controls are Qt widgets.
#include <QAbstractButton>
#include <QCloseEvent>
#include <QDirIterator>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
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

}  // namespace

QFont DialogFont(const char* family, int pixelHeight)
{
    QFont font;
    font.setFamilies({family, "Liberation Sans"});
    font.setPixelSize(pixelHeight);
    return font;
}

FormWindow::FormWindow(TForm& form, QWidget* owner) : QDialog(owner), form_(form)
{
    setSizeGripEnabled(false);
}

// Closing the window is always accepted.
void FormWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    form_.Closed();
}

void FormWindow::reject() { form_.SetModalResult(ModalResult::Cancel); }

void FormWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (cancelButton_ && cancelButton_->isEnabled())
            cancelButton_->click();
        event->accept();
        return;
    }
    if (ClickAccessKey(event))
        return;
    QDialog::keyPressEvent(event);
}

// A letter alone clicks the button whose access key it is, as Alt and the letter
// do, while the focus is on a control that takes no typed characters (a check box,
// a button); the edit boxes keep what is typed for themselves.
bool FormWindow::ClickAccessKey(QKeyEvent* event)
{
    if (event->modifiers() != Qt::NoModifier || event->text().size() != 1 || !event->text()[0].isLetterOrNumber())
        return false;
    if (qobject_cast<QLineEdit*>(focusWidget()))
        return false;
    const QChar key = event->text()[0].toUpper();
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->isEnabled() && AccessKey(button->text()) == key) {
            button->click();
            event->accept();
            return true;
        }
    }
    return false;
}

void FormWindow::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    form_.Painted();
}

void FormWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    form_.Realign();
}

// Every form opens centred on the screen, the first time it is shown.
void FormWindow::showEvent(QShowEvent* event)
{
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QDialog::showEvent(event);
    form_.Shown();
}

void NativeDelete::operator()(NativeForm* native) const noexcept { delete native; }

NativePtr<NativeForm> CreateNativeForm(TForm& form, TForm* owner, const FormLayout& layout)
{
    NativePtr<NativeForm> native(new NativeForm);
    native->window = std::make_unique<FormWindow>(form, owner ? WidgetOf(*owner) : nullptr);
    FormWindow& window = *native->window;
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
    FormWindow& window = static_cast<FormWindow&>(*WidgetOf(form));
    for (const ControlSpec& spec : layout.controls) {
        if (spec.focusControl)
            if (auto* label = qobject_cast<QLabel*>(ObjectOf(*form.FindComponent(spec.name))))
                label->setBuddy(WidgetOf(*form.Find<TControl>(spec.focusControl)));
        if (spec.options & CancelButton)
            window.SetCancelButton(qobject_cast<QAbstractButton*>(ObjectOf(*form.FindComponent(spec.name))));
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
    const auto* formWindow = qobject_cast<const FormWindow*>(window);
    return formWindow ? &formWindow->Form() : nullptr;
}

std::string TForm::Caption() const { return ToUtf8(native_->window->windowTitle()); }

void TForm::SetCaption(const std::string& caption) { native_->window->setWindowTitle(ToQString(caption)); }

Size TForm::ClientSize() const { return {native_->window->width(), native_->window->height()}; }

void TForm::Show() { native_->window->show(); }

void TForm::Hide() { native_->window->hide(); }

bool TForm::Visible() const { return native_->window->isVisible(); }

void TForm::Close() { native_->window->close(); }

void TForm::RunModal() { native_->window->exec(); }

void TForm::EndModal() { native_->window->done(result_ == ModalResult::Ok ? QDialog::Accepted : QDialog::Rejected); }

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
