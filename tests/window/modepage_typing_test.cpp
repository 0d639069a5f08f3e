// The mode page's typing limits, driven as the user drives them: focus into a field, type, leave
// with Tab. Exception boxes are recorded by the fixture.
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/action.h"
#include "platform/edit.h"
#include "platform/maskedit.h"
#include "platform/radiobutton.h"
#include "platform/speedbutton.h"
#include "support/mode_page_fixture.h"
#include "window/about.h"

namespace {

QString NotAFloat(const QString& text) {
    return QStringLiteral("'%1' is not a valid floating point value.").arg(text);
}

class ModeTypingTest : public ModePageFixture {
protected:
    TfrmMain& ActiveForm() {
        if (!form)
            CreateForm();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return *form;
    }

    // The focus arrives as by Tab: the field's enter event runs.
    void Enter(QWidget* field) {
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    }
    // Replaces the field's text key by key; every key is one change.
    void Type(TEdit* field, const QString& text) {
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    void Leave(QWidget* field) {
        QTest::keyClick(field, Qt::Key_Tab);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !field->hasFocus(); }));
    }

    // The about box comes up from the menu and is closed with its OK button from inside its own
    // loop. Without a window manager nothing activates the main window again: it stays inactive
    // until the user clicks into it.
    void AboutBoxComesAndGoes() {
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<TfrmAbout*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            poll.stop();
            seen = true;
            QTest::mouseClick(FindChild<QPushButton>(*box, "OKButton"), Qt::LeftButton);
        });
        poll.start();
        Child<QAction>("mnuAbout")->trigger();
        ASSERT_TRUE(seen) << "no about box appeared";
    }
    // The user clicks a control after the box: a window manager has made the window active
    // again already, giving the focus back to the field left; without one the click itself
    // activates the window, and the focus arrives on the control clicked.
    void ClickAfterTheBox(QWidget* control, bool windowManager, QWidget* left) {
        if (windowManager) {
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
            ASSERT_TRUE(QTest::qWaitFor([left] { return left->hasFocus(); }));
        }
        QTest::mouseClick(control, Qt::LeftButton);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        ASSERT_TRUE(QTest::qWaitFor([control] { return control->hasFocus(); }));
    }

    // "1100": positions 1 and 2 enabled, 3 and 4 disabled.
    std::string EnabledPositions() const {
        std::string enabled;
        for (QRadioButton* radio : Positions())
            enabled += radio->isEnabled() ? '1' : '0';
        return enabled;
    }
    void SelectPosition(int position) {
        if (position == 0) {
            for (QRadioButton* radio : Positions())
                SetChecked(radio, false);
        } else {
            SetChecked(Positions()[position - 1], true);
        }
    }
};

TEST_F(ModeTypingTest, DeadZoneIsHeldWithinZeroToTwo) {
    TfrmMain& f = ActiveForm();
    auto* edtModeDeadSpace = FindChild<TMaskEdit>(f, "edtModeDeadSpace");
    ASSERT_NO_FATAL_FAILURE(Enter(edtModeDeadSpace));
    struct {
        const char* typed;
        const char* shown;
    } const cases[] = {
        {"25", "2, "},  // 2,5 becomes the limit's "2"
        {"20", "2,0"},  // stands
        {"19", "1,9"},  // stands
    };
    for (const auto& c : cases) {
        Type(edtModeDeadSpace, QString::fromUtf8(c.typed));
        EXPECT_EQ(edtModeDeadSpace->Text().toStdString(), c.shown) << c.typed;
    }
    // No digit left: nothing changes.
    edtModeDeadSpace->selectAll();
    QTest::keyClick(edtModeDeadSpace, Qt::Key_Delete);
    EXPECT_EQ(edtModeDeadSpace->Text(), QStringLiteral(" , "));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ModeTypingTest, DeadZoneReadIsLimitedOnlyUntilTheFieldIsFirstLeft) {
    instrument.SetFloat(0x0A00, 5.0f);
    TfrmMain& f = ActiveForm();
    ASSERT_NO_FATAL_FAILURE(Start());
    auto* btnModeDeadSpaceRd = FindChild<QPushButton>(f, "btnModeDeadSpaceRd");
    Press(btnModeDeadSpaceRd);
    auto* edtModeDeadSpace = FindChild<TMaskEdit>(f, "edtModeDeadSpace");
    EXPECT_EQ(edtModeDeadSpace->Text(), QStringLiteral("2, "));
    ASSERT_NO_FATAL_FAILURE(Enter(edtModeDeadSpace));
    ASSERT_NO_FATAL_FAILURE(Leave(edtModeDeadSpace));
    Press(btnModeDeadSpaceRd);
    EXPECT_EQ(edtModeDeadSpace->Text(), QStringLiteral("5,0"));
}

TEST_F(ModeTypingTest, BottomIsHeldBelowTheTop) {
    TfrmMain& f = ActiveForm();
    FindChild<TEdit>(f, "edtModeTopRange")->SetText(QStringLiteral("100,000"));
    auto* edtModeBottomRange = FindChild<TEdit>(f, "edtModeBottomRange");
    ASSERT_NO_FATAL_FAILURE(Enter(edtModeBottomRange));
    Type(edtModeBottomRange, QStringLiteral("150"));
    EXPECT_EQ(edtModeBottomRange->Text(), QStringLiteral("100,000"));
    Type(edtModeBottomRange, QStringLiteral("50"));
    EXPECT_EQ(edtModeBottomRange->Text(), QStringLiteral("50"));
    EXPECT_TRUE(boxes.empty());

    // After leaving, texts put into the bottom stand as they come.
    ASSERT_NO_FATAL_FAILURE(Leave(edtModeBottomRange));
    edtModeBottomRange->SetText(QStringLiteral("500"));
    EXPECT_EQ(edtModeBottomRange->Text(), QStringLiteral("500"));
}

TEST_F(ModeTypingTest, BottomAgainstAnEmptyTopBringsTheBoxAtEachChange) {
    TfrmMain& f = ActiveForm();
    auto* edtModeBottomRange = FindChild<TEdit>(f, "edtModeBottomRange");
    ASSERT_NO_FATAL_FAILURE(Enter(edtModeBottomRange));
    QTest::keyClicks(edtModeBottomRange, QStringLiteral("150"));
    EXPECT_EQ(boxes, (std::vector<QString>{NotAFloat(""), NotAFloat(""), NotAFloat("")}));
    EXPECT_EQ(edtModeBottomRange->Text(), QStringLiteral("150"));
    EXPECT_TRUE(edtModeBottomRange->hasFocus());
}

TEST_F(ModeTypingTest, EmptiedBottomTakesANegativeTop) {
    TfrmMain& f = ActiveForm();
    FindChild<TEdit>(f, "edtModeTopRange")->SetText(QStringLiteral("-5"));
    auto* edtModeBottomRange = FindChild<TEdit>(f, "edtModeBottomRange");
    edtModeBottomRange->SetText(QStringLiteral("-8"));
    ASSERT_NO_FATAL_FAILURE(Enter(edtModeBottomRange));
    edtModeBottomRange->selectAll();
    QTest::keyClick(edtModeBottomRange, Qt::Key_Backspace);
    EXPECT_EQ(edtModeBottomRange->Text(), QStringLiteral("-5,000"));
}

TEST_F(ModeTypingTest, RealSignalBoundsHoldEachOther) {
    TfrmMain& f = ActiveForm();
    auto* edtModeRElSignalTopRange = FindChild<TEdit>(f, "edtModeRElSignalTopRange");
    edtModeRElSignalTopRange->SetText(QStringLiteral("20"));
    auto* edtModeRElSignalBottomRange = FindChild<TEdit>(f, "edtModeRElSignalBottomRange");
    ASSERT_NO_FATAL_FAILURE(Enter(edtModeRElSignalBottomRange));
    Type(edtModeRElSignalBottomRange, QStringLiteral("25"));
    EXPECT_EQ(edtModeRElSignalBottomRange->Text(), QStringLiteral("20,000"));
    ASSERT_NO_FATAL_FAILURE(Leave(edtModeRElSignalBottomRange));

    edtModeRElSignalBottomRange->SetText(QStringLiteral("4"));
    ASSERT_NO_FATAL_FAILURE(Enter(edtModeRElSignalTopRange));
    Type(edtModeRElSignalTopRange, QStringLiteral("3"));
    EXPECT_EQ(edtModeRElSignalTopRange->Text(), QStringLiteral("4,000"));
    // An emptied top counts as 0 and so rises to the bottom.
    edtModeRElSignalTopRange->selectAll();
    QTest::keyClick(edtModeRElSignalTopRange, Qt::Key_Backspace);
    EXPECT_EQ(edtModeRElSignalTopRange->Text(), QStringLiteral("4,000"));
    EXPECT_TRUE(boxes.empty());

    // The other field is read without protection.
    edtModeRElSignalBottomRange->SetText(QStringLiteral("x"));
    Type(edtModeRElSignalTopRange, QStringLiteral("7"));
    EXPECT_EQ(boxes, std::vector<QString>{NotAFloat("x")});
    EXPECT_EQ(edtModeRElSignalTopRange->Text(), QStringLiteral("7"));
}

TEST_F(ModeTypingTest, TopEnteredWithAnEmptyBottomKeepsTheUnfocusedWatcher) {
    TfrmMain& f = ActiveForm();
    auto* edtModeTopRange = FindChild<TEdit>(f, "edtModeTopRange");
    edtModeTopRange->SetText(QStringLiteral("1"));
    SelectPosition(2);
    ASSERT_NO_FATAL_FAILURE(Enter(edtModeTopRange));
    EXPECT_EQ(boxes, std::vector<QString>{NotAFloat("")});
    EXPECT_TRUE(edtModeTopRange->hasFocus());
    // Not bounded, and no box while typing; the decimal point still follows the top.
    Type(edtModeTopRange, QStringLiteral("5000"));
    EXPECT_EQ(edtModeTopRange->Text(), QStringLiteral("5000"));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(SelectedPosition(), 1);
    EXPECT_EQ(EnabledPositions(), "1000");
}

TEST_F(ModeTypingTest, LeavingTheTopAppliesTheDecimalPointRuleOnceMore) {
    TfrmMain& f = ActiveForm();
    FindChild<TEdit>(f, "edtModeBottomRange")->SetText(QStringLiteral("0"));
    auto* edtModeTopRange = FindChild<TEdit>(f, "edtModeTopRange");
    edtModeTopRange->SetText(QStringLiteral("50"));
    SelectPosition(3);
    ASSERT_NO_FATAL_FAILURE(Enter(edtModeTopRange));
    ASSERT_EQ(EnabledPositions(), "1110");
    // The program selects a position the top cannot show while the field has the focus.
    SetChecked(FindChild<QRadioButton>(f, "radioModeDecimalPointPos4"), true);
    ASSERT_EQ(f.GetTopRangeMax(), 9.999);
    ASSERT_NO_FATAL_FAILURE(Leave(edtModeTopRange));
    EXPECT_EQ(SelectedPosition(), 3);
    EXPECT_EQ(f.GetTopRangeMax(), 99.99);
    EXPECT_EQ(edtModeTopRange->Text(), QStringLiteral("50"));
    // Unfocused again: a new top runs the rule without bounding the text.
    edtModeTopRange->SetText(QStringLiteral("500"));
    EXPECT_EQ(SelectedPosition(), 2);
    EXPECT_EQ(edtModeTopRange->Text(), QStringLiteral("500"));
}

struct TopCase {
    int position;
    const char* typed;
    const char* shown;
};

const TopCase kTopCases[] = {
    {2, "5000", "999,900"}, {2, "999,8", "999,8"}, {3, "100", "99,990"}, {3, "99,99", "99,99"},
    {4, "10", "9,999"},     {4, "9,999", "9,999"}, {1, "9999", "9999"},  {1, "10000", "9999,000"},
};

TEST_F(ModeTypingTest, TopIsHeldToItsPositionsLargestTop) {
    TfrmMain& f = ActiveForm();
    FindChild<TEdit>(f, "edtModeBottomRange")->SetText(QStringLiteral("0,000"));
    auto* edtModeTopRange = FindChild<TEdit>(f, "edtModeTopRange");
    for (const TopCase& c : kTopCases) {
        SCOPED_TRACE(c.typed);
        edtModeTopRange->SetText(QStringLiteral("0"));
        SelectPosition(c.position);
        ASSERT_NO_FATAL_FAILURE(Enter(edtModeTopRange));
        Type(edtModeTopRange, QString::fromUtf8(c.typed));
        EXPECT_EQ(edtModeTopRange->Text().toStdString(), c.shown);
        ASSERT_NO_FATAL_FAILURE(Leave(edtModeTopRange));
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ModeTypingTest, SingleAboveTheDoubleLimitIsRewrittenOnce) {
    TfrmMain& f = ActiveForm();
    FindChild<TEdit>(f, "edtModeBottomRange")->SetText(QStringLiteral("0"));
    SelectPosition(2);
    auto* edtModeTopRange = FindChild<TEdit>(f, "edtModeTopRange");
    ASSERT_NO_FATAL_FAILURE(Enter(edtModeTopRange));
    Type(edtModeTopRange, QStringLiteral("999,"));
    QSignalSpy changes(edtModeTopRange, &QLineEdit::textChanged);
    QTest::keyClicks(edtModeTopRange, QStringLiteral("9"));
    EXPECT_EQ(edtModeTopRange->Text(), QStringLiteral("999,900"));
    // The typed key and the one rewrite; the rewrite's own run writes the same text again.
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(ModeTypingTest, TopEndsAtTheLimitWhenTheBottomLiesAbove) {
    TfrmMain& f = ActiveForm();
    FindChild<TEdit>(f, "edtModeBottomRange")->SetText(QStringLiteral("500"));
    SelectPosition(3);
    auto* edtModeTopRange = FindChild<TEdit>(f, "edtModeTopRange");
    ASSERT_NO_FATAL_FAILURE(Enter(edtModeTopRange));
    Type(edtModeTopRange, QStringLiteral("50"));
    EXPECT_EQ(edtModeTopRange->Text(), QStringLiteral("99,990"));
}

TEST_F(ModeTypingTest, EnteringAnEmptyTopFillsItWithTheBottom) {
    TfrmMain& f = ActiveForm();
    FindChild<TEdit>(f, "edtModeBottomRange")->SetText(QStringLiteral("20"));
    SelectPosition(1);
    auto* edtModeTopRange = FindChild<TEdit>(f, "edtModeTopRange");
    ASSERT_EQ(edtModeTopRange->Text(), QString());
    ASSERT_NO_FATAL_FAILURE(Enter(edtModeTopRange));
    EXPECT_EQ(edtModeTopRange->Text(), QStringLiteral("20,000"));
}

TEST_F(ModeTypingTest, TopBeforeAnyPositionIsKnownIsNotCutToZero) {
    TfrmMain& f = ActiveForm();
    FindChild<TEdit>(f, "edtModeBottomRange")->SetText(QStringLiteral("0"));
    auto* edtModeTopRange = FindChild<TEdit>(f, "edtModeTopRange");
    ASSERT_NO_FATAL_FAILURE(Enter(edtModeTopRange));
    Type(edtModeTopRange, QStringLiteral("500"));
    EXPECT_EQ(edtModeTopRange->Text(), QStringLiteral("500"));
}

struct RuleCase {
    int before;  // selected position before, 0: none
    const char* top;
    int after;
    const char* enabled;
    double limit;
};

const RuleCase kRuleCases[] = {
    {3, "1500", 1, "1000", 9999.0},   {4, "500", 2, "1100", 999.9},   {0, "500", 0, "1100", 9999.0},
    {4, "50", 3, "1110", 99.99},      {4, "5", 4, "1111", 9.999},     {2, "-500", 2, "1111", 999.9},
    {0, "1000", 1, "1000", 9999.0},   {3, "100", 2, "1100", 999.9},   {4, "10", 3, "1110", 99.99},
    {4, "999,999", 2, "1100", 999.9}, {4, "9,999", 4, "1111", 9.999}, {3, "", 3, "1111", 99.99},
};

TEST_F(ModeTypingTest, DecimalPointFollowsTheTopByBands) {
    TfrmMain& f = ActiveForm();
    auto* edtModeTopRange = FindChild<TEdit>(f, "edtModeTopRange");
    for (const RuleCase& c : kRuleCases) {
        SCOPED_TRACE(c.top);
        // A small top enables every position; the selection comes after it.
        edtModeTopRange->SetText(QStringLiteral("1"));
        // Each case starts from the limit of position 1, 9999, set by its action.
        SelectPosition(0);
        SelectPosition(1);
        SelectPosition(0);
        SelectPosition(c.before);
        ASSERT_EQ(EnabledPositions(), "1111");
        // Not focused: the top's second watcher applies the rule to every new text.
        edtModeTopRange->SetText(QString::fromUtf8(c.top));
        EXPECT_EQ(SelectedPosition(), c.after);
        EXPECT_EQ(EnabledPositions(), c.enabled);
        EXPECT_EQ(f.GetTopRangeMax(), c.limit);
    }
}

TEST_F(ModeTypingTest, ClickingTheSelectedPositionChangesNothing) {
    TfrmMain& f = ActiveForm();
    SelectPosition(3);
    // Every run of the positions' action is counted.
    auto* action = FindChild<TAction>(f, "ActionDecPointChange");
    int runs = 0;
    action->OnExecute = [&runs, execute = action->OnExecute](QObject* sender) {
        ++runs;
        execute(sender);
    };
    QTest::mouseClick(FindChild<QRadioButton>(f, "radioModeDecimalPointPos3"), Qt::LeftButton);
    EXPECT_EQ(SelectedPosition(), 3);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(f.GetTopRangeMax(), 99.99);
    QTest::mouseClick(FindChild<QRadioButton>(f, "radioModeDecimalPointPos2"), Qt::LeftButton);
    EXPECT_EQ(SelectedPosition(), 2);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(f.GetTopRangeMax(), 999.9);
}

TEST_F(ModeTypingTest, SetPointIsHeldBelowOnePointTwoTimesTheTop) {
    TfrmMain& f = ActiveForm();
    FindChild<TEdit>(f, "edtModeTopRange")->SetText(QStringLiteral("100"));
    auto* edtModeRangeSet = FindChild<TEdit>(f, "edtModeRangeSet");
    edtModeRangeSet->SetText(QStringLiteral("0"));
    ASSERT_NO_FATAL_FAILURE(Enter(edtModeRangeSet));
    Type(edtModeRangeSet, QStringLiteral("120"));
    EXPECT_EQ(edtModeRangeSet->Text(), QStringLiteral("120"));
    Type(edtModeRangeSet, QStringLiteral("120,001"));
    EXPECT_EQ(edtModeRangeSet->Text(), QStringLiteral("120,000"));
    Type(edtModeRangeSet, QStringLiteral("121"));
    EXPECT_EQ(edtModeRangeSet->Text(), QStringLiteral("120,000"));
    // The limit is the double 120 exactly, and the set point is compared at extended precision:
    // a millionth above it, and even 1e-16 above it (no double tells that from 120), is above.
    Type(edtModeRangeSet, QStringLiteral("120,000001"));
    EXPECT_EQ(edtModeRangeSet->Text(), QStringLiteral("120,000"));
    Type(edtModeRangeSet, QStringLiteral("120,0000000000000001"));
    EXPECT_EQ(edtModeRangeSet->Text(), QStringLiteral("120,000"));
    EXPECT_TRUE(boxes.empty());

    // Its minus sign alone is no number yet.
    Type(edtModeRangeSet, QStringLiteral("-50"));
    EXPECT_EQ(boxes, std::vector<QString>{NotAFloat("-")});
    EXPECT_EQ(edtModeRangeSet->Text(), QStringLiteral("-50"));
}

TEST_F(ModeTypingTest, SetPointEnteredWithAnEmptyTopIsNotWatched) {
    TfrmMain& f = ActiveForm();
    auto* edtModeRangeSet = FindChild<TEdit>(f, "edtModeRangeSet");
    edtModeRangeSet->SetText(QStringLiteral("0"));
    ASSERT_NO_FATAL_FAILURE(Enter(edtModeRangeSet));
    EXPECT_EQ(boxes, std::vector<QString>{NotAFloat("")});
    EXPECT_TRUE(edtModeRangeSet->hasFocus());
    // Without its watcher the field takes anything until it is entered again.
    Type(edtModeRangeSet, QStringLiteral("999"));
    EXPECT_EQ(edtModeRangeSet->Text(), QStringLiteral("999"));
    EXPECT_EQ(boxes.size(), 1u);

    ASSERT_NO_FATAL_FAILURE(Leave(edtModeRangeSet));
    FindChild<TEdit>(f, "edtModeTopRange")->SetText(QStringLiteral("100"));
    ASSERT_NO_FATAL_FAILURE(Enter(edtModeRangeSet));
    EXPECT_EQ(edtModeRangeSet->Text(), QStringLiteral("120,000"));
}

// After the about box, a move from one field to another leaves the one and enters the other, with
// a window manager or without: the set point's limit and the top's bounds hold from the move on.
TEST_F(ModeTypingTest, AMoveBetweenFieldsAfterTheAboutBoxLeavesOneAndEntersTheOther) {
    TfrmMain& f = ActiveForm();
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    auto* edtModeBottomRange = FindChild<TEdit>(f, "edtModeBottomRange");
    auto* edtModeTopRange = FindChild<TEdit>(f, "edtModeTopRange");
    auto* edtModeRangeSet = FindChild<TEdit>(f, "edtModeRangeSet");
    for (const bool windowManager : {false, true}) {
        SCOPED_TRACE(windowManager ? "with a window manager" : "without a window manager");
        ASSERT_NO_FATAL_FAILURE(Enter(FindChild<QPushButton>(f, "btnModeBlinkRd")));
        edtModeBottomRange->SetText(QStringLiteral("50"));
        edtModeTopRange->SetText(QStringLiteral("100"));
        edtModeRangeSet->SetText(QStringLiteral("500"));
        ASSERT_NO_FATAL_FAILURE(Enter(edtModeRangeSet));
        ASSERT_EQ(edtModeRangeSet->Text(), QStringLiteral("120,000"));

        // Set point to top: the top's entry applies its bottom at once, and the set point's
        // watcher is gone.
        edtModeBottomRange->SetText(QStringLiteral("200"));
        ASSERT_NO_FATAL_FAILURE(AboutBoxComesAndGoes());
        ASSERT_NO_FATAL_FAILURE(ClickAfterTheBox(edtModeTopRange, windowManager, edtModeRangeSet));
        EXPECT_EQ(edtModeTopRange->Text(), QStringLiteral("200,000"));
        edtModeRangeSet->SetText(QStringLiteral("500"));
        EXPECT_EQ(edtModeRangeSet->Text(), QStringLiteral("500"));

        // Top to set point: the set point's entry applies 1.2 times the top, and the top is
        // bounded no more, only its decimal-point rule follows it.
        ASSERT_NO_FATAL_FAILURE(AboutBoxComesAndGoes());
        ASSERT_NO_FATAL_FAILURE(ClickAfterTheBox(edtModeRangeSet, windowManager, edtModeTopRange));
        EXPECT_EQ(edtModeRangeSet->Text(), QStringLiteral("240,000"));
        edtModeTopRange->SetText(QStringLiteral("1500"));
        EXPECT_EQ(edtModeTopRange->Text(), QStringLiteral("1500"));
        EXPECT_EQ(SelectedPosition(), 1);
        EXPECT_TRUE(boxes.empty());
    }
}

// The box gives the focus back to the field left: it was never left, so neither its exit nor
// its entry runs. Its watcher stays, and a limit that changed meanwhile is not applied until
// the next change.
TEST_F(ModeTypingTest, TheAboutBoxGivingTheFocusBackRunsNeitherExitNorEntry) {
    TfrmMain& f = ActiveForm();
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    auto* edtModeTopRange = FindChild<TEdit>(f, "edtModeTopRange");
    edtModeTopRange->SetText(QStringLiteral("100"));
    auto* edtModeRangeSet = FindChild<TEdit>(f, "edtModeRangeSet");
    ASSERT_NO_FATAL_FAILURE(Enter(edtModeRangeSet));
    Type(edtModeRangeSet, QStringLiteral("110"));
    edtModeTopRange->SetText(QStringLiteral("50"));
    ASSERT_NO_FATAL_FAILURE(AboutBoxComesAndGoes());
    ASSERT_NO_FATAL_FAILURE(ClickAfterTheBox(edtModeRangeSet, false, edtModeRangeSet));
    EXPECT_EQ(edtModeRangeSet->Text(), QStringLiteral("110"));
    QTest::keyClick(edtModeRangeSet, Qt::Key_0);
    EXPECT_EQ(edtModeRangeSet->Text(), QStringLiteral("60,000"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ModeTypingTest, SetPointEnteredHoldingNoNumberBringsTheBox) {
    TfrmMain& f = ActiveForm();
    FindChild<TEdit>(f, "edtModeTopRange")->SetText(QStringLiteral("100"));
    auto* edtModeRangeSet = FindChild<TEdit>(f, "edtModeRangeSet");
    edtModeRangeSet->SetText(QStringLiteral("abc"));
    ASSERT_NO_FATAL_FAILURE(Enter(edtModeRangeSet));
    EXPECT_EQ(boxes, std::vector<QString>{NotAFloat("abc")});
    Type(edtModeRangeSet, QStringLiteral("500"));
    EXPECT_EQ(edtModeRangeSet->Text(), QStringLiteral("500"));
}

TEST_F(ModeTypingTest, PageReadLetsTheTopMoveTheDecimalPoint) {
    instrument.SetRegister(0x0A0C, 2);  // position 3
    instrument.SetFloat(0x0A06, 500.0f);
    ActiveForm();
    ASSERT_NO_FATAL_FAILURE(Start());
    auto* sbMode = Child<TSpeedButton>("sbMode");
    Press(sbMode);
    EXPECT_EQ(SelectedPosition(), 2);
    EXPECT_EQ(EnabledPositions(), "1100");
    EXPECT_EQ(form->GetTopRangeMax(), 999.9);

    instrument.SetRegister(0x0A0C, 3);
    instrument.SetFloat(0x0A06, 1500.0f);
    Press(sbMode);
    EXPECT_EQ(SelectedPosition(), 1);
    EXPECT_EQ(EnabledPositions(), "1000");
    EXPECT_EQ(form->GetTopRangeMax(), 9999.0);
}

TEST_F(ModeTypingTest, PageReadWithAnUnchangedTopRunsNoRule) {
    instrument.SetRegister(0x0A0C, 3);  // position 4
    instrument.SetFloat(0x0A06, 500.0f);
    ActiveForm();
    ASSERT_NO_FATAL_FAILURE(Start());
    auto* sbMode = Child<TSpeedButton>("sbMode");
    Press(sbMode);
    ASSERT_EQ(SelectedPosition(), 2);

    // The same top again: its text does not change, so the position read stands.
    Press(sbMode);
    EXPECT_EQ(SelectedPosition(), 4);
    EXPECT_FALSE(Child<QRadioButton>("radioModeDecimalPointPos4")->isEnabled());
    EXPECT_EQ(form->GetTopRangeMax(), 9.999);
    auto* edtModeTopRange = Child<TEdit>("edtModeTopRange");
    ASSERT_NO_FATAL_FAILURE(Enter(edtModeTopRange));
    EXPECT_EQ(edtModeTopRange->Text(), QStringLiteral("9,999"));
}

TEST_F(ModeTypingTest, ConversionFailureInAPageReadEndsThePageSwitch) {
    ActiveForm();
    ASSERT_NO_FATAL_FAILURE(Start());
    // The bottom has the focus and so its watcher; the top is still empty when the bottom's
    // read sets the bottom's text.
    ASSERT_NO_FATAL_FAILURE(Enter(Child<TEdit>("edtModeBottomRange")));
    instrument.ClearFrames();
    Press(Child<TSpeedButton>("sbMode"));
    EXPECT_EQ(boxes, std::vector<QString>{NotAFloat("")});
    EXPECT_EQ(form->GetCurrentPage(), nullptr);
    EXPECT_FALSE(Child<QGroupBox>("gbMode")->isVisible());
    const std::vector<std::string> frames = Frames();
    ASSERT_EQ(frames.size(), 7u);
    EXPECT_EQ(frames.back(), "01 03 0A 04 00 02 86 12");
}

}  // namespace
