// UTF-8, the program's own text: where a byte sequence is a character.
#pragma once

#include <cstddef>
#include <string_view>

namespace ferrix {

// Length of the valid UTF-8 sequence at the start of `s` (not empty), or 0 when the
// first byte starts none (a stray byte, an overlong form, a surrogate, beyond
// U+10FFFF, cut short); `code` receives the character it encodes.
std::size_t Utf8SequenceLength(std::string_view s, unsigned& code);

}  // namespace ferrix
