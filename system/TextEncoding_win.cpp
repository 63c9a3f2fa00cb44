#include "system/TextEncoding.h"

#include <windows.h>

namespace ferrix {

// The "A" functions speak the ANSI code page; only a UTF-8 one makes it UTF-8.
bool NativeTextIsUtf8() { return GetACP() == CP_UTF8; }

}  // namespace ferrix
