// The window of a form: a dialog underneath, so that it can be shown modally.
#pragma once

#include <QDialog>

class QAbstractButton;

namespace ferrix {

class TForm;

class FormWindow : public QDialog {
    Q_OBJECT
public:
    FormWindow(TForm& form, QWidget* owner);
    TForm& Form() const { return form_; }

    // Escape clicks this button; without one Escape does nothing.
    void SetCancelButton(QAbstractButton* button) { cancelButton_ = button; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    bool ClickAccessKey(QKeyEvent* event);

    TForm& form_;
    QAbstractButton* cancelButton_ = nullptr;
    bool centred_ = false;
};

}  // namespace ferrix
