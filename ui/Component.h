// Components: the named parts of a form, built from its layout. A control is a
// component with a place on screen.
#pragma once

#include <string>

#include "ui/Geometry.h"
#include "ui/Layout.h"
#include "ui/Native.h"
#include "ui/Object.h"

namespace ferrix {

class TForm;

class TComponent : public TObject {
public:
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& Name() const { return name_; }
    ControlKind Kind() const { return spec_.kind; }
    const ControlSpec& Spec() const { return spec_; }
    TForm& Form() const { return form_; }

    NativeComponent& Native() const { return *native_; }
    bool HasNative() const { return native_ != nullptr; }

    // Components are made by their form, from its layout.
    TComponent(TForm& form, const ControlSpec& spec);

protected:
    // Called once the native control exists: shows what the component holds.
    virtual void Created() {}

private:
    friend class TForm;
    TForm& form_;
    const ControlSpec& spec_;
    std::string name_;
    NativePtr<NativeComponent> native_;
};

class TControl : public TComponent {
public:
    // The parent: a group box, a panel, or nullptr for the form itself.
    TControl* Parent() const { return parent_; }

    // Where the control is, in its parent's client area.
    Rect Bounds() const;
    void SetBounds(const Rect& bounds);
    // The part of the control that aligned children fill.
    Rect ClientRect() const;

    bool Enabled() const;
    void SetEnabled(bool enabled);
    bool Visible() const;

    bool Focused() const;
    void SetFocus();

    TControl(TForm& form, const ControlSpec& spec, TControl* parent) : TComponent(form, spec), parent_(parent) {}

private:
    TControl* parent_;
};

// Containers: they hold controls and do nothing of their own.
class TGroupBox : public TControl {
public:
    using TControl::TControl;
};

class TPanel : public TControl {
public:
    using TControl::TControl;
};

}  // namespace ferrix
