// The log window: the lines of every run of this program's life, oldest first.
#pragma once

#include "ui/Form.h"
#include "ui/Memo.h"
#include "ui/StatusBar.h"

namespace ferrix {

class TFormLog : public TForm {
public:
    explicit TFormLog(TForm* owner);

    // The layout the window is built from.
    static const FormLayout& Design();

    TStatusBar* StatusBar1;
    TMemo* Memo1;
};

extern TFormLog* FormLog;

}  // namespace ferrix
