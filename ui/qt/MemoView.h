// The memo on Qt: a read-only view of a LineStore that lays out only the lines it
// shows. Its vertical scroll bar counts lines, so that any place of any number of
// lines is reached at once; lines added while it is hidden cost it nothing.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <QTextLayout>
#include <cstddef>
#include <memory>
#include <unordered_map>

#include "ui/LineStore.h"

class QMenu;

namespace ferrix {

class MemoView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // A place in the text: a line and a column in it, in UTF-16 code units.
    struct Position {
        std::size_t line = 0;
        int column = 0;
        auto operator<=>(const Position&) const = default;
    };

    MemoView(std::shared_ptr<const LineStore> lines, bool wordWrap, QWidget* parent);
    ~MemoView() override;

    const LineStore& Lines() const { return *lines_; }
    bool WordWrap() const { return wordWrap_; }

    // Lines were added to the store. A hidden view only takes note.
    void LinesAdded();
    // Whenever the view is shown, its cursor and its view go to the end of the last
    // line, so that both the eye and a screen reader start there.
    void SetShowLastLine(bool show) { showLastLine_ = show; }

    // The selection runs from the anchor to the cursor; empty when they meet.
    Position Anchor() const { return anchor_; }
    Position Cursor() const { return cursor_; }
    bool HasSelection() const { return anchor_ != cursor_; }
    void Select(Position anchor, Position cursor);
    void SelectAll();
    // The selected text, its lines joined by "\n".
    QString SelectedText() const;
    // Puts the selection on the clipboard (nothing when there is none).
    void Copy() const;
    // The menu that a right click opens: Copy and Select All. The caller owns it.
    QMenu* CreateContextMenu();

    // Text positions as a screen reader counts them (see LineStore::LineOffset).
    std::size_t OffsetOf(Position position) const;
    Position PositionOf(std::size_t offset) const;
    // The place of the character at `position`, in the view's coordinates; empty
    // when it is not in view.
    QRect CharacterRect(Position position) const;
    // The position nearest to `point`, in the viewport's coordinates.
    Position PositionAt(QPointF point) const;
    // Scrolls so that `position` is in view.
    void EnsureVisible(Position position);

    // The first line in view, the last line wholly in view (the first when none is),
    // and how many screen rows line `line` takes now.
    std::size_t TopLine() const { return topLine_; }
    std::size_t BottomLine() const;
    int RowCount(std::size_t line) const;
    // How many lines are laid out now (kept from the last drawing).
    std::size_t LaidOutLines() const { return layouts_.size(); }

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
    const QTextLayout& LayoutOf(std::size_t line) const;
    qreal HeightOf(std::size_t line) const;
    int LineLength(std::size_t line) const;
    qreal TextWidth() const;
    void TrimLayouts();
    void Relayout();
    void UpdateScrollBars();
    void SetTop(std::size_t line, qreal offset);
    bool AtEnd() const;
    void MoveCursor(Position to, bool select);
    Position RowStep(Position from, int rows) const;
    Position WordStep(Position from, bool forward) const;
    Position CharStep(Position from, bool forward) const;
    bool HandleMove(QKeyEvent* event);
    void AutoScroll(QPointF point);
    void SelectionChanged();
    void CopyToSelectionClipboard() const;

    std::shared_ptr<const LineStore> lines_;
    bool wordWrap_;
    std::size_t shownLines_ = 0;  // the lines the scroll bars account for
    std::size_t topLine_ = 0;     // the first line in view...
    qreal topOffset_ = 0;         // ...and how far into it the view starts
    std::size_t endLine_ = 0;     // the top line when the last line is at the bottom...
    qreal endOffset_ = 0;         // ...and the offset into it then
    bool followEnd_ = true;       // keep the last line in view as lines come
    bool showLastLine_ = false;
    bool settingTop_ = false;
    qreal layoutWidth_ = -1;      // the width the kept layouts were made for
    mutable qreal widest_ = 0;    // the widest line laid out so far (without wrapping)
    mutable bool widerPending_ = false;
    Position anchor_;
    Position cursor_;
    qreal cursorX_ = -1;          // where up and down keep the cursor; -1 when unset
    bool dragging_ = false;
    QPointF dragPoint_;
    QBasicTimer autoScroll_;
    mutable std::unordered_map<std::size_t, std::unique_ptr<QTextLayout>> layouts_;
};

}  // namespace ferrix
