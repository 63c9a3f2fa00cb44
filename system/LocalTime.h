// The local date and time as the user's locale writes them.
#pragma once

#include <ctime>
#include <string>

namespace ferrix {

// `moment` as local time: the locale's short date, one space, its long time
// (hours, minutes, seconds). Both parts come from the one reading given.
std::string LocalDateTimeText(std::time_t moment);

}  // namespace ferrix
