/*
 * Gives each form the dialog font, a modal result and Escape handling. ShowModal clears the
 * result, runs the dialog's event loop, and reads back what SetModalResult or reject stored.
 */
#include "platform/Forms.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QScreen>

#include "platform/Application.h"

namespace ferrix {

QFont DialogFont()
{
    QFont font;
    font.setFamilies({"MS Sans Serif", "Liberation Sans"});
    // A pixel size, not a point size, so the font does not scale with screen resolution.
    font.setPixelSize(11);
    return font;
}

TForm::TForm(QWidget* owner) : QDialog(owner)
{
    setFont(DialogFont());
    setSizeGripEnabled(false);
}

ModalResult TForm::ShowModal()
{
    // No dialog opens once the application is ending; the caller sees Cancel.
    if (TApplication::Instance()->Terminated())
        return ModalResult::Cancel;
    result_ = ModalResult::None;
    exec();
    // A loop that ended with no stored result counts as Cancel.
    return result_ == ModalResult::None ? ModalResult::Cancel : result_;
}

void TForm::SetModalResult(ModalResult result)
{
    result_ = result;
    // Only Ok and Cancel close the dialog; None just stores the result.
    if (result == ModalResult::Ok)
        accept();
    else if (result == ModalResult::Cancel)
        QDialog::reject();
}

void TForm::SetFixedClientSize(int width, int height) { setFixedSize(width, height); }

void TForm::reject()
{
    result_ = ModalResult::Cancel;
    QDialog::reject();
}

void TForm::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Escape is handled here. It is consumed even with no enabled cancel button, so
    // QDialog's own Escape handling never closes the form.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (cancelButton_ && cancelButton_->isEnabled())
            cancelButton_->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace ferrix

namespace ferrix {

// Every form opens centred on the screen, the first time it is shown.
void TForm::showEvent(QShowEvent* event)
{
    if (!centred_) {
        // Set before moving, so later showings keep the form where it was left.
        centred_ = true;
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QDialog::showEvent(event);
}

}  // namespace ferrix
