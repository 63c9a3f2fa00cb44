// The recursive listing of the source files.
#pragma once

#include <string>
#include <vector>

#include "copy/FileList.h"

namespace ferrix {

// Appends to `list` every file of `directory` matching `mask` ("*.*" when empty),
// and with `recurse` first those of its subdirectories, depth first, each in the
// order the directory search returns them; subdirectories whose names begin with
// "." are not entered, nor is a directory already on the current descent. Each
// directory that cannot be searched adds nothing, one whose reading fails half-way
// adds what was read before the failure; either is appended to `unreadable` when
// that is given.
void ListFiles(FileList& list, std::string directory, std::string mask, bool recurse,
               std::vector<std::string>* unreadable = nullptr);

}  // namespace ferrix
