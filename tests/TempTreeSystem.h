// The parts of the test trees that differ between the systems:
// TempTree_posix.cpp and TempTree_win.cpp.
#pragma once

#include <filesystem>
#include <string>

namespace ferrix::test {

// Creates a new, uniquely named directory below `base` and returns its path.
std::string NewTempDirectory(const std::string& base);

// The system's temporary directory, without a trailing separator.
std::string SystemTempDirectory();

// A path of the program's (UTF-8 on Windows, bytes on POSIX) for std::filesystem, and back.
std::filesystem::path FsPath(const std::string& path);
std::string PathText(const std::filesystem::path& path);

// Throws the set-up failure for `path`, with the system's reason for `error`.
[[noreturn]] void Fail(const std::string& what, const std::string& path, int error);

}  // namespace ferrix::test
