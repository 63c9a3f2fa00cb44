// What the system's 8-bit text is: UTF-8, or a code page in which every byte
// stands for a character of its own. On Windows the program keeps its text in UTF-8
// and speaks UTF-16 to the system, so it is UTF-8 there too.
#pragma once

namespace ferrix {

// True when file names and other text of the system are UTF-8, so that a byte
// sequence that is not valid UTF-8 is no character at all.
bool NativeTextIsUtf8();

}  // namespace ferrix
