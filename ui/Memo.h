// A multi-line text area that collects lines, oldest first.
#pragma once

#include <string>
#include <string_view>

#include "ui/Component.h"

namespace ferrix {

class TMemo : public TControl {
public:
    using TControl::TControl;

    // Adds `line` (UTF-8) as the new last line; it is in the memo when this returns,
    // whether the memo is visible or not.
    void AddLine(std::string_view line);
    // None while the memo is empty, one per added line afterwards.
    int LineCount() const;
    std::string Line(int index) const;
};

}  // namespace ferrix
