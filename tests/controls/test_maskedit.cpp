// Keystroke rules of the masked edit, on the date-time edit's first layout.
#include "controls/DateTimeEdit.h"
#include "support/FakeUiServices.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The text that SetDateTime(2004, 12, 31, 23, 59, 59) gives: month before day, 19 characters, with
// separators at indices 2, 5, 10, 13 and 16. Every case of the table test starts from it.
constexpr const char* kStart = "12.31.2004 23:59:59";

// A key: a printable character, or a Qt::Key with modifiers.
struct Key
{
    // Codes below 0x100 are sent as characters, others as Qt::Key values; letter keys such as
    // Qt::Key_K have codes below 0x100, so with Control they go as the letter plus the modifier.
    int key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// The edit is shown, made active and focused so that QTest key clicks reach it. ui is declared
// before edit, so it is built first and destroyed last; its beeps list collects the beeps the edit
// makes.
class MaskEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        edit.resize(200, 24);
        edit.show();
        QApplication::setActiveWindow(&edit);
        edit.setFocus();
        edit.SetDateTime(2004, 12, 31, 23, 59, 59);
        // Asserting here stops every test at once if the layout the tables are written against has
        // changed.
        ASSERT_EQ(edit.text(), kStart);
    }

    void Press(const std::vector<Key>& keys)
    {
        for (const Key& k : keys) {
            if (k.key < 0x100)
                QTest::keyClick(&edit, char(k.key), k.modifiers);
            else
                QTest::keyClick(&edit, Qt::Key(k.key), k.modifiers);
        }
    }

    FakeUiServices ui;
    CDateTimeEdit edit;
};

TEST_F(MaskEditTest, TypedCharactersOverwriteAndSkipSeparators)
{
    // caret and selection are the start and length handed to setSelection. caretAfter is where the
    // caret must end, and beeps is how many refusals are expected.
    struct Case
    {
        const char* what;
        int caret;
        int selection;
        std::vector<Key> keys;
        const char* text;
        int caretAfter;
        std::size_t beeps;
    };
    // Worked example: from caret 2, which is on the full stop, '5' overwrites index 3 ('3') and
    // the caret stops at 4. Past the end, after '7' the caret is at 19, so '8' and ' ' each beep
    // once, giving 2.
    const Case cases[] = {
        {"digit before a full stop passes it over", 2, 0, {{'5'}}, "12.51.2004 23:59:59", 4, 0},
        {"last digit of a field jumps the separator", 0, 0, {{'0'}, {'1'}},
         "01.31.2004 23:59:59", 3, 0},
        {"the blank between date and time is passed over", 10, 0, {{'1'}},
         "12.31.2004 13:59:59", 12, 0},
        {"a whole date typed through", 0, 0, {{'0'}, {'2'}, {'2'}, {'9'}, {'2'}, {'0'}, {'0'}, {'0'}},
         "02.29.2000 23:59:59", 11, 0},
        {"the last position takes a digit", 18, 0, {{'7'}}, "12.31.2004 23:59:57", 19, 0},
        {"nothing goes in past the end", 18, 0, {{'7'}, {'8'}, {' '}},
         "12.31.2004 23:59:57", 19, 2},
        {"a letter at a digit position beeps", 0, 0, {{'a'}}, kStart, 0, 1},
        {"a refused key still passes the separator over", 2, 0, {{'x'}}, kStart, 3, 1},
        {"typing over a selection starts at its beginning", 0, 5, {{'0'}}, "02.31.2004 23:59:59",
         1, 0},
        {"backspace, delete and insert change nothing", 5, 0,
         {{Qt::Key_Backspace}, {Qt::Key_Delete}, {Qt::Key_Insert}, {Qt::Key_Backspace}}, kStart, 5,
         0},
        {"arrows move the caret", 5, 0, {{Qt::Key_Left}, {Qt::Key_Left}, {'7'}},
         "12.71.2004 23:59:59", 4, 0},
        {"delete-to-end chords change nothing", 3, 0,
         {{Qt::Key_K, Qt::ControlModifier}, {Qt::Key_Delete, Qt::ControlModifier},
          {Qt::Key_Backspace, Qt::ControlModifier}},
         kStart, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case resets the text and the beep list, so the cases do not depend on one another.
        edit.SetDateTime(2004, 12, 31, 23, 59, 59);
        ui.beeps.clear();
        edit.setSelection(c.caret, c.selection);
        // With no selection the caret is placed at c.caret explicitly; with one, setSelection
        // already leaves it set.
        if (c.selection == 0)
            edit.setCursorPosition(c.caret);
        Press(c.keys);
        EXPECT_EQ(edit.text(), c.text);
        // The shadow text must follow every change to the visible text, including refused keys,
        // which change neither.
        EXPECT_EQ(edit.ShadowText(), c.text);
        EXPECT_EQ(edit.cursorPosition(), c.caretAfter);
        EXPECT_EQ(ui.beeps.size(), c.beeps);
        for (unsigned beep : ui.beeps)
            EXPECT_EQ(beep, MB_SIMPLEBEEP);
    }
}

// After one typed '0' the text is "02.31.2004 23:59:59". Every later route to change it is then
// tried, and each must leave it unchanged: paste, cut, undo and redo chords, middle-click paste, a
// dropped text and an input-method commit.
TEST_F(MaskEditTest, ClipboardUndoDropsMiddleClickAndInputMethodsChangeNothing)
{
    // A well-formed date on the clipboard means any paste that got through would show in the text.
    QApplication::clipboard()->setText("01.01.1999 00:00:00");
    edit.setCursorPosition(0);
    Press({{'0'}});
    const QString typed = "02.31.2004 23:59:59";
    ASSERT_EQ(edit.text(), typed);

    edit.selectAll();
    Press({{Qt::Key_V, Qt::ControlModifier}, {Qt::Key_X, Qt::ControlModifier},
           {Qt::Key_Insert, Qt::ShiftModifier}, {Qt::Key_Delete, Qt::ShiftModifier},
           {Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
           {Qt::Key_Y, Qt::ControlModifier}});
    EXPECT_EQ(edit.text(), typed);

    edit.setCursorPosition(0);
    QTest::mouseClick(&edit, Qt::MiddleButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(edit.text(), typed);

    QMimeData data;
    data.setText("99");
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &drop);
    EXPECT_EQ(edit.text(), typed);
    // The drop is sent directly, so it reaches the edit even though the edit takes no drops.
    EXPECT_FALSE(edit.acceptDrops());

    QInputMethodEvent compose;
    compose.setCommitString("9");
    QApplication::sendEvent(&edit, &compose);
    EXPECT_EQ(edit.text(), typed);
    EXPECT_EQ(edit.ShadowText(), typed);

    // Copying and selecting all leave the text alone and still work.
    Press({{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_C, Qt::ControlModifier}});
    // Ctrl+A then Ctrl+C must copy the whole, unchanged text.
    EXPECT_EQ(QApplication::clipboard()->text(), typed);
}

// Without the mask, typing and backspace act as in a plain edit and nothing beeps, yet paste, cut
// and undo are still refused. If undo worked, it would bring back the text that Ctrl+X cut.
TEST(MaskEdit, WithoutTheMaskItIsAPlainEditThatStillRefusesTheClipboard)
{
    FakeUiServices ui;
    CMaskEdit edit;
    QTest::keyClicks(&edit, "ab1");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "ab");
    EXPECT_TRUE(ui.beeps.empty());

    QApplication::clipboard()->setText("zz");
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "ab");
}

}  // namespace
