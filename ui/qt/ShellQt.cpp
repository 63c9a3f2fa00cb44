// The desktop's actions on Qt.
#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include "ui/Native.h"
#include "ui/qt/QtNative.h"

namespace ferrix {

void OpenWebAddressNatively(const std::string& address)
{
    (void)QDesktopServices::openUrl(QUrl(ToQString(address)));  // outcome ignored by design
}

void BeepNatively() { QApplication::beep(); }

}  // namespace ferrix
