#include "system/LocalTime.h"

namespace ferrix {

std::string LocalDateTimeText(std::time_t moment)
{
    std::tm local{};
    if (!localtime_r(&moment, &local))
        return {};
    char date[128];
    char time[128];
    const std::size_t dateLength = std::strftime(date, sizeof date, "%x", &local);
    const std::size_t timeLength = std::strftime(time, sizeof time, "%X", &local);
    return std::string(date, dateLength) + ' ' + std::string(time, timeLength);
}

}  // namespace ferrix
