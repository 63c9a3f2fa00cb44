// The memo view's behaviour that both back ends share, measured by a fixed-pitch
// font: wrapping, following the end, scrolling both ways, and the keys' steps.
#include "ui/MemoModel.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ferrix {
namespace {

// Every code unit 6 pixels wide, rows 10 high.
class FixedPitch : public TextMeasure {
public:
    void Advances(std::u16string_view text, int* x) const override
    {
        for (std::size_t i = 0; i <= text.size(); ++i)
            x[i] = 6 * static_cast<int>(i);
    }
    int RowHeight() const override { return 10; }
};

constexpr int kMargin = 2;

class MemoModelTest : public testing::Test {
protected:
    // A view `columns` characters wide and `rows` rows high.
    MemoModel& View(bool wordWrap, int columns, int rows)
    {
        model = std::make_unique<MemoModel>(lines, wordWrap, kMargin, kMargin);
        model->SetMeasure(&measure);
        model->Resize(columns * 6 + 2 * kMargin, rows * 10 + 2 * kMargin);
        model->TakeInLines();
        return *model;
    }
    void Add(const std::string& line) { lines->Append(line); }
    std::vector<std::u16string> Rows(std::size_t line)
    {
        const MemoLine& l = model->LayoutOf(line);
        std::vector<std::u16string> rows;
        for (int row = 0; row < l.Rows(); ++row)
            rows.push_back(l.text.substr(l.rowStarts[row], l.RowEnd(row) - l.rowStarts[row]));
        return rows;
    }

    FixedPitch measure;
    std::shared_ptr<LineStore> lines = std::make_shared<LineStore>();
    std::unique_ptr<MemoModel> model;
};

TEST_F(MemoModelTest, WrapsAfterSpacesSeparatorsAndHyphensElseAtTheEdge)
{
    const struct {
        const char* line;
        std::vector<std::u16string> rows;  // at 10 columns
    } table[] = {
        {"short", {u"short"}},
        {"one two three", {u"one two ", u"three"}},
        {"C:\\target\\folder\\file.txt", {u"C:\\target\\", u"folder\\", u"file.txt"}},
        {"/a/bb-ccc-dddd", {u"/a/bb-ccc-", u"dddd"}},
        {"/a/bb-cc/2026", {u"/a/bb-", u"cc/2026"}},  // not before a number
        {"abcdefghijklmnopq", {u"abcdefghij", u"klmnopq"}},  // no place to break: at the edge
        {"spaces          hang", {u"spaces          ", u"hang"}},
        {"abcdefghi\xF0\x9F\x98\x80z", {u"abcdefghi", u"\U0001F600z"}},  // a surrogate pair stays whole
    };
    for (const auto& row : table)
        Add(row.line);
    View(true, 10, 5);
    for (std::size_t i = 0; i < std::size(table); ++i)
        EXPECT_EQ(Rows(i), table[i].rows) << table[i].line;
    EXPECT_EQ(model->ContentWidth(), 0) << "a wrapping view never scrolls sideways";
}

// The view keeps the last line at its bottom as lines come, until the user scrolls
// away; scrolling back to the end follows again.
TEST_F(MemoModelTest, FollowsTheEndUntilScrolledAway)
{
    for (int i = 0; i < 20; ++i)
        Add("line " + std::to_string(i));
    MemoModel& m = View(true, 20, 5);
    EXPECT_EQ(m.TopLine(), 15u);
    EXPECT_EQ(m.BottomLine(), 19u);
    EXPECT_TRUE(m.AtEnd());
    Add("line 20");
    m.TakeInLines();
    EXPECT_EQ(m.TopLine(), 16u);
    m.ScrollTo(3);
    Add("line 21");
    m.TakeInLines();
    EXPECT_EQ(m.TopLine(), 3u) << "scrolled away: the view stays";
    EXPECT_FALSE(m.AtEnd());
    m.ScrollBy(1000);
    EXPECT_TRUE(m.AtEnd());
    Add("line 22");
    m.TakeInLines();
    EXPECT_EQ(m.BottomLine(), 22u);
}

// A wrapped last line taller than the view: the end shows its last rows.
TEST_F(MemoModelTest, EndsPartWayIntoATallLine)
{
    Add("first");
    Add("aaaa bbbb cccc dddd eeee ffff gggg");  // 7 rows at 5 columns
    MemoModel& m = View(true, 5, 3);
    EXPECT_EQ(m.EndLine(), 1u);
    EXPECT_EQ(m.TopOffset(), 40) << "4 of its 7 rows above the view";
    EXPECT_EQ(m.PositionAt({kMargin, kMargin}), (MemoPosition{1, 20}));
    m.ScrollTo(0);
    EXPECT_EQ(m.TopOffset(), 0);
    m.Move(MemoMove::End, false);
    EXPECT_TRUE(m.AtEnd()) << "the cursor at the end brings the end into view";
}

TEST_F(MemoModelTest, ScrollsSidewaysToTheCursorWhenNotWrapping)
{
    Add("short");
    Add(std::string(100, 'x'));
    MemoModel& m = View(false, 20, 5);
    EXPECT_EQ(m.ContentWidth(), 600 + 2 * kMargin);
    EXPECT_EQ(m.Left(), 0);
    m.MoveCursor({1, 100}, false);
    EXPECT_EQ(m.Left(), m.ContentWidth() - m.Width()) << "as far as the widest line goes";
    const auto at = m.CharPoint({1, 100});
    ASSERT_TRUE(at);
    EXPECT_LT(at->x, m.Width());
    EXPECT_EQ(m.PositionAt(*at), (MemoPosition{1, 100}));
    m.ScrollSideways(-5);
    EXPECT_EQ(m.Left(), 0);
    m.ScrollSideways(100000);
    EXPECT_EQ(m.Left(), m.ContentWidth() - m.Width());
}

TEST_F(MemoModelTest, WordStepsStopAtWordStartsAndCrossLines)
{
    Add("Copy C:\\dir\\file_1.txt  failed: \xC3\xBC\x62\x65r \xE2\x80\x94 done");
    Add("next");
    MemoModel& m = View(false, 80, 5);
    // Forward from the start, then backward from the end of the first line.
    const std::vector<int> forward = {5, 6, 7, 8, 11, 12, 18, 19, 24, 30, 32, 37, 39, 43};
    m.MoveCursor({0, 0}, false);
    for (const int column : forward) {
        m.Move(MemoMove::WordNext, false);
        EXPECT_EQ(m.Cursor(), (MemoPosition{0, column}));
    }
    m.Move(MemoMove::WordNext, false);
    EXPECT_EQ(m.Cursor(), (MemoPosition{1, 0})) << "past the line's end: the next line";
    m.Move(MemoMove::WordPrevious, false);
    EXPECT_EQ(m.Cursor(), (MemoPosition{0, 43}));
    for (auto it = forward.rbegin() + 1; it != forward.rend(); ++it) {
        m.Move(MemoMove::WordPrevious, false);
        EXPECT_EQ(m.Cursor(), (MemoPosition{0, *it}));
    }
    m.Move(MemoMove::WordPrevious, false);
    EXPECT_EQ(m.Cursor(), (MemoPosition{0, 0}));
}

// Up and down keep the column the cursor started from across shorter lines; Home
// and End go to the ends of the screen row; Shift selects.
TEST_F(MemoModelTest, RowStepsKeepTheirColumn)
{
    Add("0123456789");
    Add("ab");
    Add("0123456789 abcdefgh");  // rows "0123456789 " and "abcdefgh" at 12 columns
    MemoModel& m = View(true, 12, 5);
    m.MoveCursor({0, 8}, false);
    m.Move(MemoMove::RowDown, true);
    EXPECT_EQ(m.Cursor(), (MemoPosition{1, 2}));
    m.Move(MemoMove::RowDown, true);
    EXPECT_EQ(m.Cursor(), (MemoPosition{2, 8}));
    EXPECT_EQ(m.SelectedText(u"\r\n"), u"89\r\nab\r\n01234567");
    m.Move(MemoMove::RowEnd, false);
    EXPECT_EQ(m.Cursor(), (MemoPosition{2, 10})) << "before the wrap";
    m.Move(MemoMove::RowDown, false);
    m.Move(MemoMove::RowStart, false);
    EXPECT_EQ(m.Cursor(), (MemoPosition{2, 11}));
    m.Move(MemoMove::RowDown, false);
    EXPECT_EQ(m.Cursor(), (MemoPosition{2, 19})) << "down from the last row: the end";
    m.Move(MemoMove::Start, true);
    EXPECT_EQ(m.Anchor(), (MemoPosition{2, 19}));
    EXPECT_EQ(m.Cursor(), (MemoPosition{0, 0}));
}

TEST_F(MemoModelTest, DoubleClickTakesAWordARunOfSpacesOrOneCharacter)
{
    Add("file_2.txt   exists \xF0\x9F\x98\x80!");
    MemoModel& m = View(false, 80, 5);
    const struct {
        int column;
        std::u16string selected;
    } table[] = {{2, u"file_2"}, {6, u"."}, {11, u"   "}, {14, u"exists"}, {20, u"\U0001F600"}, {22, u"!"}};
    for (const auto& row : table) {
        m.SelectWord({0, row.column});
        EXPECT_EQ(m.SelectedText(u"\n"), row.selected) << "at " << row.column;
    }
}

TEST_F(MemoModelTest, ForgetsLayoutsFarFromTheView)
{
    for (int i = 0; i < 5000; ++i)
        Add("line " + std::to_string(i));
    MemoModel& m = View(true, 20, 5);
    EXPECT_LT(m.LaidOutLines(), 20u) << "only the lines at the end are laid out";
    for (std::size_t top = 0; top < 5000; top += 3) {
        m.ScrollTo(top);
        EXPECT_GE(m.BottomLine(), m.TopLine());  // lays out the lines in view
    }
    m.Trim();
    EXPECT_LT(m.LaidOutLines(), 600u);
}

}  // namespace
}  // namespace ferrix
