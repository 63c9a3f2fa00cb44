// Message boxes on Qt.
#include <QApplication>
#include <QMessageBox>

#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/qt/QtNative.h"

namespace ferrix {

namespace {

void ShowBox(QMessageBox::Icon icon, const std::string& text)
{
    QMessageBox box(icon, ToQString(TApplication::Instance()->Title()), ToQString(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);  // a path may look like markup; it is shown as it is
    box.exec();
}

}  // namespace

void ShowMessage(const std::string& text) { ShowBox(QMessageBox::NoIcon, text); }

void ShowErrorMessage(const std::string& text) { ShowBox(QMessageBox::Critical, text); }

}  // namespace ferrix
