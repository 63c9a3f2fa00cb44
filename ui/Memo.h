// A multi-line text area that collects lines, oldest first.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ui/Component.h"
#include "ui/LineStore.h"

namespace ferrix {

class TMemo : public TControl {
public:
    TMemo(TForm& form, const ControlSpec& spec, TControl* parent)
        : TControl(form, spec, parent), lines_(std::make_shared<LineStore>())
    {
    }

    // Adds `line` (UTF-8) as the new last line; it is in the memo when this returns,
    // whether the memo is visible or not. A line break in it starts another line,
    // and bytes that are not UTF-8 are kept as replacement characters.
    void AddLine(std::string_view line);
    // None while the memo is empty, one per added line afterwards.
    int LineCount() const;
    std::string Line(int index) const;

    // What the back end shows: every line of the memo. The back end may keep it
    // beyond the memo's life.
    std::shared_ptr<const LineStore> Lines() const { return lines_; }

private:
    // The back end: lines have been added to Lines(). A memo that is not on screen
    // must do next to nothing here (a hidden log gets a line for every skipped file).
    void LinesAdded();

    std::shared_ptr<LineStore> lines_;
};

}  // namespace ferrix
