/*
 * Tests the spinner paired with an edit in a shown window: a position set by the program, a text
 * typed or written into the edit, and an arrow click or Up/Down key each become the position. The
 * tests check what the OnChangingEx hook is offered and what the edit shows afterwards. The
 * fixture's FieldRule runs on each edit change, so a refused or unreadable text reverts to the
 * present number. Failures that reach the exception box are checked through boxes_.
 */
#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/application.h"
#include "platform/edit.h"
#include "platform/sysutils.h"
#include "platform/updown.h"
#include "support/platform_window_test.h"

namespace {

// One call of the hook: the value offered and its direction, which the tests expect to be 0 for a
// position set by the program, 1 for up and -1 for down.
struct Offer {
    short value;
    int direction;
    bool operator==(const Offer&) const = default;
};

// An edit with its spinner in a shown window, wired the way the window wires its two
// spinners: the device number (a hook that refuses what lies outside the range) and the
// network address (no hook); both run the same three-step field rule on every change.
class UpDownTest : public PlatformWindowTest {
protected:
    // The associate is set before the window is shown. ASSERT_NO_FATAL_FAILURE ends the test if
    // the window could not be shown and activated.
    void SetUp() override {
        PlatformWindowTest::SetUp();
        auto* layout = new QHBoxLayout(window_.get());
        edit_ = new TEdit(window_.get());
        spin_ = new TUpDown(window_.get());
        layout->addWidget(edit_);
        layout->addWidget(spin_);
        spin_->SetAssociate(edit_);
        ASSERT_NO_FATAL_FAILURE(ShowActive());
    }

    void DeviceNumberWiring() {
        spin_->SetRange(0, 255);
        // Records every offer, then accepts only values inside the spinner's own range. Stepping
        // up from 255 thus offers 256 and has it refused; accepted_ keeps the last value taken.
        spin_->OnChangingEx = [this](QObject* sender, bool& allow, short value, int direction) {
            EXPECT_EQ(sender, spin_);
            offers_.push_back({value, direction});
            allow = value >= spin_->Min() && value <= spin_->Max();
            if (allow) {
                accepted_ = value;
            }
        };
        edit_->OnChange = [this](QObject*) { FieldRule(); };
    }
    void NetAddressWiring() {
        spin_->SetRange(1, 247);
        edit_->OnChange = [this](QObject*) { FieldRule(); };
    }
    // StrToIntDef falls back to the present position, so empty or non-numeric text keeps the
    // position. Writing the position back then makes a refused or clamped value visible. For
    // example, "300" with a range of 1..247 and no hook shows "247".
    void FieldRule() {
        ++ruleRuns_;
        spin_->SetPosition(StrToIntDef(edit_->Text(), spin_->Position()));
        edit_->SetText(QString::number(spin_->Position()));
    }
    QToolButton* Arrow(Qt::ArrowType type) const {
        for (QToolButton* b : spin_->findChildren<QToolButton*>()) {
            if (b->arrowType() == type) {
                return b;
            }
        }
        return nullptr;
    }
    // Focus arrives through the event loop, so this waits until the edit reports it before any key
    // is sent.
    void FocusEdit() {
        edit_->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return edit_->hasFocus(); }));
    }

    TEdit* edit_ = nullptr;
    TUpDown* spin_ = nullptr;
    std::vector<Offer> offers_;
    // -999 is never offered by these tests, so it staying unchanged means nothing was accepted.
    short accepted_ = -999;
    int ruleRuns_ = 0;
};

TEST_F(UpDownTest, ProgramPositionIsOfferedWithDirectionZeroAndTakenWhenAccepted) {
    DeviceNumberWiring();
    edit_->SetText(QStringLiteral("255"));
    EXPECT_EQ(spin_->Position(), 255);
    EXPECT_EQ(accepted_, 255);
    EXPECT_EQ(offers_, (std::vector<Offer>{Offer{255, 0}}));

    offers_.clear();
    // The hook refuses 300, the position stays 255, and FieldRule writes "255" back into the edit.
    edit_->SetText(QStringLiteral("300"));  // refused: the field reverts to the present number
    EXPECT_EQ(offers_, (std::vector<Offer>{Offer{300, 0}}));
    EXPECT_EQ(spin_->Position(), 255);
    EXPECT_EQ(edit_->Text(), QStringLiteral("255"));
    EXPECT_EQ(accepted_, 255);

    edit_->SetText(QStringLiteral("0"));
    EXPECT_EQ(spin_->Position(), 0);
    EXPECT_EQ(accepted_, 0);
}

// The low 16 bits as a signed number: 65537 is 1, 65535 is -1.
TEST_F(UpDownTest, PositionTakesTheLowSixteenBitsAsSigned) {
    DeviceNumberWiring();
    // 65537 is 0x10001, whose low 16 bits give 1. 65535 is 0xFFFF, which gives -1; the hook
    // refuses it, so the position stays 1. 0x18000 leaves 0x8000, which is -32768.
    spin_->SetPosition(65537);
    EXPECT_EQ(offers_.back(), (Offer{1, 0}));
    EXPECT_EQ(spin_->Position(), 1);
    EXPECT_EQ(edit_->Text(), QStringLiteral("1"));
    spin_->SetPosition(65535);
    EXPECT_EQ(offers_.back(), (Offer{-1, 0}));
    EXPECT_EQ(spin_->Position(), 1);
    spin_->SetPosition(0x18000);
    EXPECT_EQ(offers_.back(), (Offer{-32768, 0}));
}

TEST_F(UpDownTest, TheSamePositionIsNeitherOfferedNorWritten) {
    DeviceNumberWiring();
    spin_->SetPosition(7);
    offers_.clear();
    int changes = 0;
    // Replaces the field rule with a counter: only the "x" written here counts. Setting 7 again,
    // or 7 + 65536 (the same low 16 bits), neither reaches the hook nor writes to the edit.
    edit_->OnChange = [&](QObject*) { ++changes; };
    edit_->SetText(QStringLiteral("x"));
    spin_->SetPosition(7);
    spin_->SetPosition(7 + 65536);
    EXPECT_TRUE(offers_.empty());
    EXPECT_EQ(edit_->Text(), QStringLiteral("x"));
    EXPECT_EQ(changes, 1);
}

TEST_F(UpDownTest, WithoutAHookAPositionIsHeldWithinTheRange) {
    NetAddressWiring();
    struct Case {
        const char* typed;
        const char* shown;
    };
    // Each case starts from the last one's position. "65535" reads as -1 and clamps to 1. "65784"
    // is 65536 + 248 and clamps to 247. "abc" and "" keep 247. "$10" is hexadecimal 16.
    for (const Case& c : {Case{"300", "247"}, Case{"0", "1"}, Case{"-5", "1"}, Case{"100", "100"},
                          Case{"65535", "1"}, Case{"65784", "247"}, Case{"abc", "247"},
                          Case{"", "247"}, Case{"$10", "16"}}) {
        edit_->SetText(QString::fromUtf8(c.typed));
        EXPECT_EQ(edit_->Text(), QString::fromUtf8(c.shown)) << "typed " << c.typed;
        EXPECT_EQ(QString::number(spin_->Position()), QString::fromUtf8(c.shown));
    }
}

TEST_F(UpDownTest, TypedNumbersBecomeThePositionAtOnce) {
    DeviceNumberWiring();
    edit_->SetText(QStringLiteral("1"));
    FocusEdit();
    edit_->selectAll();
    // Each keystroke changes the text and so runs the field rule at once; there is no wait for the
    // edit to lose focus.
    QTest::keyClicks(edit_, "12");
    EXPECT_EQ(spin_->Position(), 12);
    EXPECT_EQ(edit_->Text(), QStringLiteral("12"));
    QTest::keyClicks(edit_, "9");  // 129
    EXPECT_EQ(spin_->Position(), 129);
    QTest::keyClick(edit_, Qt::Key_Backspace);
    QTest::keyClicks(edit_, "6");  // 126
    // 1260 lies outside 0..255, so the hook refuses it and the field shows 126 again.
    QTest::keyClicks(edit_, "0");  // 1260: refused, reverts
    EXPECT_EQ(edit_->Text(), QStringLiteral("126"));
    EXPECT_EQ(spin_->Position(), 126);
    edit_->selectAll();
    QTest::keyClick(edit_, Qt::Key_Backspace);  // emptied: reverts
    EXPECT_EQ(edit_->Text(), QStringLiteral("126"));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(UpDownTest, ArrowsAndKeysStepByOneWithoutWrapping) {
    DeviceNumberWiring();
    edit_->SetText(QStringLiteral("254"));
    offers_.clear();
    QTest::mouseClick(Arrow(Qt::UpArrow), Qt::LeftButton);
    EXPECT_EQ(spin_->Position(), 255);
    EXPECT_EQ(edit_->Text(), QStringLiteral("255"));
    QTest::mouseClick(Arrow(Qt::UpArrow), Qt::LeftButton);  // beyond: offered and refused
    EXPECT_EQ(spin_->Position(), 255);
    EXPECT_EQ(offers_, (std::vector<Offer>{{255, 1}, {256, 1}}));

    FocusEdit();
    QTest::keyClick(edit_, Qt::Key_Down);
    EXPECT_EQ(edit_->Text(), QStringLiteral("254"));
    EXPECT_EQ(offers_.back(), (Offer{254, -1}));

    edit_->SetText(QStringLiteral("0"));
    offers_.clear();
    QTest::mouseClick(Arrow(Qt::DownArrow), Qt::LeftButton);
    QTest::keyClick(edit_, Qt::Key_Down);
    EXPECT_EQ(spin_->Position(), 0);
    EXPECT_EQ(edit_->Text(), QStringLiteral("0"));
    // At 0 both the arrow and the Down key offer -1; the hook refuses it each time, so the spinner
    // stops at the bound instead of wrapping to 255.
    EXPECT_EQ(offers_, (std::vector<Offer>{{-1, -1}, {-1, -1}}));
    QTest::keyClick(edit_, Qt::Key_Up);
    EXPECT_EQ(spin_->Position(), 1);
    EXPECT_TRUE(edit_->hasFocus()) << "the arrows take no focus";
}

TEST_F(UpDownTest, WithoutAHookArrowsStopAtTheBounds) {
    NetAddressWiring();
    edit_->SetText(QStringLiteral("247"));
    QTest::mouseClick(Arrow(Qt::UpArrow), Qt::LeftButton);
    EXPECT_EQ(spin_->Position(), 247);
    edit_->SetText(QStringLiteral("1"));
    QTest::mouseClick(Arrow(Qt::DownArrow), Qt::LeftButton);
    EXPECT_EQ(spin_->Position(), 1);
    QTest::mouseClick(Arrow(Qt::UpArrow), Qt::LeftButton);
    EXPECT_EQ(edit_->Text(), QStringLiteral("2"));
}

TEST_F(UpDownTest, FailureOfTheEditsChangeHandlerPropagatesOrReachesTheBox) {
    NetAddressWiring();
    edit_->OnChange = [](QObject*) { throw Exception(QStringLiteral("сбой")); };
    // A position set by the program lets the handler's exception reach the caller. An arrow click
    // instead catches it and shows it in the box, with a full stop appended.
    EXPECT_THROW(spin_->SetPosition(5), Exception);
    EXPECT_EQ(spin_->Position(), 5) << "taken before the edit was written";
    EXPECT_TRUE(boxes_.empty());
    QTest::mouseClick(Arrow(Qt::UpArrow), Qt::LeftButton);
    EXPECT_EQ(boxes_, std::vector<QString>{QStringLiteral("сбой.")});
    EXPECT_EQ(spin_->Position(), 6);
}

// This test has no wiring, so there is no hook and no field rule. SetRange clamps 50 to 10 without
// touching the edit, and a disabled spinner leaves the Down key without effect.
TEST_F(UpDownTest, RangeHoldsThePresentPositionAndADisabledSpinnerIgnoresKeys) {
    spin_->SetPosition(50);
    EXPECT_EQ(edit_->Text(), QStringLiteral("50"));
    spin_->SetRange(1, 10);
    EXPECT_EQ(spin_->Position(), 10);
    EXPECT_EQ(edit_->Text(), QStringLiteral("50")) << "setting the range writes nothing";
    spin_->setEnabled(false);
    FocusEdit();
    QTest::keyClick(edit_, Qt::Key_Down);
    EXPECT_EQ(spin_->Position(), 10);
}

}  // namespace
