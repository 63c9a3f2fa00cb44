// What the Qt back end does in its own way, checked against what Qt itself would do.
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include "FormTesting.h"
#include "ui/qt/QtNative.h"

namespace ferrix {
namespace {

// The progress label sizes itself to its text exactly as the label's own
// adjustSize would, for every kind of text it may show but none (no text takes no
// width there, which adjustSize does not give).
TEST(QtBackEnd, AutoSizedLabelsFitTheirTextAsAdjustSizeDoes)
{
    test::FormsFixture forms;
    QWidget* window = WidgetOf(forms.Main());
    QLabel plain(window);
    QLabel framed(window);
    framed.setFrameStyle(QFrame::Box);
    framed.setMargin(3);
    const QString texts[] = {"Progress: 0 / 25", "Progress: 11 / 111", "Progress: 1 / 200000",
                             "Progress: 199991 / 200000", "AVAVAV Wo ffi", "\u00c4\u00d6\u00dc \u05d0\u05d1\u05d2",
                             "<b>bold</b>", "two\nlines", "a\ttab"};
    for (QLabel* label : {static_cast<QLabel*>(WidgetOf(*forms.Main().Label3)), &plain, &framed}) {
        for (const QString& text : texts) {
            SetLabelText(label, text, true);
            const QSize fitted = label->size();
            label->adjustSize();
            EXPECT_EQ(fitted, label->size()) << text.toStdString();
        }
    }
}

// A group box is drawn as a classic one, inside its bounds: an etched frame from the
// middle of the caption's line down to its edges, the caption set into the top line
// 8 pixels from the left, the line running on both sides of it.
TEST(QtBackEnd, GroupBoxesAreFramedWithTheirCaptionSetIntoTheTopLine)
{
    test::FormsFixture forms;
    for (const TGroupBox* box : {forms.Main().GroupBox1, forms.Main().GroupBox2}) {
        SCOPED_TRACE(box->Name());
        QWidget* widget = WidgetOf(*box);
        const QImage image = widget->grab().toImage();
        const QRgb shadow = widget->palette().color(QPalette::Dark).rgb();
        const QRgb light = widget->palette().color(QPalette::Light).rgb();
        const QRgb background = widget->palette().color(QPalette::Window).rgb();
        const int width = image.width();
        const int height = image.height();
        const int line = widget->fontMetrics().height() / 2 - 1;  // the top line's shadow row
        EXPECT_EQ(image.pixel(0, height / 2), shadow) << "left edge";
        EXPECT_EQ(image.pixel(1, height / 2), light);
        EXPECT_EQ(image.pixel(width - 2, height / 2), shadow) << "right edge";
        EXPECT_EQ(image.pixel(width - 1, height / 2), light);
        EXPECT_EQ(image.pixel(width / 2, height - 2), shadow) << "bottom edge";
        EXPECT_EQ(image.pixel(4, line), shadow) << "top line, left of the caption";
        EXPECT_EQ(image.pixel(width - 6, line), shadow) << "top line, right of the caption";
        bool clearBeforeCaption = true;
        bool captionDrawn = false;
        for (int y = 0; y < widget->fontMetrics().height(); ++y) {
            for (int x = 2; x < 8; ++x)
                clearBeforeCaption =
                    clearBeforeCaption && (y == line || y == line + 1 || image.pixel(x, y) == background);
            for (int x = 8; x < 40; ++x)
                captionDrawn = captionDrawn || (y != line && y != line + 1 && image.pixel(x, y) != background);
        }
        EXPECT_TRUE(clearBeforeCaption) << "the caption starts 8 pixels in";
        EXPECT_TRUE(captionDrawn);
    }
}

// The main window carries the program's picture at every size the desktop may ask
// for, each drawn for its size (not one picture scaled).
TEST(QtBackEnd, TheMainWindowShowsTheProgramIconAtEverySize)
{
    test::FormsFixture forms;
    const QIcon icon = WidgetOf(forms.Main())->windowIcon();
    QList<QSize> sizes = icon.availableSizes();
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    EXPECT_EQ(sizes, (QList<QSize>{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
}

// Lines added while the log window is hidden are laid out only when it is shown:
// it must then look exactly as if each had been laid out when it was added.
TEST(QtBackEnd, MemoLinesAddedWhileHiddenShowAsUsual)
{
    TFormLog deferred(nullptr), direct(nullptr);
    auto* directEditor = static_cast<QPlainTextEdit*>(WidgetOf(*direct.Memo1));
    for (int i = 0; i < 300; ++i) {
        const QString line = QStringLiteral("12/15/26 14:10:21 File /tmp/target/folder%1/%2 exists. Skipping.")
                                 .arg(i % 7)
                                 .arg(QString(i % 13 * 9, QChar('x')));
        deferred.Memo1->AddLine(line.toStdString());
        directEditor->appendPlainText(line);
    }
    for (TFormLog* log : {&deferred, &direct}) {
        log->Show();
        ASSERT_TRUE(test::WaitShown(*log));
    }
    auto* deferredEditor = static_cast<QPlainTextEdit*>(WidgetOf(*deferred.Memo1));
    for (int value : {0, 150, 100000}) {  // top, middle, bottom
        deferredEditor->verticalScrollBar()->setValue(value);
        directEditor->verticalScrollBar()->setValue(value);
        EXPECT_EQ(deferredEditor->verticalScrollBar()->maximum(), directEditor->verticalScrollBar()->maximum());
        EXPECT_EQ(deferredEditor->verticalScrollBar()->value(), directEditor->verticalScrollBar()->value());
        EXPECT_EQ(deferredEditor->viewport()->grab().toImage(), directEditor->viewport()->grab().toImage())
            << "scrolled to " << value;
    }
}

// The log window is read-only: it keeps no undo history, which would hold every
// line a second time (and, at 100,000 lines under a tight memory limit, crash).
TEST(QtBackEnd, TheLogWindowKeepsNoUndoHistory)
{
    test::FormsFixture forms;
    forms.Main().CheckBox4->SetChecked(false);
    for (int i = 0; i < 50; ++i)
        forms.Main().LogMessage("line " + std::to_string(i), false);
    EXPECT_EQ(forms.LogTexts().size(), 50u);
    EXPECT_EQ(static_cast<QPlainTextEdit*>(WidgetOf(*forms.Log().Memo1))->document()->availableUndoSteps(), 0);
}

}  // namespace
}  // namespace ferrix
