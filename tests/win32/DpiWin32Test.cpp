// The windows at other display densities. A process takes its density when it starts
// (Wine reads the prefix's LogPixels then, Windows at log-on), so each density runs in
// a child process of this program, which reports the places and fonts of the main
// window's, the chooser's and the log window's controls; the parent compares them with
// those at 96 pixels per inch, scaled.
#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "FormTesting.h"
#include "app/TFormMain.h"
#include "chooser/TFormDirChoose.h"
#include "log/TFormLog.h"
#include "ui/win32/Win32Native.h"

namespace ferrix {
namespace {

using test::FormsFixture;
using test::TempDir;

constexpr wchar_t kReportVariable[] = L"FERRIX_DPI_REPORT";
constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";

// --- the child: reports its windows -------------------------------------------------

int LogFontHeight(HWND hwnd)
{
    LOGFONTW font{};
    const auto handle = reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
    return handle && GetObjectW(handle, sizeof font, &font) ? static_cast<int>(font.lfHeight) : 0;
}

// The width and height of `hwnd`'s text in its own font, "&" marking an access key.
SIZE TextExtent(HWND hwnd)
{
    const std::wstring text = WindowText(hwnd);
    const HDC dc = GetDC(hwnd);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    RECT extent{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), -1, &extent, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return {extent.right, extent.bottom};
}

// The room a control's own parts take beside its text, at 96 pixels per inch: a check
// box's box, a button's frame, a group box's frame on both sides of its caption.
int OwnParts(ControlKind kind)
{
    switch (kind) {
    case ControlKind::CheckBox: return 18;
    case ControlKind::Button:
    case ControlKind::SpeedButton: return 6;
    case ControlKind::GroupBox: return 16;
    default: return 0;
    }
}

bool HasCaptionShown(ControlKind kind)
{
    return kind == ControlKind::Label || OwnParts(kind) > 0;
}

// One line per control: "<form> <control> left top width height fontHeight"; the
// form itself as "<form> - 0 0 clientWidth clientHeight frameHeight" (the window's
// height beyond its client area's); the tree's rows as "<form> rows 0 0 0 entryHeight 0".
// Checks on the way that no caption is clipped.
void Report(std::ostream& out, const TForm& form)
{
    const Size client = form.ClientSize();
    RECT window;
    GetWindowRect(WindowOf(form), &window);
    out << form.ClassName() << " - 0 0 " << client.width << ' ' << client.height << ' '
        << window.bottom - window.top - client.height << '\n';
    for (const auto& component : form.Components()) {
        const auto* control = dynamic_cast<const TControl*>(component.get());
        if (!control)
            continue;
        const Rect r = FormRect(*control);
        const HWND hwnd = WindowOf(*control);
        out << form.ClassName() << ' ' << control->Name() << ' ' << r.left << ' ' << r.top << ' ' << r.width << ' '
            << r.height << ' ' << (hwnd ? LogFontHeight(hwnd) : 0) << '\n';
        if (hwnd && HasCaptionShown(control->Kind())) {
            const SIZE text = TextExtent(hwnd);
            EXPECT_LE(text.cx + form.Scaled(OwnParts(control->Kind())), r.width)
                << form.ClassName() << ' ' << control->Name() << ": its caption is clipped at " << form.Dpi() << " dpi";
            if (control->Kind() == ControlKind::Label) {
                EXPECT_LE(text.cy, r.height) << control->Name();
            }
        }
        if (control->Kind() == ControlKind::DirectoryListBox)
            out << form.ClassName() << " rows 0 0 0 " << test::EntryHeight(static_cast<const TDirectoryListBox&>(*control))
                << " 0\n";
    }
}

// Started by the test below with the report's file in its environment; skipped otherwise.
TEST(Win32DpiChild, ReportsItsWindows)
{
    const char* path = std::getenv("FERRIX_DPI_REPORT");
    if (!path)
        GTEST_SKIP() << "run by Win32Dpi.WindowsScaleWithTheirDisplay";
    FormsFixture forms;
    TempDir dir;
    TFormDirChoose chooser(&forms.Main(), dir.Path());
    std::ofstream out(path);
    out << "dpi " << forms.Main().Dpi() << ' ' << GetSystemMetrics(SM_CYMAXTRACK) << '\n';
    Report(out, forms.Main());
    Report(out, chooser);
    Report(out, forms.Log());
}

// --- the parent: runs a child at each density ---------------------------------------

using Places = std::map<std::string, std::vector<int>>;  // "<form> <control>" -> the five numbers

struct ChildRun {
    int dpi = 0;
    int highest = 0;  // the highest window the system allows: the screen's height and a frame
    Places places;
};

bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// The user's LogPixels while it lives; its old value, or none, afterwards.
class LogPixels {
public:
    LogPixels()
    {
        RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                        nullptr);
        DWORD size = sizeof old_;
        had_ = RegQueryValueExW(key_, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&old_), &size) ==
               ERROR_SUCCESS;
    }
    ~LogPixels()
    {
        if (had_)
            Set(old_);
        else
            RegDeleteValueW(key_, L"LogPixels");
        RegCloseKey(key_);
    }
    LogPixels(const LogPixels&) = delete;
    LogPixels& operator=(const LogPixels&) = delete;
    void Set(DWORD dpi)
    {
        RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
    }

private:
    HKEY key_ = nullptr;
    DWORD old_ = 0;
    bool had_ = false;
};

ChildRun Read(std::istream& in)
{
    ChildRun run;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string form, name;
        fields >> form;
        if (form == "dpi") {
            fields >> run.dpi >> run.highest;
            continue;
        }
        fields >> name;
        std::vector<int> numbers(5);
        for (int& number : numbers)
            fields >> number;
        run.places[form + ' ' + name] = numbers;
    }
    return run;
}

// This program again, running only the child's test, with its report in `report`.
ChildRun RunChild(const TempDir& dir, int dpi)
{
    const std::string report = dir.Path() + "\\dpi" + std::to_string(dpi) + ".txt";
    SetEnvironmentVariableW(kReportVariable, Wide(report).c_str());
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=Win32DpiChild.*";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(kReportVariable, nullptr);
    if (!started) {
        ADD_FAILURE() << "cannot start the child at " << dpi << " dpi";
        return {};
    }
    if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the child at " << dpi << " dpi did not end";
        TerminateProcess(process.hProcess, 1);
    }
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(code, 0u) << "the child at " << dpi << " dpi";
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::ifstream in(report);
    return Read(in);
}

bool IsAutoSizeLabel(const std::string& key)
{
    for (const FormLayout* layout : {&TFormMain::Design(), &TFormDirChoose::Design(), &TFormLog::Design()})
        for (const ControlSpec& spec : layout->controls)
            if (key == std::string(layout->name) + ' ' + spec.name)
                return spec.kind == ControlKind::Label && (spec.options & AutoSize);
    return false;
}

// Whether the form would be higher than the system lets a window be (the chooser at
// 192 pixels per inch on the 1024 x 768 screen of Wine's null driver): the system keeps
// it on the screen, so it cannot have its scaled size.
bool TooHighForTheScreen(const std::string& key, const ChildRun& base, const ChildRun& run)
{
    const std::string form = key.substr(0, key.find(' '));
    const std::vector<int>& scaledForm = run.places.at(form + " -");
    return ScaleDpi(base.places.at(form + " -")[3], run.dpi) + scaledForm[4] > run.highest;
}

// Each edge of every control within a pixel of its place at 96 pixels per inch scaled; a
// label that sizes itself to its text only where it starts; every font and the tree's
// rows scaled.
void ExpectScaled(const ChildRun& base, const ChildRun& run)
{
    ASSERT_EQ(base.places.size(), run.places.size());
    for (const auto& [key, at96] : base.places) {
        if (TooHighForTheScreen(key, base, run)) {
            std::printf("%s: not compared at %d dpi, higher than the screen\n", key.c_str(), run.dpi);
            continue;
        }
        const auto found = run.places.find(key);
        ASSERT_NE(found, run.places.end()) << key;
        const std::vector<int>& now = found->second;
        const auto expectNear = [&](int value, int layout, const char* what) {
            EXPECT_NEAR(value, ScaleDpi(layout, run.dpi), 1) << key << ' ' << what << " at " << run.dpi << " dpi";
        };
        expectNear(now[0], at96[0], "left");
        expectNear(now[1], at96[1], "top");
        if (!IsAutoSizeLabel(key)) {
            expectNear(now[0] + now[2], at96[0] + at96[2], "right");
            expectNear(now[1] + now[3], at96[1] + at96[3], "bottom");
        }
        if (key.ends_with(" -"))
            continue;  // its fifth number is its frame's height
        EXPECT_EQ(now[4], ScaleDpi(at96[4], run.dpi)) << key << " font height at " << run.dpi << " dpi";
    }
}

TEST(Win32Dpi, WindowsScaleWithTheirDisplay)
{
    if (!UnderWine())
        GTEST_SKIP() << "Windows takes a new density only at the next log-on";
    TempDir dir;
    LogPixels logPixels;
    logPixels.Set(96);
    const ChildRun base = RunChild(dir, 96);
    ASSERT_EQ(base.dpi, 96);
    const std::map<int, Size> mainClient = {{120, {574, 315}}, {144, {689, 378}}, {192, {918, 504}}};
    for (const auto& [dpi, client] : mainClient) {
        logPixels.Set(static_cast<DWORD>(dpi));
        const ChildRun run = RunChild(dir, dpi);
        ASSERT_EQ(run.dpi, dpi);
        const std::vector<int>& main = run.places.at("TFormMain -");
        EXPECT_EQ((Size{main[2], main[3]}), client) << dpi << " dpi";
        ExpectScaled(base, run);
    }
}

}  // namespace
}  // namespace ferrix

namespace ferrix {
namespace {

// The main window's report as the child's, at the density the window has now.
ChildRun ReportNow(const TForm& form)
{
    std::stringstream report;
    report << "dpi " << form.Dpi() << ' ' << GetSystemMetrics(SM_CYMAXTRACK) << '\n';
    Report(report, form);
    return Read(report);
}

// Moved to a display of another density, a window scales its fonts and controls to it
// and takes the size its layout has there; moved back, it is as it was, to the pixel.
TEST(Win32Dpi, AWindowMovedToAnotherDisplayScalesToIt)
{
    FormsFixture forms;
    TFormLog& log = forms.Log();  // sizeable, its controls aligned: they follow its size
    TFormMain& main = forms.Main();  // fixed, its controls placed: each is scaled
    for (TForm* form : {static_cast<TForm*>(&main), static_cast<TForm*>(&log)}) {
        const ChildRun before = ReportNow(*form);
        ASSERT_EQ(before.dpi, 96) << "the prefix's LogPixels";
        for (const int dpi : {144, 96}) {
            const HWND hwnd = WindowOf(*form);
            RECT window;
            GetWindowRect(hwnd, &window);
            const RECT client{0, 0, ScaleDpi(before.places.at(std::string(form->ClassName()) + " -")[2], dpi),
                              ScaleDpi(before.places.at(std::string(form->ClassName()) + " -")[3], dpi)};
            RECT suggested = client;  // the system's suggestion: the client area scaled, in a frame
            AdjustWindowRectEx(&suggested, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), FALSE,
                               static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)));
            OffsetRect(&suggested, window.left - suggested.left, window.top - suggested.top);
            SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
            const ChildRun after = ReportNow(*form);
            ASSERT_EQ(after.dpi, dpi);
            if (dpi == 96) {
                EXPECT_EQ(after.places, before.places) << form->ClassName() << " back at 96 dpi";
            } else {
                ExpectScaled(before, after);
            }
        }
    }
}

}  // namespace
}  // namespace ferrix
