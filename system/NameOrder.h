// The order in which a person looks for names: letters as the user's locale sorts
// them, and a run of digits by the number it writes (a9 before a10).
#pragma once

#include <string_view>

namespace ferrix {

// Negative when the name `a` comes before `b`, positive after it; zero only for the
// same bytes, so that any two different names have a fixed order.
int CompareNames(std::string_view a, std::string_view b);

}  // namespace ferrix
