// How the log window's memo fares on Win32 with many lines, side by side in one run:
// lines added to the store alone and to a hidden log window, the window shown, its
// thumb dragged, lines added while it shows; and, for scale, a Windows edit box given
// the same kind of lines. Not a test: it prints its figures.
//   memo_bench [LINES]    (1,000,000 by default; the edit box gets at most 20,000)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/UiDriver.h"
#include "log/TFormLog.h"
#include "ui/Application.h"
#include "ui/win32/Win32Native.h"

namespace {

using namespace ferrix;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::string LineFor(std::size_t i)
{
    return "12/15/26 14:10:21 File C:\\target\\folder" + std::to_string(i % 97) + "\\file" + std::to_string(i) +
           ".txt exists. Skipping.";
}

// Seconds from showing `form` until it is drawn.
double TimeShowing(TForm& form)
{
    const double start = Now();
    form.Show();
    if (!test::WaitShown(form))
        std::fprintf(stderr, "memo_bench: the window was not shown\n");
    TApplication::Instance()->ProcessMessages();
    return Now() - start;
}

void MeasureMemo(std::size_t count)
{
    LineStore alone;
    double start = Now();
    for (std::size_t i = 0; i < count; ++i)
        alone.Append(LineFor(i));
    const double storeMicros = (Now() - start) * 1e6 / static_cast<double>(count);

    TFormLog log(nullptr);
    start = Now();
    for (std::size_t i = 0; i < count; ++i)
        log.Memo1->AddLine(LineFor(i));
    const double hiddenMicros = (Now() - start) * 1e6 / static_cast<double>(count);
    std::printf("%zu lines added: %.3f us per line to the hidden log window, %.3f us to a store alone\n", count,
                hiddenMicros, storeMicros);

    std::printf("shown in %.3f s\n", TimeShowing(log));
    double slowest = 0;
    for (const double place : {0.5, 0.0, 0.25, 0.75, 1.0}) {
        start = Now();
        test::ScrollMemo(*log.Memo1, place);
        slowest = std::max(slowest, Now() - start);
    }
    std::printf("thumb dragged to 1/2, 0, 1/4, 3/4 and the end, drawn there: at most %.4f s each\n", slowest);

    start = Now();
    test::TypeLetter('a', log.Memo1, test::ControlKey);
    test::TypeLetter('c', log.Memo1, test::ControlKey);
    std::printf("every line selected and copied to the clipboard in %.3f s\n", Now() - start);
    test::PressKey(test::Key::End, log.Memo1, test::ControlKey);

    constexpr std::size_t kShownLines = 10'000;
    for (const std::size_t every : {std::size_t{0}, std::size_t{100}}) {
        start = Now();
        for (std::size_t i = 0; i < kShownLines; ++i) {
            log.Memo1->AddLine(LineFor(count + i));
            if (every && i % every == every - 1)  // messages let through (each paints the window)
                TApplication::Instance()->ProcessMessages();
        }
        TApplication::Instance()->ProcessMessages();
        std::printf("%zu lines added while it shows at its end, messages handled %s: %.2f us per line\n",
                    kShownLines, every ? "after every 100th" : "only at the end",
                    (Now() - start) * 1e6 / kShownLines);
    }
    start = Now();
    for (int i = 0; i < 100; ++i)
        RedrawWindow(WindowOf(*log.Memo1), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    std::printf("the memo painted whole: %.2f ms\n", (Now() - start) * 1e3 / 100);
    {
        const HWND view = WindowOf(*log.Memo1);
        const HDC screen = GetDC(view);
        const HDC picture = CreateCompatibleDC(screen);
        const HBITMAP bitmap = CreateCompatibleBitmap(screen, 500, 400);
        const HGDIOBJ old = SelectObject(picture, bitmap);
        start = Now();
        for (int i = 0; i < 100; ++i)
            SendMessageW(view, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(picture), PRF_CLIENT);
        std::printf("its text drawn into a bitmap: %.2f ms\n", (Now() - start) * 1e3 / 100);
        start = Now();
        for (int i = 0; i < 100; ++i)
            RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        std::printf("its client area painted: %.2f ms\n", (Now() - start) * 1e3 / 100);
        SelectObject(picture, old);
        DeleteObject(bitmap);
        DeleteDC(picture);
        ReleaseDC(view, screen);
    }
    log.Hide();
}

// The edit box that the log window had before: its whole text laid out when shown.
void MeasureEditBox(std::size_t count)
{
    TFormLog log(nullptr);  // its window and font, with an edit box in place of the memo
    const HWND form = WindowOf(log);
    RECT client;
    GetClientRect(WindowOf(*log.Memo1), &client);
    const HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                      WS_CHILD | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL, 0, 0,
                                      client.right, client.bottom, form, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(FormFont(log, false)), FALSE);
    SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    ShowWindow(WindowOf(*log.Memo1), SW_HIDE);
    std::wstring text;
    for (std::size_t i = 0; i < count; ++i)
        text += (i ? L"\r\n" : L"") + Wide(LineFor(i));
    const double start = Now();
    SetWindowTextW(edit, text.c_str());
    ShowWindow(edit, SW_SHOW);
    const double shown = TimeShowing(log);
    std::printf("an edit box given %zu lines: %.3f s until shown (%.3f s of it showing the window)\n", count,
                Now() - start, shown);
    DestroyWindow(edit);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    TApplication application({"Ferrix", "1.0.0.0", "The Ferrix developers", "org.example.ferrix"});
    MeasureMemo(count);
    MeasureEditBox(std::min<std::size_t>(count, 20'000));
    MeasureMemo(std::min<std::size_t>(count, 20'000));
    return 0;
}
