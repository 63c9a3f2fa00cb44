// Settings of the running process.
#pragma once

namespace ferrix {

// Raises the process's soft limit of open files to its hard limit, so that deep or
// wide trees never meet a limit set low for programs of another kind. Best effort:
// where the system refuses, the limit stays as it was.
void RaiseOpenFileLimit();

}  // namespace ferrix
