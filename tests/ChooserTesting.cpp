#include "ChooserTesting.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace ferrix::test {

namespace {

struct ScriptState {
    std::vector<ChooserStep> steps;
    std::size_t next = 0;
    bool busy = false;
    bool boxSeen = false;
    QElapsedTimer sinceLastStep;
};

bool SetUpDone(const TFormDirChoose& chooser, const ScriptState& state)
{
    return !chooser.FirstPaint && (state.boxSeen || !chooser.SelectedDir.empty());
}

}  // namespace

std::function<bool(QWidget*)> ActInChooser(std::vector<ChooserStep> steps)
{
    auto state = std::make_shared<ScriptState>();
    state->steps = std::move(steps);
    return [state](QWidget* modal) {
        auto* chooser = qobject_cast<TFormDirChoose*>(modal);
        if (!chooser) {
            state->boxSeen = true;
            return false;
        }
        if (state->busy || !SetUpDone(*chooser, *state))
            return true;
        if (state->next == state->steps.size()) {
            if (state->sinceLastStep.isValid() && state->sinceLastStep.elapsed() > 10000) {
                ADD_FAILURE() << "the chooser stayed open after its last step";
                chooser->close();
            }
            return true;
        }
        // Run outside the dismisser's poll, so that a box the step opens is dismissed too.
        state->busy = true;
        QTimer::singleShot(0, chooser, [state, chooser, step = state->steps[state->next++]] {
            step(*chooser);
            state->busy = false;
            state->sinceLastStep.start();
        });
        return true;
    };
}

ChooserStep End(Ending ending)
{
    return [ending](TFormDirChoose& chooser) {
        switch (ending) {
        case Ending::ClickOk: QTest::mouseClick(chooser.cmdOk, Qt::LeftButton); break;
        case Ending::PressEnter: QTest::keyClick(chooser.focusWidget(), Qt::Key_Return); break;
        case Ending::ClickCancel: QTest::mouseClick(chooser.cmdCancel, Qt::LeftButton); break;
        case Ending::PressEscape: QTest::keyClick(chooser.focusWidget(), Qt::Key_Escape); break;
        case Ending::CloseBox: chooser.close(); break;
        }
    };
}

void OpenEntry(TDirectoryListBox* list, const std::string& path, OpenBy how)
{
    int row = 0;
    while (row < list->count() && list->EntryPath(row) != path)
        ++row;
    if (row == list->count()) {
        ADD_FAILURE() << "no entry for " << path << " in the list at " << list->Directory();
        return;
    }
    QListWidgetItem* entry = list->item(row);
    list->scrollToItem(entry);
    if (how == OpenBy::DoubleClick) {
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(entry).center());
    } else {
        list->setFocus();
        list->setCurrentRow(row);
        QTest::keyClick(list, Qt::Key_Return);
    }
}

}  // namespace ferrix::test
