// Screen readers on Win32: a control whose layout gives it an accessible name or
// description, a speed button, and a label whose text is a live value answer MSAA
// with an object of their own: the system's standard object for the window, with
// the name, value, description, role and default action that the layout says in
// place of the standard ones. The same name, description and value, and the live
// label's polite announcements, are also given to the system's annotation service,
// which UI Automation's views of the standard controls read.
#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>
#include <initguid.h>
#include <oleacc.h>

#include "ui/Component.h"
#include "ui/win32/ForwardingAccessible.h"
#include "ui/win32/Win32Native.h"

namespace ferrix {

namespace {

constexpr UINT_PTR kAccessibleSubclass = 7;

// UI Automation's LiveSetting property for annotations; mingw-w64's headers lack it.
DEFINE_GUID(kLiveSettingProperty, 0xc12bcd8e, 0x2a8e, 0x4950, 0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb);
constexpr LONG kPolite = 1;

// What a screen reader adds after the name: the layout's description, else the pointer's tip.
const char* DescriptionOf(const ControlSpec& spec)
{
    return *spec.accessibleDescription ? spec.accessibleDescription : spec.hint;
}

// The standard object of a control's window, with what its layout says put first.
class ControlAccessible final : public ForwardingAccessible {
public:
    ControlAccessible(HWND hwnd, const ControlSpec& spec, IAccessible* standard)
        : ForwardingAccessible(hwnd, standard), spec_(spec)
    {
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        if (IsSelf(child) && *spec_.accessibleName)
            return ReturnText(Wide(spec_.accessibleName), name);
        return Standard().get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        if (IsSelf(child) && (spec_.options & LiveText))
            return ReturnText(WindowText(Window()), value);
        return Standard().get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override
    {
        const char* text = DescriptionOf(spec_);
        if (IsSelf(child) && *text)
            return ReturnText(Wide(text), description);
        return Standard().get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        if (!IsSelf(child) || !role || OwnRole() == 0)
            return Standard().get_accRole(child, role);
        role->vt = VT_I4;
        role->lVal = OwnRole();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        if (IsSelf(child) && IsSpeedButton())
            return ReturnText(L"Press", action);
        return Standard().get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        if (!IsSelf(child) || !IsSpeedButton())
            return Standard().accDoDefaultAction(child);
        PostMessageW(Window(), BM_CLICK, 0, 0);  // the click runs in the program's own time, not the reader's call
        return S_OK;
    }

private:
    ~ControlAccessible() override = default;

    bool IsSpeedButton() const { return spec_.kind == ControlKind::SpeedButton; }
    // A speed button is a push button; a live label is text; 0 leaves the standard role.
    LONG OwnRole() const
    {
        if (IsSpeedButton())
            return ROLE_SYSTEM_PUSHBUTTON;
        return (spec_.options & LiveText) ? ROLE_SYSTEM_STATICTEXT : 0;
    }

    const ControlSpec& spec_;
};

// The system's annotation service: what it is told of a window goes to every
// screen reader, also through UI Automation's own views of the standard controls
// (which never ask the window for its MSAA object). Where the system has none (Wine
// answers E_NOTIMPL), the window's own object above still tells MSAA readers.
class Annotations {
public:
    Annotations()
    {
        if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                    reinterpret_cast<void**>(&services_))))
            services_ = nullptr;
    }
    ~Annotations()
    {
        if (services_)
            services_->Release();
    }
    Annotations(const Annotations&) = delete;
    Annotations& operator=(const Annotations&) = delete;

    void SetText(HWND hwnd, const MSAAPROPID& property, const std::wstring& text)
    {
        if (services_)
            services_->SetHwndPropStr(hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, property,
                                      const_cast<wchar_t*>(text.c_str()));
    }
    // UI Automation announces a live region's changes politely (Windows 10 and later).
    void SetPoliteLiveRegion(HWND hwnd)
    {
        VARIANT polite;
        VariantInit(&polite);
        polite.vt = VT_I4;
        polite.lVal = kPolite;
        if (services_)
            services_->SetHwndProp(hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, kLiveSettingProperty, polite);
    }
    // The system keeps the annotations of a window until they are cleared.
    void Clear(HWND hwnd)
    {
        MSAAPROPID properties[] = {PROPID_ACC_NAME, PROPID_ACC_VALUE, PROPID_ACC_DESCRIPTION, kLiveSettingProperty};
        if (services_)
            services_->ClearHwndProps(hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, properties, 4);
    }

private:
    IAccPropServices* services_ = nullptr;
};

LRESULT AnswerGetObject(HWND hwnd, const ControlSpec& spec, WPARAM wParam)
{
    IAccessible* standard = nullptr;
    if (FAILED(CreateStdAccessibleObject(hwnd, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&standard))))
        return 0;  // the system answers for the window as it would without us
    auto* accessible = new ControlAccessible(hwnd, spec, standard);
    const LRESULT result = LresultFromObject(IID_IAccessible, wParam, accessible);
    accessible->Release();
    return result;
}

LRESULT CALLBACK AccessibleProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    const auto& component = *reinterpret_cast<const TComponent*>(data);
    if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == OBJID_CLIENT)
        if (const LRESULT result = AnswerGetObject(hwnd, component.Spec(), wParam))
            return result;
    if (message == WM_DESTROY)
        Annotations().Clear(hwnd);
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(hwnd, AccessibleProc, kAccessibleSubclass);
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

// The memo answers for itself.
bool NeedsOwnAccessible(const ControlSpec& spec)
{
    if (spec.kind == ControlKind::Memo)
        return false;
    return *spec.accessibleName || *spec.accessibleDescription || (spec.options & LiveText) ||
           spec.kind == ControlKind::SpeedButton;
}

}  // namespace

void MakeAccessible(const TComponent& component, HWND hwnd)
{
    const ControlSpec& spec = component.Spec();
    if (!NeedsOwnAccessible(spec))
        return;
    SetWindowSubclass(hwnd, AccessibleProc, kAccessibleSubclass, reinterpret_cast<DWORD_PTR>(&component));
    Annotations annotations;
    if (*spec.accessibleName)
        annotations.SetText(hwnd, PROPID_ACC_NAME, Wide(spec.accessibleName));
    if (*DescriptionOf(spec))
        annotations.SetText(hwnd, PROPID_ACC_DESCRIPTION, Wide(DescriptionOf(spec)));
    if (spec.options & LiveText)
        annotations.SetPoliteLiveRegion(hwnd);
}

void AnnounceLiveText(const TComponent& component, HWND hwnd)
{
    if (!(component.Spec().options & LiveText))
        return;
    Annotations().SetText(hwnd, PROPID_ACC_VALUE, WindowText(hwnd));
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
    NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace ferrix
