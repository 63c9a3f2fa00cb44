// The standard controls on Qt: each control of a layout becomes the Qt widget of its kind.
#include <QAbstractButton>
#include <QAccessible>
#include <QBasicTimer>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSizeGrip>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QTimerEvent>
#include <QToolButton>
#include <algorithm>

#include "ui/Buttons.h"
#include "ui/DirectoryListBox.h"
#include "ui/DriveComboBox.h"
#include "ui/Edit.h"
#include "ui/Form.h"
#include "ui/Label.h"
#include "ui/Memo.h"
#include "ui/StatusBar.h"
#include "ui/Timer.h"
#include "ui/qt/QtNative.h"
#include "ui/qt/QtWidgets.h"

namespace ferrix {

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

// A group box drawn as a classic one: an etched frame from the middle of the
// caption's line down to the box's edges, the caption set into its top edge.
class GroupBoxWidget : public QGroupBox {
public:
    GroupBoxWidget(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

    // The room inside the frame and below the caption, where aligned children go.
    QRect Inside() const { return rect().adjusted(2, CaptionHeight() + 2, -2, -2); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const int top = CaptionHeight() / 2;
        const int height = this->height() - 1 - top;
        painter.setPen(palette().color(QPalette::Light));
        painter.drawRect(1, top, width() - 2, height);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(0, top - 1, width() - 2, height);
        if (title().isEmpty())
            return;
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic;
        const QRect caption = fontMetrics().boundingRect(QRect(8, 0, width() - 16, CaptionHeight()), flags, title());
        painter.fillRect(caption, palette().color(backgroundRole()));
        style()->drawItemText(&painter, caption, flags, palette(), isEnabled(), title(), QPalette::WindowText);
    }

private:
    int CaptionHeight() const { return fontMetrics().height(); }
};

template <class Widget>
Widget* As(const TComponent& component)
{
    return static_cast<Widget*>(component.Native().object.data());
}

QWidget* ParentWidget(const TComponent& component)
{
    const auto* control = dynamic_cast<const TControl*>(&component);
    return control && control->Parent() ? WidgetOf(*control->Parent()) : WidgetOf(component.Form());
}

// Connects the widget's click to the control's Click().
template <class Widget>
void BindClick(Widget* widget, TButtonControl& control, NativeComponent& native)
{
    native.connections.push_back(QObject::connect(widget, &QAbstractButton::clicked, [&control] { control.Click(); }));
}

QWidget* CreateButton(TButtonControl& control, const ControlSpec& spec, NativeComponent& native, QWidget* parent)
{
    auto* button = new QPushButton(ToQString(spec.caption), parent);
    button->setDefault(spec.options & DefaultButton);
    if (spec.options & BoldFont) {
        QFont bold;
        bold.setBold(true);
        button->setFont(bold);
    }
    BindClick(button, control, native);
    return button;
}

QWidget* CreateSpeedButton(TButtonControl& control, const ControlSpec& spec, NativeComponent& native,
                           QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(ToQString(spec.caption));
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(spec.options & Flat);
    BindClick(button, control, native);
    return button;
}

QWidget* CreateCheckBox(TButtonControl& control, const ControlSpec& spec, NativeComponent& native, QWidget* parent)
{
    auto* box = new QCheckBox(ToQString(spec.caption), parent);
    box->setChecked(spec.options & Checked);
    BindClick(box, control, native);
    return box;
}

// A field that shows whole lines of text in the pixel height its layout gives it:
// where a style's vertical text margins (a roomy style's padding) would cut the
// descenders and underscores off, they shrink to what the room leaves; the frame,
// colours and horizontal margins stay the style's.
class FieldEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    bool event(QEvent* event) override
    {
        const bool handled = QLineEdit::event(event);
        // The style has just set its margins (in its polish): they are the ones wanted.
        if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) {
            styleMargins_ = textMargins();
            FitTextMargins();
        } else if (event->type() == QEvent::FontChange) {
            FitTextMargins();
        }
        return handled;
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QLineEdit::resizeEvent(event);
        FitTextMargins();
    }

private:
    void FitTextMargins()
    {
        QStyleOptionFrame option;
        initStyleOption(&option);
        const int room = style()->subElementRect(QStyle::SE_LineEditContents, &option, this).height();
        const int spare = std::max(0, room - fontMetrics().height());
        QMargins margins = styleMargins_;
        if (margins.top() + margins.bottom() > spare) {
            margins.setTop(std::min(margins.top(), spare / 2));
            margins.setBottom(std::min(margins.bottom(), spare - margins.top()));
        }
        if (margins != textMargins())
            setTextMargins(margins);
    }

    QMargins styleMargins_;
};

QWidget* CreateEdit(const ControlSpec& spec, QWidget* parent)
{
    auto* edit = new FieldEdit(ToQString(spec.caption), parent);
    edit->setReadOnly(spec.options & ReadOnly);
    if (spec.options & ButtonFace) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        edit->setPalette(palette);
    }
    return edit;
}

// A label whose drawing keeps to the display's pace: a new text is drawn at once
// when the last one was drawn a frame ago, else with the next frame, so that a text
// set every few hundred microseconds (a copy run's progress) is drawn about sixty
// times a second, not thousands. The label holds each text, and its size, at once:
// what it says, to the program and to a screen reader, is always the latest. A live
// label tells screen readers of its new text as it is drawn, so at the same pace.
class PacedLabel : public QLabel {
public:
    static constexpr int kFrameMs = 16;

    using QLabel::QLabel;
    ~PacedLabel() override = default;

    void SetPacedText(const QString& text, bool autoSize)
    {
        if (!pending_ && (!isVisible() || !drawn_.isValid() || drawn_.elapsed() >= kFrameMs)) {
            SetLabelText(this, text, autoSize);
            drawn_.start();
            Announce();
            return;
        }
        if (!pending_) {
            pending_ = true;
            setUpdatesEnabled(false);  // the new text is not drawn until the frame
            frame_.start(std::max<int>(1, kFrameMs - static_cast<int>(drawn_.elapsed())), this);
        }
        // Its size follows at once (the same size, nearly always: digits are of one width).
        SetLabelText(this, text, autoSize);
    }

    // Draws the text that waits for its frame, now.
    void DrawPending()
    {
        if (!pending_)
            return;
        pending_ = false;
        frame_.stop();
        setUpdatesEnabled(true);  // draws it
        drawn_.start();
        Announce();
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() == frame_.timerId())
            DrawPending();
        else
            QLabel::timerEvent(event);
    }

private:
    // Tells screen readers that a shown live label's text changed, replaced whole (on
    // Linux the text-changed events of AT-SPI). Qt sends nothing for a label with an
    // accessible name of its own, and its AT-SPI bridge passes a value change on only
    // for a numeric value.
    void Announce()
    {
        if (!property(kLiveTextProperty).toBool() || !isVisible() || !QAccessible::isActive() ||
            text() == announced_)
            return;
        QAccessibleTextUpdateEvent update(this, 0, announced_, text());
        QAccessible::updateAccessibility(&update);
        announced_ = text();
    }

    QString announced_;    // the text screen readers were last told of
    QElapsedTimer drawn_;  // since the last text was handed to drawing
    QBasicTimer frame_;
    bool pending_ = false;
};

QWidget* CreateLabel(const ControlSpec& spec, QWidget* parent)
{
    auto* label = new PacedLabel(parent);
    if (spec.options & LiveText)
        label->setProperty(kLiveTextProperty, true);
    label->setGeometry(spec.bounds.left, spec.bounds.top, spec.bounds.width, spec.bounds.height);
    SetLabelText(label, ToQString(spec.caption), spec.options & AutoSize);
    return label;
}

// A status bar carries the size grip of a window that can be resized.
QWidget* CreateStatusBar(const TComponent& component, QWidget* parent)
{
    auto* bar = new QStatusBar(parent);
    bar->setSizeGripEnabled(component.Form().Layout().border == BorderStyle::Sizeable);
    if (auto* grip = bar->findChild<QSizeGrip*>())
        grip->setAccessibleName(QStringLiteral("Size grip"));
    return bar;
}

// A panel without a bevel only holds controls: a plain widget, which a screen
// reader passes over as a mere filler.
QWidget* CreatePanel(QWidget* parent) { return new QWidget(parent); }

QObject* CreateTimer(TTimer& timer, const ControlSpec& spec, NativeComponent& native, QWidget* parent)
{
    auto* qtimer = new QTimer(parent);
    qtimer->setInterval(spec.interval);
    native.connections.push_back(QObject::connect(qtimer, &QTimer::timeout, [&timer] { Raise(timer.OnTimer, &timer); }));
    if (spec.options & Enabled)
        qtimer->start();
    return qtimer;
}

QWidget* CreateWidget(TComponent& component, const ControlSpec& spec, NativeComponent& native, QWidget* parent)
{
    switch (spec.kind) {
    case ControlKind::Label: return CreateLabel(spec, parent);
    case ControlKind::Edit: return CreateEdit(spec, parent);
    case ControlKind::Button: return CreateButton(static_cast<TButtonControl&>(component), spec, native, parent);
    case ControlKind::SpeedButton:
        return CreateSpeedButton(static_cast<TButtonControl&>(component), spec, native, parent);
    case ControlKind::CheckBox: return CreateCheckBox(static_cast<TButtonControl&>(component), spec, native, parent);
    case ControlKind::GroupBox: return new GroupBoxWidget(ToQString(spec.caption), parent);
    case ControlKind::Panel: return CreatePanel(parent);
    case ControlKind::StatusBar: return CreateStatusBar(component, parent);
    case ControlKind::Memo: return CreateMemoWidget(static_cast<TMemo&>(component), parent);
    case ControlKind::DriveComboBox:
        return CreateDriveComboWidget(static_cast<TDriveComboBox&>(component), native, parent);
    case ControlKind::DirectoryListBox:
        return CreateDirectoryListWidget(static_cast<TDirectoryListBox&>(component), native, parent);
    case ControlKind::Timer: break;
    }
    return nullptr;
}

}  // namespace

void FitLabel(QLabel* label, bool autoSize)
{
    if (!autoSize)
        return;
    label->ensurePolished();
    const QString text = label->text();
    if (text.isEmpty())
        label->resize(0, FitPlainText(label, QStringLiteral("0")).height());  // no text, no width
    else if (IsPlainLine(label, text))
        label->resize(FitPlainText(label, text));
    else
        label->adjustSize();
}

void SetLabelText(QLabel* label, const QString& text, bool autoSize)
{
    label->setText(text);
    FitLabel(label, autoSize);
}

void DrawPendingLabels()
{
    for (TForm* form : TForm::All())
        for (const std::unique_ptr<TComponent>& component : form->Components())
            if (component->Kind() == ControlKind::Label && component->HasNative())
                if (auto* label = As<PacedLabel>(*component))
                    label->DrawPending();
}

QString ToQString(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

std::string ToUtf8(const QString& text) { return text.toStdString(); }

NativeComponent::~NativeComponent()
{
    for (const QMetaObject::Connection& connection : connections)
        QObject::disconnect(connection);
}

void NativeDelete::operator()(NativeComponent* native) const noexcept { delete native; }

NativePtr<NativeComponent> CreateNativeComponent(TComponent& component, const ControlSpec& spec)
{
    NativePtr<NativeComponent> native(new NativeComponent);
    QWidget* parent = ParentWidget(component);
    if (spec.kind == ControlKind::Timer) {
        native->object = CreateTimer(static_cast<TTimer&>(component), spec, *native, parent);
        native->object->setObjectName(spec.name);
        return native;
    }
    QWidget* widget = CreateWidget(component, spec, *native, parent);
    native->object = widget;
    widget->setObjectName(spec.name);
    if (spec.align == Align::None && spec.kind != ControlKind::Label)
        widget->setGeometry(spec.bounds.left, spec.bounds.top, spec.bounds.width, spec.bounds.height);
    if (*spec.hint)
        widget->setToolTip(ToQString(spec.hint));
    if (*spec.accessibleName)
        widget->setAccessibleName(ToQString(spec.accessibleName));
    if (*spec.accessibleDescription)
        widget->setAccessibleDescription(ToQString(spec.accessibleDescription));
    return native;
}

QObject* ObjectOf(const TComponent& component) { return component.Native().object.data(); }

QWidget* WidgetOf(const TControl& control) { return As<QWidget>(control); }

Rect TControl::Bounds() const
{
    const QRect r = WidgetOf(*this)->geometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

void TControl::SetBounds(const Rect& bounds)
{
    WidgetOf(*this)->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
}

// A group box's children fill what its frame and caption leave.
Rect TControl::ClientRect() const
{
    const QWidget* widget = WidgetOf(*this);
    const auto* box = dynamic_cast<const GroupBoxWidget*>(widget);
    const QRect r = box ? box->Inside() : widget->contentsRect();
    return {r.x(), r.y(), r.width(), r.height()};
}

bool TControl::Enabled() const { return WidgetOf(*this)->isEnabled(); }

void TControl::SetEnabled(bool enabled) { WidgetOf(*this)->setEnabled(enabled); }

bool TControl::Visible() const { return WidgetOf(*this)->isVisible(); }

bool TControl::Focused() const { return WidgetOf(*this)->hasFocus(); }

void TControl::SetFocus() { WidgetOf(*this)->setFocus(); }

std::string TLabel::Caption() const { return ToUtf8(As<QLabel>(*this)->text()); }

void TLabel::SetCaption(const std::string& caption)
{
    As<PacedLabel>(*this)->SetPacedText(ToQString(caption), Spec().options & AutoSize);
}

std::string TEdit::Text() const
{
    const QString shown = As<QLineEdit>(*this)->text();
    return shown == ToQString(bytes_) ? bytes_ : ToUtf8(shown);
}

void TEdit::SetText(const std::string& text)
{
    bytes_ = text;
    As<QLineEdit>(*this)->setText(ToQString(text));
}

std::string TButtonControl::Caption() const { return ToUtf8(As<QAbstractButton>(*this)->text()); }

bool TCheckBox::Checked() const { return As<QCheckBox>(*this)->isChecked(); }

void TCheckBox::SetChecked(bool checked) { As<QCheckBox>(*this)->setChecked(checked); }

std::string TStatusBar::SimpleText() const { return ToUtf8(As<QStatusBar>(*this)->currentMessage()); }

void TStatusBar::SetSimpleText(const std::string& text) { As<QStatusBar>(*this)->showMessage(ToQString(text)); }

int TTimer::Interval() const { return As<QTimer>(*this)->interval(); }

void TTimer::SetInterval(int milliseconds) { As<QTimer>(*this)->setInterval(milliseconds); }

bool TTimer::Enabled() const { return As<QTimer>(*this)->isActive(); }

void TTimer::SetEnabled(bool enabled)
{
    if (enabled)
        As<QTimer>(*this)->start();
    else
        As<QTimer>(*this)->stop();
}

}  // namespace ferrix
