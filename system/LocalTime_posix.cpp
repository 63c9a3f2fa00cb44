#include "system/LocalTime.h"

#include <clocale>
#include <cstring>

namespace ferrix {

namespace {

bool SameLocalTime(const std::tm& a, const std::tm& b)
{
    return a.tm_sec == b.tm_sec && a.tm_min == b.tm_min && a.tm_hour == b.tm_hour && a.tm_mday == b.tm_mday &&
           a.tm_mon == b.tm_mon && a.tm_year == b.tm_year && a.tm_isdst == b.tm_isdst && a.tm_gmtoff == b.tm_gmtoff;
}

}  // namespace

std::string LocalDateTimeText(std::time_t moment)
{
    std::tm local{};
    if (!localtime_r(&moment, &local))
        return {};
    // The text of one second is written once: a copy run logs many lines a second,
    // and the locale's formats cost far more than this check. Another second, time
    // zone or locale writes it anew.
    thread_local std::tm lastTime{};
    thread_local std::string lastLocale;
    thread_local std::string lastText;
    const char* locale = std::setlocale(LC_TIME, nullptr);
    if (!lastText.empty() && SameLocalTime(local, lastTime) && locale && lastLocale == locale)
        return lastText;
    char date[128];
    char time[128];
    const std::size_t dateLength = std::strftime(date, sizeof date, "%x", &local);
    const std::size_t timeLength = std::strftime(time, sizeof time, "%X", &local);
    lastText = std::string(date, dateLength) + ' ' + std::string(time, timeLength);
    lastTime = local;
    lastLocale = locale ? locale : "";
    return lastText;
}

}  // namespace ferrix
