// Takes the README's pictures of Ferrix on Windows, from the windows themselves:
// the main window, the chooser, the log window after a run, an error box.
//   ferrix_screenshots FOLDER   writes main-window.bmp, chooser.bmp, log-window.bmp, error-box.bmp
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "ChooserTesting.h"
#include "FormTesting.h"
#include "ui/Application.h"
#include "ui/win32/Win32Native.h"

namespace ferrix::test {
namespace {

// The window as it is on screen, frame and title bar included, as a 24-bit BMP file.
void Capture(HWND hwnd, const std::string& file)
{
    // Redraw the frame and every child at once and then handle the messages that follow, so the
    // copy below shows the finished window and not stale pixels.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    TApplication::Instance()->ProcessMessages();
    RECT r;
    GetWindowRect(hwnd, &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    // The window DC covers the frame and title bar too, so copying from its corner (0, 0) at the
    // GetWindowRect size takes the whole window.
    const HDC window = GetWindowDC(hwnd);
    const HDC memory = CreateCompatibleDC(window);
    const HBITMAP bitmap = CreateCompatibleBitmap(window, width, height);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, window, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    // A positive height asks GetDIBits for bottom-up rows, the order a BMP file stores them in.
    BITMAPINFOHEADER info{sizeof info, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // Each row is padded to a multiple of four bytes: a width of 10 gives 30 bytes, rounded up to
    // 32.
    const int stride = (width * 3 + 3) & ~3;
    std::vector<char> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), reinterpret_cast<BITMAPINFO*>(&info),
              DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(hwnd, window);
    // The pixel rows start right after the two headers, and the file size counts both headers plus
    // the padded rows.
    BITMAPFILEHEADER header{0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof info + pixels.size()), 0, 0,
                            sizeof(BITMAPFILEHEADER) + sizeof info};
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    std::printf("ferrix_screenshots: %s (%d x %d)\n", file.c_str(), width, height);
}

// No form object stands for a message box, so the box is found by its dialog class among this
// thread's visible windows; the last one enumerated wins, and null means none is shown.
HWND ShownBox()
{
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM result) {
            wchar_t name[16];
            if (IsWindowVisible(hwnd) && GetClassNameW(hwnd, name, 16) && lstrcmpW(name, L"#32770") == 0)
                *reinterpret_cast<HWND*>(result) = hwnd;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

void TakeAll(const std::string& folder)
{
    TempDir tmp;
    const std::string source = tmp / "Photos";
    const std::string target = tmp / "Backup";
    // Two year folders, a loose file and an empty folder give the chooser and the log something to
    // show.
    for (const char* file : {"2024/beach.jpg", "2024/hills.jpg", "2025/snow.jpg", "notes.txt"})
        WriteFile(Join(source, file), "picture");
    WriteFile(Join(target, "notes.txt"), "kept", 0444);  // read-only: a line in the log
    MakeDirs(Join(source, "2026"));

    FormsFixture forms;
    TFormMain& main = forms.Main();
    PumpFor(300);
    Capture(WindowOf(main), folder + "/main-window.bmp");

    main.Edit1->SetText(source);
    {
        // When the click opens the chooser modally, the steps run inside it: capture it, then
        // cancel so that Click returns.
        ModalDismisser dismisser(ActInChooser(
            {[&](TFormDirChoose& chooser) { Capture(WindowOf(chooser), folder + "/chooser.bmp"); },
             End(Ending::ClickCancel)}));
        Click(*main.SpeedButton1);
    }

    forms.SetFields(source, target);
    forms.ClickCopy([&](const ModalView& modal) {
        if (modal.form == &forms.Log())
            Capture(WindowOf(forms.Log()), folder + "/log-window.bmp");
        return false;
    });

    {
        bool boxSeen = false;  // the chooser stays open until its set-up has shown the box
        ModalDismisser dismisser([&](const ModalView& modal) {
            // Views with a form are the chooser itself; a view without one is checked for the
            // message box.
            if (modal.form)
                return !boxSeen;
            if (const HWND box = ShownBox()) {
                Capture(box, folder + "/error-box.bmp");
                boxSeen = true;
            }
            return false;
        });
        // The folder "Removed" is never created, and the chooser's set-up on it is what shows the
        // box captured above.
        TFormDirChoose chooser(&main, tmp / "Removed");
        chooser.ShowModal();
    }
}

}  // namespace
}  // namespace ferrix::test

int main(int argc, char** argv)
{
    // Exactly one argument, the output folder, is accepted; anything else exits with code 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: ferrix_screenshots FOLDER\n");
        return 2;
    }
    // Built before any form, and kept until main returns, so that TApplication::Instance() in
    // Capture has an application to return.
    ferrix::TApplication application({"Ferrix", "1.0.0.0", "The Ferrix developers", "org.example.ferrix"});
    ferrix::test::TakeAll(argv[1]);
    return 0;
}
