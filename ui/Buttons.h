// Push buttons, speed buttons and check boxes.
#pragma once

#include <string>

#include "ui/Component.h"

namespace ferrix {

// A control that the user clicks. Click() does what a click does.
class TButtonControl : public TControl {
public:
    using TControl::TControl;

    std::string Caption() const;
    void Click() { Raise(OnClick, this); }

    TNotifyEvent OnClick;
};

// A push button; the layout makes one the form's default or cancel button.
class TButton : public TButtonControl {
public:
    using TButtonControl::TButtonControl;
};

// A button that never takes the keyboard focus; a flat one is framed only under the pointer.
class TSpeedButton : public TButtonControl {
public:
    using TButtonControl::TButtonControl;
};

class TCheckBox : public TButtonControl {
public:
    using TButtonControl::TButtonControl;

    bool Checked() const;
    void SetChecked(bool checked);
};

}  // namespace ferrix
