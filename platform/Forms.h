// The form: a top-level window that can be shown normally or modally, with a modal
// result, an optional default and cancel button, and the program's dialog font.
#pragma once

#include <QDialog>

class QAbstractButton;

namespace ferrix {

enum class ModalResult { None, Ok, Cancel };

class TForm : public QDialog {
    Q_OBJECT
public:
    explicit TForm(QWidget* owner = nullptr);

    // Shows the form modally and returns when it is closed. Returns at once, with
    // Cancel, when the application has been asked to end.
    ModalResult ShowModal();
    // Ends a modal showing with `result`.
    void SetModalResult(ModalResult result);

protected:
    // The button Escape clicks; without one Escape does nothing.
    void SetCancelButton(QAbstractButton* button) { cancelButton_ = button; }
    // Sizes the form so that its client area is `width` × `height`, fixed.
    void SetFixedClientSize(int width, int height);
    // A close box is a Cancel; a form without a modal showing just hides.
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool centred_ = false;
    QAbstractButton* cancelButton_ = nullptr;
    ModalResult result_ = ModalResult::None;
};

// The program's dialog font: "MS Sans Serif" (or its metric twin), 11 pixels high.
QFont DialogFont();

}  // namespace ferrix
