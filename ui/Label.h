// A label: one line of text, sized to it where the layout says so.
#pragma once

#include <string>

#include "ui/Component.h"

namespace ferrix {

class TLabel : public TControl {
public:
    using TControl::TControl;

    std::string Caption() const;
    // Shows `caption`; an auto-sized label takes the size of its text.
    void SetCaption(const std::string& caption);
};

}  // namespace ferrix
