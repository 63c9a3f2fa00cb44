#include "log/TFormLog.h"

namespace ferrix {

TFormLog* FormLog = nullptr;

TFormLog::TFormLog(QWidget* owner) : TForm(owner)
{
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
}

}  // namespace ferrix
