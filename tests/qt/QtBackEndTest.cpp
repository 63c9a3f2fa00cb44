// What the Qt back end does in its own way, checked against what Qt itself would do.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>
#include <QImage>
#include <QLabel>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include "ChooserTesting.h"
#include "FormTesting.h"
#include "chooser/TFormDirChoose.h"
#include "ui/Application.h"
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

// The height that the style leaves for one line of text in `widget`, for the kinds
// of control the windows hold (0: no text there); the widget is polished.
int TextRoomHeight(QWidget* widget)
{
    QStyle* style = widget->style();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        QStyleOptionFrame option;  // as QLineEdit::initStyleOption fills it
        option.initFrom(edit);
        option.rect = edit->rect();
        option.lineWidth = edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        option.state |= QStyle::State_Sunken;
        if (edit->isReadOnly())
            option.state |= QStyle::State_ReadOnly;
        const QMargins margins = edit->textMargins();
        return style->subElementRect(QStyle::SE_LineEditContents, &option, edit).height() - margins.top() -
               margins.bottom();
    }
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        return style->subElementRect(QStyle::SE_CheckBoxContents, &option, box).height();
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return style->subElementRect(QStyle::SE_PushButtonContents, &option, button).height();
    }
    if (auto* button = qobject_cast<QToolButton*>(widget)) {
        QStyleOptionToolButton option;  // the label goes inside the button's frame
        option.initFrom(button);
        option.text = button->text();
        option.subControls = QStyle::SC_ToolButton;
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
        return style->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, button).height() -
               2 * frame;
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.subControls = QStyle::SC_All;
        return style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).height();
    }
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text().isEmpty() ? 0 : label->contentsRect().height();
    return 0;
}

// Each control of `window` lies inside its parent, and the style leaves room for a
// whole line of its text (descenders and underscores included).
void ExpectControlsFit(QWidget* window, const QString& styleName)
{
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || widget->objectName().isEmpty())
            continue;
        const std::string where = styleName.toStdString() + ": " + widget->objectName().toStdString();
        EXPECT_TRUE(widget->parentWidget()->rect().contains(widget->geometry())) << where;
        if (const int room = TextRoomHeight(widget); room != 0) {
            EXPECT_GE(room, widget->fontMetrics().height()) << where;
        }
    }
}

// Under every installed style of the usual ones the windows keep their pixel layout,
// and each field, label, button and check box still shows whole lines of its text.
TEST(QtBackEnd, EveryControlShowsItsWholeTextUnderEachStyle)
{
    const QString before = QApplication::style()->name();
    int styles = 0;
    for (const char* name : {"Fusion", "Windows", "Adwaita", "Adwaita-Dark", "Breeze"}) {
        if (!QStyleFactory::keys().contains(QString::fromLatin1(name), Qt::CaseInsensitive))
            continue;
        ++styles;
        QApplication::setStyle(QString::fromLatin1(name));
        test::FormsFixture forms;
        forms.Main().Edit1->SetText("/home/user_name/gjpqy_folder");
        forms.Main().Show();
        ExpectControlsFit(WidgetOf(forms.Main()), name);
        TFormDirChoose chooser(&forms.Main(), forms.ProgramDir().Path());
        chooser.Show();
        ExpectControlsFit(WidgetOf(chooser), name);
        chooser.Hide();
    }
    QApplication::setStyle(before);
    EXPECT_GE(styles, 2) << "Fusion and Windows come with Qt";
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

// The main window and the log window carry the program's picture at every size the
// desktop may ask for, each drawn for its size (not one picture scaled).
TEST(QtBackEnd, TheMainAndLogWindowsShowTheProgramIconAtEverySize)
{
    test::FormsFixture forms;
    for (TForm* form : {static_cast<TForm*>(&forms.Main()), static_cast<TForm*>(&forms.Log())}) {
        const QIcon icon = WidgetOf(*form)->windowIcon();
        QList<QSize> sizes = icon.availableSizes();
        std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
        EXPECT_EQ(sizes, (QList<QSize>{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}))
            << WidgetOf(*form)->objectName().toStdString();
    }
}

// Counts the paint events that reach a label, and notes the text last painted.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QLabel* label) : label_(label) { label->installEventFilter(this); }
    int count = 0;
    QString painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
            painted = label_->text();
        }
        return false;
    }

private:
    QLabel* label_;
};

// However often a copy run sets the progress label (here as fast as it can, with
// the messages handled between two texts), it is drawn at most once a display
// frame; it holds each text at once, and its last text is drawn, at its size.
TEST(QtBackEnd, TheProgressLabelIsDrawnAtMostOnceAFrameAndEndsOnItsLastText)
{
    test::FormsFixture forms;
    TLabel& label = *forms.Main().Label3;
    auto* widget = static_cast<QLabel*>(WidgetOf(label));
    test::PumpFor(50);  // the window's first drawing is over
    const PaintCounter paints(widget);
    QElapsedTimer clock;
    clock.start();
    int stale = 0;
    constexpr int kTexts = 3000;
    for (int i = 1; i <= kTexts; ++i) {
        const std::string text = "Progress: " + std::to_string(i * 10 + 1) + " / 30000";
        label.SetCaption(text);
        stale += label.Caption() != text;
        TApplication::Instance()->ProcessMessages();
    }
    const qint64 frames = clock.elapsed() / 16 + 1;
    EXPECT_EQ(stale, 0) << "the label holds every text at once";
    EXPECT_LE(paints.count, frames + 2) << kTexts << " texts in " << clock.elapsed() << " ms";

    EXPECT_TRUE(test::PumpUntil([&] { return paints.painted == "Progress: 30001 / 30000"; }))
        << "the last text is drawn";
    const QSize fitted = widget->size();
    widget->adjustSize();
    EXPECT_EQ(widget->size(), fitted);
}

// A window shown modally (the log window at the end of a run) never opens over a
// label whose last text still waits for its frame.
TEST(QtBackEnd, AModalWindowOpensOverTheLabelsLastText)
{
    test::FormsFixture forms;
    TLabel& label = *forms.Main().Label3;
    auto* widget = static_cast<QLabel*>(WidgetOf(label));
    bool drawnWhenModal = false;
    test::ModalDismisser dismisser([&](const test::ModalView&) {
        drawnWhenModal = widget->updatesEnabled() && widget->text() == "Progress: 2 / 2";
        return false;
    });
    label.SetCaption("Progress: 1 / 2");
    label.SetCaption("Progress: 2 / 2");
    forms.Log().ShowModal();
    EXPECT_TRUE(drawnWhenModal);
}

}  // namespace
}  // namespace ferrix
