// The program's text is UTF-8; the Win32 "W" calls take UTF-16. These convert at
// that boundary. Included only by the Windows sources.
#pragma once

#include <string>
#include <string_view>

namespace ferrix {

// `utf8` as UTF-16; a byte that is not part of valid UTF-8 becomes U+FFFD.
std::wstring ToUtf16(std::string_view utf8);

// `utf16` as UTF-8; a lone surrogate becomes U+FFFD.
std::string ToUtf8(std::wstring_view utf16);

}  // namespace ferrix
