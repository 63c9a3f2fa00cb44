// What the forms need of the standard controls beyond Qt's own calls.
#pragma once

#include <QString>
#include <string>
#include <string_view>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStatusBar;
class QWidget;

namespace ferrix {

// Program text (UTF-8 bytes) as a widget shows it, and back.
QString ToDisplay(std::string_view text);

// A label that sizes itself to its text.
void SetAutoSizedText(QLabel* label, const QString& text);

// A path field: shows the path, and gives back its exact bytes even when they are
// not valid UTF-8 (a path is bytes; a widget holds characters).
void SetPathText(QLineEdit* field, const std::string& path);
std::string PathText(const QLineEdit* field);

// A memo's lines: none while it is empty, one per added line afterwards.
void AddLine(QPlainTextEdit* memo, const QString& line);
int LineCount(const QPlainTextEdit* memo);

// The status bar's single text field.
void SetStatusText(QStatusBar* bar, const QString& text);
QString StatusText(const QStatusBar* bar);

// Gives an edit box the button-face background of a read-only field.
void UseButtonFaceBackground(QWidget* widget);

}  // namespace ferrix
