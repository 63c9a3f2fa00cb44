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

// Two volumes for the chooser's drive selector: `system`, the root of the one the
// temporary directory `tmp` is on, and `second`, a root standing for another volume
// (on POSIX a new folder below `tmp`; on Windows the drive the test command maps to
// an empty folder, named in FERRIX_EMPTY_DRIVE). `second` is empty when there is none.
struct TwoDrives {
    std::string system;
    std::string second;
};
TwoDrives DrivesForChooser(const std::string& tmp);

// Throws the set-up failure for `path`, with the system's reason for `error`.
[[noreturn]] void Fail(const std::string& what, const std::string& path, int error);

}  // namespace ferrix::test
