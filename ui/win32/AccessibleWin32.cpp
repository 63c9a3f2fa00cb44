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
#include "ui/win32/Win32Native.h"

namespace ferrix {

namespace {

constexpr UINT_PTR kAccessibleSubclass = 7;

// UI Automation's LiveSetting property for annotations; mingw-w64's headers lack it.
DEFINE_GUID(kLiveSettingProperty, 0xc12bcd8e, 0x2a8e, 0x4950, 0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb);
constexpr LONG kPolite = 1;

bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

HRESULT ReturnText(const std::wstring& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// What a screen reader adds after the name: the layout's description, else the pointer's tip.
const char* DescriptionOf(const ControlSpec& spec)
{
    return *spec.accessibleDescription ? spec.accessibleDescription : spec.hint;
}

// The standard object of a control's window, with what its layout says put first.
class ControlAccessible final : public IAccessible {
public:
    ControlAccessible(HWND hwnd, const ControlSpec& spec, IAccessible* standard)
        : hwnd_(hwnd), spec_(spec), standard_(standard)
    {
    }
    ControlAccessible(const ControlAccessible&) = delete;
    ControlAccessible& operator=(const ControlAccessible&) = delete;

    // IUnknown: other interfaces (the children's enumeration) are the standard object's.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        return standard_->QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) {
            standard_->Release();
            delete this;
        }
        return static_cast<ULONG>(left);
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return standard_->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override
    {
        return standard_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override
    {
        return standard_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argument) override
    {
        return standard_->Invoke(id, iid, locale, flags, params, result, exception, argument);
    }

    // IAccessible: what the layout says, for the control itself.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        if (IsSelf(child) && *spec_.accessibleName)
            return ReturnText(Wide(spec_.accessibleName), name);
        return standard_->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        if (IsSelf(child) && (spec_.options & LiveText))
            return ReturnText(WindowText(hwnd_), value);
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override
    {
        const char* text = DescriptionOf(spec_);
        if (IsSelf(child) && *text)
            return ReturnText(Wide(text), description);
        return standard_->get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        if (!IsSelf(child) || !role || OwnRole() == 0)
            return standard_->get_accRole(child, role);
        role->vt = VT_I4;
        role->lVal = OwnRole();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        if (IsSelf(child) && IsSpeedButton())
            return ReturnText(L"Press", action);
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        if (!IsSelf(child) || !IsSpeedButton())
            return standard_->accDoDefaultAction(child);
        PostMessageW(hwnd_, BM_CLICK, 0, 0);  // the click runs in the program's own time, not the reader's call
        return S_OK;
    }

    // The rest as the standard object answers.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override { return standard_->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override
    {
        return standard_->get_accChild(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        return standard_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override
    {
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override
    {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return standard_->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override
    {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override
    {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override
    {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override
    {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override
    {
        return standard_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override
    {
        return standard_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        return standard_->put_accValue(child, value);
    }

private:
    bool IsSpeedButton() const { return spec_.kind == ControlKind::SpeedButton; }
    // A speed button is a push button; a live label is text; 0 leaves the standard role.
    LONG OwnRole() const
    {
        if (IsSpeedButton())
            return ROLE_SYSTEM_PUSHBUTTON;
        return (spec_.options & LiveText) ? ROLE_SYSTEM_STATICTEXT : 0;
    }

    ~ControlAccessible() = default;

    HWND hwnd_;
    const ControlSpec& spec_;
    IAccessible* standard_;
    LONG references_ = 1;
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
