// The memo on Qt: a MemoView of the memo's lines.
#include "ui/Memo.h"
#include "ui/qt/MemoView.h"
#include "ui/qt/QtNative.h"
#include "ui/qt/QtWidgets.h"

namespace ferrix {

QWidget* CreateMemoWidget(TMemo& memo, QWidget* parent)
{
    const ControlSpec& spec = memo.Spec();
    // The view shares the memo's lines. The ScrollBars option keeps both bars always shown;
    // without it they show as needed.
    auto* view = new MemoView(memo.Lines(), spec.options & WordWrap, parent);
    view->SetShowLastLine(spec.options & ShowLastLine);
    const Qt::ScrollBarPolicy bars = (spec.options & ScrollBars) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    view->setVerticalScrollBarPolicy(bars);
    view->setHorizontalScrollBarPolicy(bars);
    NameScrollBars(view);
    return view;
}

void TMemo::LinesAdded()
{
    // Before the widget exists there is nothing to tell; a hidden view counts the new lines itself
    // when it is shown.
    if (!HasNative())
        return;
    if (auto* view = static_cast<MemoView*>(ObjectOf(*this)))
        view->LinesAdded();
}

}  // namespace ferrix
