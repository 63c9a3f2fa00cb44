// What Windows says for an error, as the tests expect to read it.
#pragma once

#include <string>
#include <windows.h>

namespace ferrix::test {

// What FormatMessageW says for `code` in the user's language, its line break cut.
std::string WindowsMessage(DWORD code);

}  // namespace ferrix::test
