#include "log/TFormLog.h"

namespace ferrix {

TFormLog* FormLog = nullptr;

TFormLog::TFormLog(QWidget* owner) : TForm(owner)
{
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    Memo1->setUndoRedoEnabled(false);  // read-only: an undo history would only hold every line a second time
}

}  // namespace ferrix
