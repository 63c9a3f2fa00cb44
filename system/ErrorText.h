// The system's own words for a failure, as the user reads them in an error box.
#pragma once

#include <string>

namespace ferrix {

// The system's message for `error`, an errno value that a call of this layer has just
// returned or set on this thread, in the user's language: strerror on POSIX systems;
// on Windows the system's message for the Windows error behind it.
std::string ErrorText(int error);

}  // namespace ferrix
