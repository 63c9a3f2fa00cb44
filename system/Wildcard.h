// Matching of a file name against a search mask, as the directory search of the
// copy run understands masks: "*" any run of characters, "?" one character, and
// "*.*" every name, with or without a dot.
#pragma once

#include <string_view>

namespace ferrix {

bool MatchesMask(std::string_view name, std::string_view mask);

}  // namespace ferrix
