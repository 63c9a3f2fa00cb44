// A timer: raises OnTimer every interval while it is enabled.
#pragma once

#include "ui/Component.h"

namespace ferrix {

class TTimer : public TComponent {
public:
    using TComponent::TComponent;

    int Interval() const;
    // A new interval counts from now.
    void SetInterval(int milliseconds);
    bool Enabled() const;
    void SetEnabled(bool enabled);

    TNotifyEvent OnTimer;
};

}  // namespace ferrix
