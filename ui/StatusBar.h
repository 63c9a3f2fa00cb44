// A status bar with a single text field.
#pragma once

#include <string>

#include "ui/Component.h"

namespace ferrix {

class TStatusBar : public TControl {
public:
    using TControl::TControl;

    std::string SimpleText() const;
    void SetSimpleText(const std::string& text);
};

}  // namespace ferrix
