// The memo on Qt: a read-only view of a LineStore. What it shows and how it moves
// is the memo's model (ui/MemoModel.h); this widget measures text with Qt's layout,
// draws the rows the model puts in view, keeps the scroll bars in step with it, and
// hands it the keys, the mouse and the scroll bars' moves. Lines added while it is
// hidden cost it nothing.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QFont>
#include <QString>
#include <cstddef>
#include <memory>

#include "ui/LineStore.h"
#include "ui/MemoModel.h"

class QMenu;

namespace ferrix {

// Text measured in a widget's font by Qt's own layout, in 1/64 pixel.
class QtTextMeasure final : public TextMeasure {
public:
    void SetFont(const QFont& font);
    void Advances(std::u16string_view text, int* x) const override;
    int RowHeight() const override { return rowHeight_; }
    qreal Ascent() const { return ascent_; }
    qreal Descent() const { return descent_; }

private:
    QFont font_;
    int rowHeight_ = 1;
    qreal ascent_ = 0;
    qreal descent_ = 0;
};

class MemoView : public QAbstractScrollArea {
    Q_OBJECT
public:
    using Position = MemoPosition;

    MemoView(std::shared_ptr<const LineStore> lines, bool wordWrap, QWidget* parent);
    ~MemoView() override;

    const LineStore& Lines() const { return *lines_; }
    bool WordWrap() const { return model_.WordWrap(); }

    // Lines were added to the store. A hidden view only takes note.
    void LinesAdded();
    // Whenever the view is shown, its cursor and its view go to the end of the last
    // line, so that both the eye and a screen reader start there.
    void SetShowLastLine(bool show) { showLastLine_ = show; }

    // The selection runs from the anchor to the cursor; empty when they meet.
    Position Anchor() const { return model_.Anchor(); }
    Position Cursor() const { return model_.Cursor(); }
    bool HasSelection() const { return model_.HasSelection(); }
    void Select(Position anchor, Position cursor);
    void SelectAll();
    // The selected text, its lines joined by "\n".
    QString SelectedText() const;
    // Puts the selection on the clipboard (nothing when there is none).
    void Copy() const;
    // The menu that a right click opens: Copy and Select All. The caller owns it.
    QMenu* CreateContextMenu();

    // Text positions as a screen reader counts them (see LineStore::LineOffset).
    std::size_t OffsetOf(Position position) const { return model_.OffsetOf(position); }
    Position PositionOf(std::size_t offset) const { return model_.PositionOf(offset); }
    // The place of the character at `position`, in the view's coordinates; empty
    // when it is not in view.
    QRect CharacterRect(Position position) const;
    // The position nearest to `point`, in the viewport's coordinates.
    Position PositionAt(QPointF point) const;
    // Scrolls so that `position` is in view.
    void EnsureVisible(Position position);

    // The first line in view, the last line wholly in view (the first when none is),
    // and how many screen rows line `line` takes now.
    std::size_t TopLine() const { return model_.TopLine(); }
    std::size_t BottomLine() const { return model_.BottomLine(); }
    int RowCount(std::size_t line) const { return model_.LayoutOf(line).Rows(); }
    // How many lines are laid out now.
    std::size_t LaidOutLines() const { return model_.LaidOutLines(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void Relayout();
    void TakeInLines();
    void Sync();
    void SyncBars();
    int HorizontalRange() const;
    void DrawRow(QPainter& painter, const MemoLine& line, int row, int y, const MemoModel::LineSelection& selected);
    void MoveCursor(Position to, bool select);
    bool HandleMove(QKeyEvent* event);
    void SelectionChanged();
    void CopyToSelectionClipboard() const;

    std::shared_ptr<const LineStore> lines_;
    QtTextMeasure measure_;
    MemoModel model_;
    bool showLastLine_ = false;
    bool settingBars_ = false;    // the bars are set to the model, not moved by the user
    bool barsPending_ = false;    // the bars wait to grow to lines laid out in a painting
    bool dragging_ = false;
    QPointF dragPoint_;
    QBasicTimer autoScroll_;
};

}  // namespace ferrix
