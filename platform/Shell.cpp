/*
 * Wraps the desktop calls; each beep first reaches the optional observer, so tests can count beeps
 * while the sound still plays.
 */
#include "platform/Shell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

namespace ferrix {

namespace {
BeepObserver beepObserver = nullptr;
}

void OpenWebAddress(const std::string& address)
{
    (void)QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));  // outcome ignored by design
}

void MessageBeep()
{
    if (beepObserver)
        beepObserver();
    QApplication::beep();
}

void SetBeepObserver(BeepObserver observer) { beepObserver = observer; }

}  // namespace ferrix
