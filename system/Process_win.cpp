#include "system/Process.h"

namespace ferrix {

// Windows sets no per-process limit on open handles that a program could raise.
void RaiseOpenFileLimit() {}

}  // namespace ferrix
