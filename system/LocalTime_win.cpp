#include "system/LocalTime.h"

#include <windows.h>

namespace ferrix {

namespace {

constexpr long long kEpochDifference = 11644473600LL;  // seconds from 1601 to 1970

// `moment` as local time, with the daylight-saving rule of that date (not of today's).
bool ToLocalSystemTime(std::time_t moment, SYSTEMTIME& local)
{
    if (moment < -kEpochDifference)
        return false;  // before 1601: no FILETIME holds it
    const unsigned long long ticks = static_cast<unsigned long long>(moment + kEpochDifference) * 10000000ULL;
    const FILETIME utcFile{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc;
    return FileTimeToSystemTime(&utcFile, &utc) && SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
}

}  // namespace

std::string LocalDateTimeText(std::time_t moment)
{
    SYSTEMTIME local;
    if (!ToLocalSystemTime(moment, local))
        return {};
    char date[128];
    char time[128];
    // The user's short date format, and the user's time format, which is the long one.
    const int dateLength = GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr, date, sizeof date);
    const int timeLength = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &local, nullptr, time, sizeof time);
    if (dateLength <= 0 || timeLength <= 0)
        return {};
    return std::string(date, dateLength - 1) + ' ' + std::string(time, timeLength - 1);
}

}  // namespace ferrix
