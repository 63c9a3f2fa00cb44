// Waits for the window of a Ferrix that another process started, reports what it
// shows, and closes it as its close box would: the installer check's eyes.
//   window_probe "Ferrix 1.0"   exits 0 once the window was seen and closed
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct Search {
    std::wstring caption;
    HWND found = nullptr;
};

BOOL CALLBACK Visit(HWND hwnd, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    wchar_t caption[256] = {};
    wchar_t name[64] = {};
    GetWindowTextW(hwnd, caption, 256);
    GetClassNameW(hwnd, name, 64);
    if (IsWindowVisible(hwnd) && search->caption == caption && std::wstring(name) == L"FerrixForm") {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_probe CAPTION\n");
        return 2;
    }
    Search search{argv[1]};
    for (int waited = 0; waited < 60000 && !search.found; waited += 100) {
        EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
        if (!search.found)
            Sleep(100);  // another process starts: nothing to wait on but time
    }
    if (!search.found) {
        std::fprintf(stderr, "window_probe: no window \"%ls\" within 60 s\n", argv[1]);
        return 1;
    }
    RECT client;
    GetClientRect(search.found, &client);
    std::printf("window_probe: \"%ls\" is shown, client area %ld x %ld\n", argv[1], client.right, client.bottom);
    PostMessageW(search.found, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
}
