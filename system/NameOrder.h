// The order in which a person looks for names, as the desktop's file manager shows
// them: letters as the user's locale sorts them, letter case aside, a run of digits
// by the number it writes (a9 before a10), dots before anything else at their place.
#pragma once

#include <string>
#include <string_view>

namespace ferrix {

// The sort key of `name`: the keys of two names compare, byte by byte, as the names
// sort; only the same name has the same key. Built once per name, it spares the
// locale's work at every comparison of a sort.
std::string NameKey(std::string_view name);

// Negative when the name `a` comes before `b`, positive after it; zero only for the
// same bytes, so that any two different names have a fixed order.
int CompareNames(std::string_view a, std::string_view b);

}  // namespace ferrix
