// The seam between the user-interface face and a back end (Qt, Win32). The face's
// objects hold their native counterparts through these opaque types; each back end
// defines them and the functions below, and the member functions of the face that
// only the toolkit can carry out.
#pragma once

#include <memory>
#include <string>

namespace ferrix {

class TApplication;
class TComponent;
class TForm;
struct ControlSpec;
struct FormLayout;

struct NativeApplication;
struct NativeComponent;
struct NativeForm;

struct NativeDelete {
    void operator()(NativeApplication* native) const noexcept;
    void operator()(NativeComponent* native) const noexcept;
    void operator()(NativeForm* native) const noexcept;
};

template <class T>
using NativePtr = std::unique_ptr<T, NativeDelete>;

// The toolkit's application object, for `application`.
NativePtr<NativeApplication> CreateNativeApplication(TApplication& application);

// The window of `form`, not yet shown, owned by `owner`'s window when there is one.
NativePtr<NativeForm> CreateNativeForm(TForm& form, TForm* owner, const FormLayout& layout);

// The control `component` as `spec` describes it, inside its parent (already created).
NativePtr<NativeComponent> CreateNativeComponent(TComponent& component, const ControlSpec& spec);

// Completes `form` once all its controls exist: access-key links, tab order, the
// first focus.
void FinishNativeForm(TForm& form, const FormLayout& layout);

// The desktop's own actions behind the shell calls.
void OpenWebAddressNatively(const std::string& address);
void BeepNatively();

}  // namespace ferrix
