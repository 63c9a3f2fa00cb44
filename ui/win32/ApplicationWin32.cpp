// The application object on Win32: Common Controls 6, the message loop with the
// forms' keyboard interface, the message boxes and the shell calls.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>
#include <shellapi.h>

#include "system/Utf16_win.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/win32/Win32Native.h"

namespace ferrix {

void RegisterFormClass();

namespace {

constexpr wchar_t kApplicationClass[] = L"FerrixApplication";

LRESULT CALLBACK ApplicationProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void RegisterApplicationClass()
{
    // fails harmlessly when a second application object registers it again
    RegisterWindowClass({.name = kApplicationClass, .proc = ApplicationProc});
}

// The window a message box belongs to: the active form, else the innermost modal one,
// else the main form when it is shown; none before any form is on screen.
HWND BoxOwner()
{
    const HWND active = GetActiveWindow();
    if (active && FormOfWindow(active) && IsWindowVisible(active) && IsWindowEnabled(active))
        return active;
    if (!ModalForms().empty())
        return WindowOf(*ModalForms().back());
    const TApplication* application = TApplication::Instance();
    if (application && application->MainForm() && application->MainForm()->Visible())
        return WindowOf(*application->MainForm());
    return nullptr;
}

void ShowBox(const std::string& text, UINT icon)
{
    const TApplication* application = TApplication::Instance();
    const std::wstring title = Wide(application ? application->Title() : std::string());
    const HWND owner = BoxOwner();
    DrawPendingLabels();  // as before a modal form: the box opens over the labels' last texts
    MessageBoxW(owner, Wide(text).c_str(), title.c_str(), MB_OK | icon | (owner ? 0 : MB_TASKMODAL));
}

}  // namespace

std::wstring Wide(std::string_view utf8) { return ToUtf16(utf8); }

std::string Narrow(std::wstring_view utf16) { return ToUtf8(utf16); }

std::wstring WindowText(HWND hwnd)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

NativeApplication::~NativeApplication()
{
    if (window)
        DestroyWindow(window);
    if (com)
        CoUninitialize();
}

void NativeDelete::operator()(NativeApplication* native) const noexcept { delete native; }

NativePtr<NativeApplication> CreateNativeApplication(TApplication&)
{
    // A drive without a disk (a floppy, a card reader) is reported to the program as
    // an error of its own, not in the system's "insert a disk" box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    RegisterApplicationClass();
    RegisterFormClass();
    RegisterSpeedButtonClass();
    NativePtr<NativeApplication> native(new NativeApplication);
    // The screen readers' services are COM objects; a thread that already chose its
    // own kind of COM keeps it.
    native->com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    native->window = CreateWindowExW(0, kApplicationClass, L"Ferrix", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
    return native;
}

bool PreTranslate(MSG& msg)
{
    if (!msg.hwnd || msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST)
        return false;
    const HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    return root && FormOfWindow(root) && IsDialogMessageW(root, &msg);
}

namespace {

std::vector<std::pair<HANDLE, std::function<void()>>>& WaitHandles()
{
    static std::vector<std::pair<HANDLE, std::function<void()>>> handles;
    return handles;
}

}  // namespace

void AddWaitHandle(HANDLE handle, std::function<void()> ready)
{
    RemoveWaitHandle(handle);
    if (WaitHandles().size() < MAXIMUM_WAIT_OBJECTS - 1)
        WaitHandles().emplace_back(handle, std::move(ready));
}

void RemoveWaitHandle(HANDLE handle)
{
    std::erase_if(WaitHandles(), [&](const auto& entry) { return entry.first == handle; });
}

// Waits on the thread's messages and the wait handles at once; a signalled handle's
// callback runs here, and may add or remove handles.
bool WaitForMessage(DWORD timeoutMs)
{
    std::vector<HANDLE> handles;
    for (const auto& entry : WaitHandles())
        handles.push_back(entry.first);
    const auto count = static_cast<DWORD>(handles.size());
    const DWORD woken =
        MsgWaitForMultipleObjectsEx(count, handles.data(), timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woken >= WAIT_OBJECT_0 + count)
        return woken == WAIT_OBJECT_0 + count;
    for (const auto& [handle, ready] : WaitHandles())
        if (handle == handles[woken - WAIT_OBJECT_0]) {
            const std::function<void()> call = ready;  // the callback may change the list
            call();
            break;
        }
    return true;
}

BOOL GetMessageServing(MSG& msg)
{
    while (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        WaitForMessage(INFINITE);
    return msg.message != WM_QUIT;
}

void TApplication::RunMessageLoop()
{
    native_->quit = false;
    MSG msg;
    while (!native_->quit && GetMessageServing(msg) > 0) {
        if (!PreTranslate(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

void TApplication::QuitMessageLoop()
{
    native_->quit = true;
    PostMessageW(native_->window, WM_NULL, 0, 0);  // wakes the loop, which then sees `quit`
}

std::function<void()>& MessagePointObserver()
{
    static std::function<void()> observer;
    return observer;
}

void TApplication::ProcessMessages()
{
    if (const std::function<void()>& observe = MessagePointObserver())
        observe();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop that waits for it
            break;
        }
        if (!PreTranslate(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

void ShowMessage(const std::string& text) { ShowBox(text, 0); }

void ShowErrorMessage(const std::string& text) { ShowBox(text, MB_ICONERROR); }

void OpenWebAddressNatively(const std::string& address)
{
    const TApplication* application = TApplication::Instance();
    const HWND parent = application && application->MainForm() ? WindowOf(*application->MainForm()) : nullptr;
    // The outcome is not examined: whether the address opens or not, nothing changes.
    ShellExecuteW(parent, L"open", Wide(address).c_str(), nullptr, nullptr, SW_SHOW);
}

void BeepNatively() { ::MessageBeep(0); }

}  // namespace ferrix
