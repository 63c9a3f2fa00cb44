// File primitives of the platform layer: existence tests, directory chains,
// appending to a file, and the name of the running program file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ferrix {

// True only if a directory (or a link to one) exists at `path`.
bool DirectoryExists(const std::string& path);

// True only if a regular file (or a link to one) exists at `path`; a directory gives false.
bool FileExists(const std::string& path);

// Creates `dir` and every missing parent, outermost first. Returns true when the
// directory exists afterwards; on failure the levels already made stay behind.
bool ForceDirectories(const std::string& dir);

// Appends `bytes` in one write to the file at `path`, creating it when missing. Never
// blocks on a FIFO, never writes through a link at `path`, into a directory or a FIFO
// that nobody reads, and leaves a read-only file alone even where the system would
// let the program write it. Returns false on any failure; a record cut short by a
// full disk is taken back out, so the file never ends in half a record.
bool AppendToFile(const std::string& path, std::string_view bytes);

// A file held open to take records appended at its end, one write each (the log file
// of a copy run), opened with the refusals of AppendToFile. Where the system lets a
// user remove or rename an open file (POSIX), each record after the first checks that
// the file at the path is still the one held, and opens the path anew when it is not
// (removed, renamed, replaced), so records follow the name as they did when each one
// opened it; on Windows the file is held without delete sharing, so it stays at its
// path for as long as it is held.
class AppendOnlyFile {
public:
    AppendOnlyFile() = default;
    ~AppendOnlyFile();
    AppendOnlyFile(const AppendOnlyFile&) = delete;
    AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;

    // Opens the file at `path` for appending, creating it when missing, after closing
    // the one held before. False when refused or failed; then none is held.
    bool Open(const std::string& path);
    // Appends `bytes` to the held file in one write; a record cut short by a full disk
    // is taken back out. False on any failure, also when no file is held.
    bool Append(std::string_view bytes);
    // Closes the held file. False when the system reports the close failed; true when
    // none was held.
    bool Close();
    bool IsOpen() const { return handle_ != kNoHandle; }
    const std::string& Path() const { return path_; }

private:
    bool StillAtPath();
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle;  // a descriptor, or a HANDLE
    std::string path_;
    bool fresh_ = false;      // opened, nothing appended yet: no need to check the path
    bool identified_ = false;  // device_ and inode_ hold the held file's identity
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
};

// The full file name of the running program, as the system reports it; empty if unknown.
std::string ProgramFileName();

}  // namespace ferrix
