#include "platform/Controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

namespace ferrix {

namespace {
constexpr const char* kPathProperty = "ferrixPathBytes";
}

QString ToDisplay(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void SetAutoSizedText(QLabel* label, const QString& text)
{
    label->setText(text);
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
