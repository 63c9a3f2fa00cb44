// A one-line edit box. Its text is bytes: a path that is not valid UTF-8 shows as
// well as it can and still comes back exactly as it was set.
#pragma once

#include <string>

#include "ui/Component.h"

namespace ferrix {

class TEdit : public TControl {
public:
    using TControl::TControl;

    // The text as last set, byte for byte, while the box still shows it; else what it shows.
    std::string Text() const;
    void SetText(const std::string& text);

protected:
    void Created() override { bytes_ = Spec().caption; }

private:
    std::string bytes_;
};

}  // namespace ferrix
