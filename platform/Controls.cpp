#include "platform/Controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QAbstractTextDocumentLayout>
#include <QStatusBar>
#include <QStyle>
#include <QTextDocument>

namespace ferrix {

namespace {
constexpr const char* kPathProperty = "ferrixPathBytes";
}

QString ToDisplay(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

namespace {

constexpr Qt::TextInteractionFlags kSelectable =
    Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;

// Whether `label` shows `text` as one plain line with no frame, margin, indent,
// picture, mnemonic or selection: the case that FitPlainText sizes.
bool IsPlainLine(const QLabel* label, const QString& text)
{
    const bool plain = label->textFormat() == Qt::PlainText ||
                       (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(text));
    return plain && !text.isEmpty() && !label->wordWrap() && label->margin() == 0 && label->indent() <= 0 &&
           label->frameWidth() == 0 && !label->buddy() && !(label->textInteractionFlags() & kSelectable) &&
           !text.contains(u'\n') && !text.contains(u'\t');
}

// The size QLabel::adjustSize gives such a label, from one text layout instead of
// the three that the label's own size hints make (a progress label is resized
// every ten files of a copy run).
QSize FitPlainText(const QLabel* label, const QString& text)
{
    const QMargins margins = label->contentsMargins();
    const QSize extra(margins.left() + margins.right(), margins.top() + margins.bottom());
    const int flags = QStyle::visualAlignment(label->layoutDirection(), label->alignment()) &
                      ~(Qt::AlignVCenter | Qt::AlignHCenter);
    const QRect bounds = label->fontMetrics().boundingRect(0, 0, 2000 - extra.width(), 2000, flags, text);
    return (bounds.size() + extra).expandedTo(label->minimumSize());
}

}  // namespace

void SetAutoSizedText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->ensurePolished();
    if (IsPlainLine(label, text))
        label->resize(FitPlainText(label, text));
    else
        label->adjustSize();
}

void SetPathText(QLineEdit* field, const std::string& path)
{
    field->setText(ToDisplay(path));
    field->setProperty(kPathProperty, QByteArray::fromStdString(path));
}

std::string PathText(const QLineEdit* field)
{
    const QVariant bytes = field->property(kPathProperty);
    // The kept bytes count only while the field still shows what they were set as.
    if (bytes.isValid()) {
        std::string path = bytes.toByteArray().toStdString();
        if (ToDisplay(path) == field->text())
            return path;
    }
    return field->text().toStdString();
}

void AddLine(QPlainTextEdit* memo, const QString& line)
{
    // A hidden memo lays the new line out when it is shown, not now: shaping the
    // text of each line costs more than copying a small file.
    QAbstractTextDocumentLayout* layout = memo->document()->documentLayout();
    const bool hidden = !memo->isVisible();
    const bool wasBlocked = hidden ? layout->blockSignals(true) : false;
    memo->appendPlainText(line);
    if (hidden)
        layout->blockSignals(wasBlocked);
}

int LineCount(const QPlainTextEdit* memo)
{
    return memo->document()->isEmpty() ? 0 : memo->document()->blockCount();
}

void SetStatusText(QStatusBar* bar, const QString& text) { bar->showMessage(text); }

QString StatusText(const QStatusBar* bar) { return bar->currentMessage(); }

void UseButtonFaceBackground(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    widget->setPalette(palette);
}

}  // namespace ferrix
