// File primitives of the platform layer: existence tests, directory chains,
// appending to a file, and the name of the running program file.
#pragma once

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

// The full file name of the running program, as the system reports it; empty if unknown.
std::string ProgramFileName();

}  // namespace ferrix
