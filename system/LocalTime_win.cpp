#include "system/LocalTime.h"

#include <windows.h>

#include "system/Utf16_win.h"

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
    wchar_t date[128];
    wchar_t time[128];
    // The user's short date format, and the user's time format, which is the long one.
    const int dateLength = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr, date, 128);
    const int timeLength = GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &local, nullptr, time, 128);
    if (dateLength <= 0 || timeLength <= 0)
        return {};
    return ToUtf8(std::wstring_view(date, static_cast<std::size_t>(dateLength - 1))) + ' ' +
           ToUtf8(std::wstring_view(time, static_cast<std::size_t>(timeLength - 1)));
}

}  // namespace ferrix
