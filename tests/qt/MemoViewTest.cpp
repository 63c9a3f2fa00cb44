// The memo's view on Qt: word wrap, scroll bars, what it lays out, how it looks,
// its context menu, and that lines added while it was hidden show as usual.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "FormTesting.h"
#include "ui/qt/MemoView.h"
#include "ui/qt/QtNative.h"

namespace ferrix {
namespace {

// The log window's memo and its view, the window shown or not.
class QtMemo : public testing::Test {
protected:
    TFormLog log{nullptr};
    TMemo& memo = *log.Memo1;
    MemoView& view = *static_cast<MemoView*>(WidgetOf(memo));

    void Show()
    {
        log.Show();
        ASSERT_TRUE(test::WaitShown(log));
    }
    void AddLines(int count, const std::string& prefix = "line ")
    {
        for (int i = 0; i < count; ++i)
            memo.AddLine(prefix + std::to_string(i));
    }
    QImage Picture() { return view.viewport()->grab().toImage(); }
};

std::string Words(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "word" + std::to_string(i) + " ";
    return text;
}

TEST_F(QtMemo, WrapsLongLinesAtItsWidthAndNeverScrollsSideways)
{
    memo.AddLine("short");
    memo.AddLine(Words(60));
    memo.AddLine(std::string(400, 'x'));  // no place to break: broken anywhere
    Show();
    EXPECT_EQ(view.RowCount(0), 1);
    const int rows = view.RowCount(1);
    EXPECT_GT(rows, 2);
    EXPECT_GT(view.RowCount(2), 2);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    WidgetOf(log)->resize(WidgetOf(log)->width() * 2, WidgetOf(log)->height());
    ASSERT_TRUE(test::PumpUntil([&] { return view.RowCount(1) < rows; }));
    EXPECT_EQ(view.RowCount(0), 1);
}

TEST(QtMemoUnwrapped, ScrollsSidewaysToItsWidestLine)
{
    auto lines = std::make_shared<LineStore>();
    lines->Append("short");
    lines->Append(Words(60));
    MemoView view(lines, false, nullptr);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.RowCount(1), 1);
    ASSERT_TRUE(test::PumpUntil([&] { return view.horizontalScrollBar()->maximum() > 0; }));
    EXPECT_GT(view.horizontalScrollBar()->maximum() + view.viewport()->width(), 600);
}

// Hidden, the view does nothing for a new line; shown, it lays out about a
// screenful, wherever it is scrolled to.
TEST_F(QtMemo, LaysOutOnlyTheLinesInView)
{
    AddLines(20'000);
    EXPECT_EQ(view.LaidOutLines(), 0u);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0) << "the scroll bar waits until the window shows";
    Show();
    EXPECT_GT(view.LaidOutLines(), 0u);
    EXPECT_LT(view.LaidOutLines(), 100u);
    EXPECT_GT(view.verticalScrollBar()->maximum(), 19'900);
    for (const double place : {0.0, 0.25, 0.5, 0.75, 1.0, 0.1, 0.9, 0.33, 0.66}) {
        test::ScrollMemo(memo, place);
        EXPECT_EQ(view.LaidOutLines() > 0, true);
    }
    EXPECT_LT(view.LaidOutLines(), 600u) << "far lines are forgotten";
    test::ScrollMemo(memo, 1);
    AddLines(5'000, "while shown ");
    EXPECT_EQ(test::BottomLine(memo), 24'999);
    EXPECT_LT(view.LaidOutLines(), 600u) << "lines added while the window shows are forgotten too";
}

// A million lines show at once, at their end, and the scroll bar reaches any of them.
TEST_F(QtMemo, ShowsAMillionLinesAndScrollsToAnyOfThem)
{
    constexpr int kLines = 1'000'000;
    AddLines(kLines, "12/15/26 14:10:21 File /target/folder/file");
    Show();
    EXPECT_EQ(test::BottomLine(memo), kLines - 1) << "the window opens at the last line";
    EXPECT_LT(view.LaidOutLines(), 100u);
    test::ScrollMemo(memo, 0.5);
    EXPECT_NEAR(test::TopLine(memo), kLines / 2, 100);
    test::ScrollMemo(memo, 0);
    EXPECT_EQ(test::TopLine(memo), 0);
    test::ScrollMemo(memo, 1);
    EXPECT_EQ(test::BottomLine(memo), kLines - 1);
    EXPECT_EQ(memo.Line(kLines / 2), "12/15/26 14:10:21 File /target/folder/file" + std::to_string(kLines / 2));
}

TEST_F(QtMemo, FollowsNewLinesOnlyWhileAtTheEnd)
{
    AddLines(200);
    Show();
    EXPECT_EQ(test::BottomLine(memo), 199);
    memo.AddLine("new at the end");
    EXPECT_EQ(test::BottomLine(memo), 200);
    test::ScrollMemo(memo, 0);
    memo.AddLine("another");
    EXPECT_EQ(test::TopLine(memo), 0) << "a reader further up is not moved";
    EXPECT_EQ(view.verticalScrollBar()->maximum() + view.verticalScrollBar()->pageStep() > 200, true);
}

// A read-only text field: framed, on the base colour, an I-beam over the text, the
// selection in the highlight colour, focus by click and Tab.
TEST_F(QtMemo, LooksLikeAReadOnlyTextField)
{
    memo.AddLine("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM");
    Show();
    EXPECT_EQ(view.frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(view.viewport()->backgroundRole(), QPalette::Base);
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::IBeamCursor);
    EXPECT_EQ(view.focusPolicy(), Qt::StrongFocus);

    const QImage before = Picture();
    const QPoint inside(40, 10);
    EXPECT_NE(before.pixelColor(inside), view.palette().color(QPalette::Highlight));
    view.SelectAll();
    const QImage selected = Picture();
    int highlighted = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 4; x < 200; ++x)
            highlighted += selected.pixelColor(x, y) == view.palette().color(QPalette::Highlight);
    EXPECT_GT(highlighted, 1000) << "the selected text stands on the highlight colour";
}

TEST_F(QtMemo, ContextMenuCopiesAndSelectsAll)
{
    memo.AddLine("first");
    memo.AddLine("second");
    Show();
    std::unique_ptr<QMenu> menu(view.CreateContextMenu());
    ASSERT_EQ(menu->actions().size(), 3);  // Copy, a separator, Select All
    QAction* copy = menu->actions()[0];
    QAction* all = menu->actions()[2];
    EXPECT_EQ(copy->text().section('\t', 0, 0), "&Copy");
    EXPECT_EQ(all->text().section('\t', 0, 0), "Select All");
    EXPECT_FALSE(copy->isEnabled()) << "nothing is selected";
    all->trigger();
    EXPECT_EQ(view.SelectedText(), "first\nsecond");

    menu.reset(view.CreateContextMenu());
    ASSERT_TRUE(menu->actions()[0]->isEnabled());
    QGuiApplication::clipboard()->clear();
    menu->actions()[0]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "first\nsecond");
}

// Lines added while the window was hidden look exactly as lines added while it
// showed, at the top, in the middle and at the end.
TEST_F(QtMemo, LinesAddedWhileHiddenShowAsIfAddedWhileShown)
{
    TFormLog shownFirst(nullptr);
    shownFirst.Show();
    ASSERT_TRUE(test::WaitShown(shownFirst));
    for (int i = 0; i < 300; ++i) {
        const std::string line = "12/15/26 14:10:21 File /tmp/target/folder" + std::to_string(i % 7) + "/" +
                                 std::string(i % 13 * 9, 'x') + " exists. Skipping.";
        memo.AddLine(line);
        shownFirst.Memo1->AddLine(line);
    }
    Show();
    auto& other = *static_cast<MemoView*>(WidgetOf(*shownFirst.Memo1));
    view.clearFocus();  // no cursor drawn in either
    other.clearFocus();
    for (const double place : {1.0, 0.0, 0.5}) {
        test::ScrollMemo(memo, place);
        test::ScrollMemo(*shownFirst.Memo1, place);
        EXPECT_EQ(view.verticalScrollBar()->maximum(), other.verticalScrollBar()->maximum());
        EXPECT_EQ(view.TopLine(), other.TopLine());
        EXPECT_EQ(Picture(), other.viewport()->grab().toImage()) << "scrolled to " << place;
    }
}

}  // namespace
}  // namespace ferrix
