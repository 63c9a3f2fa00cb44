// The window of a form. The program's own windows are plain top-level windows, with
// no default or cancel button; a dialog's window is a QDialog. Either can be shown
// modally.
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <type_traits>

class QCloseEvent;
class QEventLoop;
class QKeyEvent;
class QPaintEvent;
class QResizeEvent;
class QShowEvent;

namespace ferrix {

class TForm;

// What the form asks of its window, whichever Qt class the window is.
class FormWindowControl {
public:
    virtual ~FormWindowControl() = default;
    virtual TForm& Form() const = 0;
    // Escape clicks this button; without one Escape does nothing.
    virtual void SetCancelButton(QAbstractButton* button) = 0;
    // Shows the window modally until EndModal.
    virtual void RunModal() = 0;
    virtual void EndModal(bool accepted) = 0;
};

// The behaviour the two kinds of window share: closing is always accepted, the
// keyboard (access keys, Escape, Alt+F4), painting, placing the controls on a
// resize, centring on the first showing.
template <class Base>
class FormWindowBase : public Base, public FormWindowControl {
public:
    FormWindowBase(TForm& form, QWidget* owner) : Base(owner), form_(form) {}
    TForm& Form() const override { return form_; }
    void SetCancelButton(QAbstractButton* button) override { cancelButton_ = button; }

protected:
    static constexpr bool kPlain = std::is_same_v<Base, QWidget>;

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool HandleKey(QKeyEvent* event);
    bool ClickAccessKey(QKeyEvent* event);

    TForm& form_;
    QPointer<QAbstractButton> cancelButton_;
    bool centred_ = false;
};

// The main window and the log window: plain windows. Enter clicks only a push
// button that has the focus, as Space does; nothing else reacts to it.
class FormWindow final : public FormWindowBase<QWidget> {
    Q_OBJECT
public:
    FormWindow(TForm& form, QWidget* owner);
    void RunModal() override;
    void EndModal(bool accepted) override;

private:
    QEventLoop* modalLoop_ = nullptr;
};

// A dialog's window: Enter clicks its default button.
class FormDialog final : public FormWindowBase<QDialog> {
    Q_OBJECT
public:
    FormDialog(TForm& form, QWidget* owner);
    void RunModal() override;
    void EndModal(bool accepted) override;

protected:
    void reject() override;
};

}  // namespace ferrix
