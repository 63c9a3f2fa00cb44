/*
 * Routes the desktop calls through hooks that tests can set: a set opener replaces the desktop's
 * handling of web addresses, while a beep observer is only told of each beep.
 */
#include "ui/Shell.h"

#include "ui/Native.h"

namespace ferrix {

namespace {
WebAddressOpener webAddressOpener;
BeepObserver beepObserver = nullptr;
}  // namespace

void OpenWebAddress(const std::string& address)
{
    if (webAddressOpener)
        webAddressOpener(address);
    else
        OpenWebAddressNatively(address);
}

void MessageBeep()
{
    // The observer only watches: the native beep plays either way.
    if (beepObserver)
        beepObserver();
    BeepNatively();
}

void SetWebAddressOpener(WebAddressOpener opener) { webAddressOpener = std::move(opener); }

void SetBeepObserver(BeepObserver observer) { beepObserver = observer; }

}  // namespace ferrix
