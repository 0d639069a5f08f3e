/*
 * Tests TMaskEdit, a line edit held to an edit mask, in two parts. A table sets a mask and then a
 * text on a fresh edit and checks which characters land in which positions. A fixture shows a
 * window with two edits: dead_, with a digit, a comma and a digit, and unit_, with six positions
 * of any character. It checks the text fitted when the mask is set, how blanks are drawn, when
 * OnChange runs, and how typing, erasing and pasting keep every position. A last case builds the
 * mask from the locale's decimal separator.
 */
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/application.h"
#include "platform/maskedit.h"
#include "platform/sysutils.h"
#include "support/platform_window_test.h"

namespace {

// TheFormTextIsFittedToTheNewMask checks that the fixture's mask, built from pieces with a comma,
// reads back as this one.
const QString kDeadZoneMask = QStringLiteral("!9,9;1;0");
const QString kUnitMask = QStringLiteral("!cccccc;1; ");

// One row: the mask, the text given to SetText, and the whole Text() expected afterwards.
struct FitCase {
    const char* mask;
    const char* assigned;
    const char* text;  // Text() afterwards, all positions
};

class MaskFitTest : public testing::TestWithParam<FitCase> {};

// Each row gets a fresh edit, so no earlier text is refitted, and the mask is set before the text.
TEST_P(MaskFitTest, ProgramTextIsFittedToThePositions) {
    TMaskEdit edit;
    edit.SetEditMask(QString::fromUtf8(GetParam().mask));
    edit.SetText(QString::fromUtf8(GetParam().assigned));
    EXPECT_EQ(edit.Text(), QString::fromUtf8(GetParam().text))
        << "mask " << GetParam().mask << ", assigned '" << GetParam().assigned << "'";
}

// Traced examples: "2" has no separator, so 2 takes the position before it and the one after stays
// blank, giving "2, ". With "10,0", only the rightmost digit before the comma fits, giving "0,0".
// "2.5" under a comma mask holds no separator, so all of it counts as before the comma and the
// rightmost digit, 5, is kept. "abcdefgh" keeps its rightmost six.
INSTANTIATE_TEST_SUITE_P(
    Texts, MaskFitTest,
    testing::Values(
        // The dead zone: before the separator right-aligned, after it left-aligned.
        FitCase{"!9,9;1;0", "2", "2, "}, FitCase{"!9,9;1;0", "2,5", "2,5"},
        FitCase{"!9,9;1;0", "1,5", "1,5"}, FitCase{"!9,9;1;0", "0", "0, "},
        FitCase{"!9,9;1;0", "0,0", "0,0"}, FitCase{"!9,9;1;0", ",7", " ,7"},
        FitCase{"!9,9;1;0", "", " , "}, FitCase{"!9,9;1;0", " , ", " , "},
        // Texts that do not fit: the rightmost digit before the separator, the leftmost after
        // it; a character that is no digit stays blank.
        FitCase{"!9,9;1;0", "10,0", "0,0"}, FitCase{"!9,9;1;0", "2,55", "2,5"},
        FitCase{"!9,9;1;0", "-1,0", "1,0"}, FitCase{"!9,9;1;0", "-5", "5, "},
        FitCase{"!9,9;1;0", "NAN", " , "}, FitCase{"!9,9;1;0", "INF", " , "},
        FitCase{"!9,9;1;0", "2.5", "5, "},  // no separator of the mask in it
        FitCase{"!9.9;1;0", "2.5", "2.5"},  // the mask built with a point
        // The unit: six positions of any character, right-aligned.
        FitCase{"!cccccc;1; ", "ab", "    ab"}, FitCase{"!cccccc;1; ", "", "      "},
        FitCase{"!cccccc;1; ", "mA", "    mA"}, FitCase{"!cccccc;1; ", "°C", "    °C"},
        FitCase{"!cccccc;1; ", "кгс/см", "кгс/см"}, FitCase{"!cccccc;1; ", "abcdefgh", "cdefgh"},
        FitCase{"!cccccc;1; ", " a b ", "  a b "},
        // Any character at all, as an instrument's text may hold it: control characters, the
        // soft hyphen, U+0098 (code page 1251's byte without a character).
        FitCase{"!cccccc;1; ", "\x01\x09\x1F\x7F\xC2\xAD\xC2\x98",
                "\x01\x09\x1F\x7F\xC2\xAD\xC2\x98"},
        FitCase{"!cccccc;1; ", "\x0A\xC2\xAD", "    \x0A\xC2\xAD"}));

// Fixture with two masked edits laid out on the shown test window; both are parented to it, so the
// window owns them.
class MaskEditTest : public PlatformWindowTest {
protected:
    void SetUp() override {
        PlatformWindowTest::SetUp();
        auto* layout = new QVBoxLayout(window_.get());
        dead_ = new TMaskEdit(window_.get());
        dead_->setMaxLength(3);
        // Set on the line as the form has it, before the mask.
        static_cast<QLineEdit*>(dead_)->setText(QStringLiteral(" . "));
        // The line's " . " holds no digit and no comma, so fitting it to this mask leaves both
        // positions blank: " , ".
        dead_->SetEditMask(QStringLiteral("!9") + QChar(',') + QStringLiteral("9;1;0"));
        unit_ = new TMaskEdit(window_.get());
        static_cast<QLineEdit*>(unit_)->setText(QStringLiteral("      "));
        unit_->SetEditMask(kUnitMask);
        layout->addWidget(dead_);
        layout->addWidget(unit_);
        ASSERT_NO_FATAL_FAILURE(ShowActive());
    }

    // Focus arrives through events once the window is shown, hence the wait; the selection then
    // lets the next key replace the whole text.
    void FocusAll(TMaskEdit* edit) {
        edit->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); }));
        edit->selectAll();
    }
    // No selection and the cursor on the first position, so typed keys overwrite from the left.
    void Home(TMaskEdit* edit) {
        edit->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); }));
        edit->deselect();
        edit->setCursorPosition(0);
    }

    TMaskEdit* dead_ = nullptr;
    TMaskEdit* unit_ = nullptr;
};

TEST_F(MaskEditTest, TheFormTextIsFittedToTheNewMask) {
    EXPECT_EQ(dead_->EditMask(), kDeadZoneMask);
    EXPECT_EQ(dead_->Text(), QStringLiteral(" , "));
    EXPECT_EQ(unit_->Text(), QStringLiteral("      "));
}

// Blank positions are drawn with the mask's blank character; the text has spaces.
TEST_F(MaskEditTest, BlanksAreShownWithTheBlankCharacter) {
    // Both blank positions are drawn as the mask's blank 0, while Text() keeps spaces in them.
    EXPECT_EQ(dead_->displayText(), QStringLiteral("0,0"));
    dead_->SetText(QStringLiteral("2"));
    EXPECT_EQ(dead_->Text(), QStringLiteral("2, "));
    EXPECT_EQ(dead_->displayText(), QStringLiteral("2,0"));
    unit_->SetText(QStringLiteral("ab"));
    EXPECT_EQ(unit_->displayText(), QStringLiteral("    ab"));
}

// Only the first SetText changes the text: the same text again, or "2,50" fitted down to "2,5",
// adds nothing to seen.
TEST_F(MaskEditTest, ChangeRunsWhenTheTextChangesAndFailuresPropagate) {
    std::vector<QString> seen;
    dead_->OnChange = [&](QObject* sender) {
        EXPECT_EQ(sender, dead_);
        seen.push_back(dead_->Text());
    };
    dead_->SetText(QStringLiteral("2,5"));
    dead_->SetText(QStringLiteral("2,5"));
    dead_->SetText(QStringLiteral("2,50"));  // fits to the same text: no change
    EXPECT_EQ(seen, std::vector<QString>{QStringLiteral("2,5")});

    // A throwing handler's exception leaves SetText, but the text has already become "1, ".
    dead_->OnChange = [](QObject*) { throw Exception(QStringLiteral("x")); };
    EXPECT_THROW(dead_->SetText(QStringLiteral("1")), Exception);
    EXPECT_EQ(dead_->Text(), QStringLiteral("1, "));
    EXPECT_TRUE(boxes_.empty());
}

// The dead-zone watcher's own rewrite, inside the change: 2,5 becomes "2", shown as 2, .
TEST_F(MaskEditTest, WatcherRewriteIsFittedAndEndsTheChain) {
    // "2,5" is above 2, so the handler writes "2", which is fitted to "2, " and runs the handler
    // again; that value is not above 2, so the chain stops after two runs.
    int runs = 0;
    dead_->OnChange = [&](QObject*) {
        ++runs;
        const QString text = dead_->Text();
        const double v = QLocale(QLocale::Russian).toDouble(text.trimmed().replace(' ', ""));
        if (v > 2) {
            dead_->SetText(QStringLiteral("2"));
        }
    };
    dead_->SetText(QStringLiteral("2,5"));
    EXPECT_EQ(dead_->Text(), QStringLiteral("2, "));
    EXPECT_EQ(runs, 2);
}

// After a 7 at the first position, the cursor skips the comma; a third digit finds no position and
// is dropped, as are letters and '-'.
TEST_F(MaskEditTest, TypingOverwritesPositionByPosition) {
    FocusAll(dead_);
    QTest::keyClicks(dead_, "2,5");
    EXPECT_EQ(dead_->Text(), QStringLiteral("2,5"));

    FocusAll(dead_);
    QTest::keyClicks(dead_, "1");
    EXPECT_EQ(dead_->Text(), QStringLiteral("1, ")) << "the selection is cleared first";

    Home(dead_);
    QTest::keyClicks(dead_, "7");
    EXPECT_EQ(dead_->Text(), QStringLiteral("7, "));
    EXPECT_EQ(dead_->cursorPosition(), 2) << "the cursor waits behind the separator";
    QTest::keyClicks(dead_, "9");
    EXPECT_EQ(dead_->Text(), QStringLiteral("7,9"));
    QTest::keyClicks(dead_, "3");
    EXPECT_EQ(dead_->Text(), QStringLiteral("7,9")) << "no position left";

    Home(dead_);
    QTest::keyClicks(dead_, "a-");
    EXPECT_EQ(dead_->Text(), QStringLiteral("7,9")) << "no digit: refused";
    QTest::keyClicks(dead_, "4,8");
    EXPECT_EQ(dead_->Text(), QStringLiteral("4,8")) << "typing the separator steps over it";
    EXPECT_TRUE(boxes_.empty());
}

// Backspace at the end blanks the 5, then skips the comma and blanks the 1. Delete at home blanks
// only the first position, and Delete over the whole selection blanks both.
TEST_F(MaskEditTest, ErasingLeavesBlanksInPlace) {
    dead_->SetText(QStringLiteral("1,5"));
    Home(dead_);
    dead_->setCursorPosition(3);
    QTest::keyClick(dead_, Qt::Key_Backspace);
    EXPECT_EQ(dead_->Text(), QStringLiteral("1, "));
    QTest::keyClick(dead_, Qt::Key_Backspace);  // steps over the separator
    EXPECT_EQ(dead_->Text(), QStringLiteral(" , "));
    EXPECT_EQ(dead_->cursorPosition(), 0);

    dead_->SetText(QStringLiteral("1,5"));
    Home(dead_);
    QTest::keyClick(dead_, Qt::Key_Delete);
    EXPECT_EQ(dead_->Text(), QStringLiteral(" ,5"));
    FocusAll(dead_);
    QTest::keyClick(dead_, Qt::Key_Delete);
    EXPECT_EQ(dead_->Text(), QStringLiteral(" , "));
    EXPECT_EQ(dead_->displayText(), QStringLiteral("0,0"));
}

// A typed 0 looks like the blank 0 but is a digit of the text, and it is a change.
TEST_F(MaskEditTest, TypedZeroIsNotABlank) {
    // The typed 0 is stored as '0', not as a space, so it counts as a change even though it is
    // drawn like a blank.
    std::vector<QString> seen;
    dead_->OnChange = [&](QObject*) { seen.push_back(dead_->Text()); };
    Home(dead_);
    QTest::keyClicks(dead_, "0");
    EXPECT_EQ(dead_->Text(), QStringLiteral("0, "));
    EXPECT_EQ(dead_->displayText(), QStringLiteral("0,0"));
    EXPECT_EQ(seen, std::vector<QString>{QStringLiteral("0, ")});
}

// Typing from home fills positions left to right, giving "mA    ", whereas SetText right-aligns.
// The seven characters typed next fill only six positions, so the 7 is dropped.
TEST_F(MaskEditTest, UnitTakesAnyCharacterInSixPositions) {
    Home(unit_);
    QTest::keyClicks(unit_, "mA");
    EXPECT_EQ(unit_->Text(), QStringLiteral("mA    "));
    FocusAll(unit_);
    // QTest::keyClicks takes only ASCII; Cyrillic keys carry their text.
    for (const QChar c : QStringLiteral("кПа 1/7")) {
        // With Qt::Key_unknown, only the event's text carries the character into the edit.
        QTest::sendKeyEvent(QTest::Click, unit_, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    EXPECT_EQ(unit_->Text(), QStringLiteral("кПа 1/")) << "six positions";
    EXPECT_EQ(unit_->Text().size(), 6);
}

// A paste, the base class's clear() and setText all go through the same fitting as SetText.
TEST_F(MaskEditTest, PasteAndDirectLineEditsAreFittedToo) {
    QApplication::clipboard()->setText(QStringLiteral("1,2"));
    FocusAll(dead_);
    QTest::keyClick(dead_, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(dead_->Text(), QStringLiteral("1,2"));

    // QLineEdit's own calls.
    QLineEdit* line = dead_;
    line->clear();
    EXPECT_EQ(dead_->Text(), QStringLiteral(" , "));
    line->setText(QStringLiteral("2"));
    EXPECT_EQ(dead_->Text(), QStringLiteral("2, "));
    EXPECT_EQ(dead_->displayText(), QStringLiteral("2,0")) << "the line shows the blank character";
}

// With no mask, the text is kept whole. Setting the unit mask keeps its rightmost six characters,
// removing the mask leaves them as they are, and OnChange still runs.
TEST_F(MaskEditTest, WithoutAMaskItIsAPlainEdit) {
    TMaskEdit plain;
    plain.SetText(QStringLiteral("12345678"));
    EXPECT_EQ(plain.Text(), QStringLiteral("12345678"));
    plain.SetEditMask(kUnitMask);
    EXPECT_EQ(plain.Text(), QStringLiteral("345678"));
    plain.SetEditMask(QString());
    EXPECT_EQ(plain.Text(), QStringLiteral("345678"));
    int runs = 0;
    plain.OnChange = [&](QObject*) { ++runs; };
    plain.SetText(QStringLiteral("x"));
    EXPECT_EQ(runs, 1);
}

// The mask built from the locale's separator at the time the window is made.
TEST(MaskSeparatorTest, MaskFromTheLocaleSeparator) {
    // The default locale is saved so it can be put back after the loop. The loop's checks do not
    // stop the test on failure, so that line is always reached.
    const QLocale saved;
    for (const auto& [language, country] : {std::pair{QLocale::Russian, QLocale::Russia},
                                            std::pair{QLocale::English, QLocale::UnitedStates}}) {
        QLocale::setDefault(QLocale(language, country));
        TMaskEdit edit;
        // DecimalSeparator() is read after each setDefault, so the mask and the texts share one
        // separator: the comma, then the point.
        edit.SetEditMask(QStringLiteral("!9") + DecimalSeparator() + QStringLiteral("9;1;0"));
        edit.SetText(QStringLiteral("1") + DecimalSeparator() + QStringLiteral("5"));
        EXPECT_EQ(edit.Text(), QStringLiteral("1") + DecimalSeparator() + QStringLiteral("5"));
        edit.SetText(QStringLiteral("2"));
        EXPECT_EQ(edit.Text(), QStringLiteral("2") + DecimalSeparator() + QStringLiteral(" "));
    }
    QLocale::setDefault(saved);
}

}  // namespace
