#include "system/TextEncoding.h"

namespace ferrix {

// The program speaks to Windows through the W calls and keeps its text in UTF-8,
// whatever the ANSI code page: a byte sequence that is not UTF-8 is no character.
bool NativeTextIsUtf8() { return true; }

}  // namespace ferrix
