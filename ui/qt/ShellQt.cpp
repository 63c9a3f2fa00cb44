// The desktop's actions on Qt.
#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include "ui/Native.h"
#include "ui/qt/EventSound.h"
#include "ui/qt/QtNative.h"

namespace ferrix {

void OpenWebAddressNatively(const std::string& address)
{
    (void)QDesktopServices::openUrl(QUrl(ToQString(address)));  // outcome ignored by design
}

// The display's bell alone is muted on most desktops: the sound theme's event comes first.
void BeepNatively()
{
    static EventSound sound(LoadCanberra());
    PlayCompleteSound(sound, [] { QApplication::beep(); });
}

}  // namespace ferrix
