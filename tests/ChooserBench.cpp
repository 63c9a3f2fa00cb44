// How the directory chooser fares with a folder of many subfolders, on the system it
// is built for: the time from its construction until it shows the folder, then the
// CPU it takes while one subfolder is renamed ten times a second, and while nothing
// changes. Not a test: it prints its figures.
//   chooser_bench [SUBFOLDERS] [SECONDS]    (100,000 and 10 by default)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "FormTesting.h"
#include "TempTree.h"
#include "chooser/TFormDirChoose.h"
#include "driver/UiDriver.h"
#include "system/PathRules.h"
#include "ui/Application.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace {

using namespace ferrix;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The CPU seconds this process has used, user and system.
double CpuSeconds()
{
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
#endif
}

std::string SubName(int i) { return "folder" + std::to_string(i); }

// Whether the list shows an entry for `path`.
bool Shows(const TDirectoryListBox& list, const std::string& path)
{
    for (int row = list.CurrentDirectoryRow() + 1; row < list.EntryCount(); ++row)
        if (list.EntryAt(row).path == path)
            return true;
    return false;
}

int Run(int count, double seconds)
{
    test::TempDir tmp;
    const std::string dir = tmp / "big";
    std::filesystem::create_directories(std::filesystem::u8path(dir));
    for (int i = 0; i < count; ++i)
        std::filesystem::create_directory(std::filesystem::u8path(dir + NativePaths.separator + SubName(i)));
    std::filesystem::current_path(std::filesystem::u8path(dir));  // the program's working folder
    std::printf("%d subfolders made\n", count);

    double start = Now();
    double cpu = CpuSeconds();
    TFormDirChoose chooser(nullptr, dir);
    chooser.Show();
    const bool shown = test::WaitShown(chooser) &&
                       test::PumpUntil([&] { return chooser.SelectedDir == dir; }, 600'000);
    std::printf("shown at the folder: %s in %.3f s wall, %.3f s CPU\n", shown ? "yes" : "NO", Now() - start,
                CpuSeconds() - cpu);
    if (!shown)
        return 1;

    // One subfolder renamed back and forth, ten times a second.
    const std::string a = dir + NativePaths.separator + "renamed-a";
    const std::string b = dir + NativePaths.separator + "renamed-b";
    std::filesystem::rename(std::filesystem::u8path(dir + NativePaths.separator + SubName(0)),
                            std::filesystem::u8path(a));
    int renames = 0;
    start = Now();
    cpu = CpuSeconds();
    {
        test::Poller renamer(100, [&] {
            const bool toB = renames % 2 == 0;
            std::filesystem::rename(std::filesystem::u8path(toB ? a : b), std::filesystem::u8path(toB ? b : a));
            ++renames;
        });
        test::PumpFor(static_cast<int>(seconds * 1000));
    }
    const std::string last = renames % 2 ? b : a;
    const bool followed = test::PumpUntil([&] { return Shows(*chooser.DirectoryListBox1, last); }, 60'000);
    const double renameWall = Now() - start;
    const double renameCpu = CpuSeconds() - cpu;
    std::printf("%d renames in %.1f s: %.3f s CPU (%.0f%% of one core); list shows the last name: %s\n", renames,
                renameWall, renameCpu, 100 * renameCpu / renameWall, followed ? "yes" : "NO");

    start = Now();
    cpu = CpuSeconds();
    test::PumpFor(static_cast<int>(seconds * 1000));
    std::printf("idle %.1f s: %.3f s CPU\n", Now() - start, CpuSeconds() - cpu);

    // One more rename, alone: how soon it shows.
    const std::string latest = dir + NativePaths.separator + "renamed-last";
    start = Now();
    std::filesystem::rename(std::filesystem::u8path(last), std::filesystem::u8path(latest));
    const bool shownSoon = test::PumpUntil([&] { return Shows(*chooser.DirectoryListBox1, latest); }, 60'000);
    std::printf("a single rename shown: %s after %.0f ms\n", shownSoon ? "yes" : "NO", (Now() - start) * 1000);
    chooser.Hide();
    std::filesystem::current_path(std::filesystem::u8path(tmp.Path()));
    return followed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    ferrix::test::SetEnvironment("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/false);
    std::setvbuf(stdout, nullptr, _IONBF, 0);  // each figure as soon as it is measured
    const int count = argc > 1 ? std::atoi(argv[1]) : 100'000;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 10;
    ferrix::TApplication application({"Ferrix", "1.0.0.0", "The Ferrix developers", "org.example.ferrix"});
    return Run(count, seconds);
}
