// The parts of the test trees that differ between the systems:
// TempTree_posix.cpp and TempTree_win.cpp.
#pragma once

#include <string>

namespace ferrix::test {

// Creates a new, uniquely named directory below `base` and returns its path.
std::string NewTempDirectory(const std::string& base);

// The system's temporary directory, without a trailing separator.
std::string SystemTempDirectory();

// Throws the set-up failure for `path`, with the system's reason for `error`.
[[noreturn]] void Fail(const std::string& what, const std::string& path, int error);

}  // namespace ferrix::test
