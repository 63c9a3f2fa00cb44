/*
 * Shows a modal box with one OK button, captioned with the application's title and placed over its
 * active window; the two calls differ only in icon.
 */
#include "platform/Dialogs.h"

#include <QMessageBox>

#include "platform/Application.h"

namespace ferrix {

namespace {

void ShowBox(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, TApplication::Instance()->Title(), text, QMessageBox::Ok,
                    TApplication::Instance()->activeWindow());
    box.exec();
}

}  // namespace

void ShowMessage(const QString& text) { ShowBox(QMessageBox::NoIcon, text); }

void ShowErrorMessage(const QString& text) { ShowBox(QMessageBox::Critical, text); }

}  // namespace ferrix
