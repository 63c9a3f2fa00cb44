#include "system/TextEncoding.h"

namespace ferrix {

// File names are bytes here; the program and its log are read as UTF-8.
bool NativeTextIsUtf8() { return true; }

}  // namespace ferrix
