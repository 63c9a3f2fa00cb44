// The log window: the lines of every run of this program's life, oldest first.
#pragma once

#include "platform/Forms.h"
#include "ui_TFormLog.h"

namespace ferrix {

class TFormLog : public TForm, public Ui::TFormLog {
    Q_OBJECT
public:
    explicit TFormLog(QWidget* owner);
};

extern TFormLog* FormLog;

}  // namespace ferrix
