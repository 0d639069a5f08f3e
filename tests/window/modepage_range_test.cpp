// The mode page's six real-valued parameters against the simulated instrument: what is sent,
// what the fields show, and what a write refuses.
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/colours.h"
#include "platform/edit.h"
#include "platform/maskedit.h"
#include "support/mode_page_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// Fixture for the six real-valued mode fields. The simulated instrument's registers are set before
// a press, and its recorded frames, the field texts and colours, the error label and the recorded
// boxes are checked after it.
class ModeRangeTest : public ModePageFixture {
protected:
    // Focus moves through a field as the user's Tab would: its enter and exit events run.
    void EnterAndLeave(QWidget* field) {
        // hasFocus stays false for a widget in an inactive window, so the window is activated
        // first or the focus waits below would time out.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // TabFocusReason makes the field's enter handling run as for a user's Tab. Each wait is an
        // ASSERT, so callers wrap this helper in ASSERT_NO_FATAL_FAILURE to stop the test when the
        // focus never moves.
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
        // Tab moves the focus on, so the field's exit handling runs. A dead-zone read is held to 2
        // only until this first leave.
        QTest::keyClick(field, Qt::Key_Tab);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !field->hasFocus(); }));
    }

    // Text of the page's error label. It is empty after an exchange that reported no error.
    QString Errors() const { return Child<QLabel>("lblErrors")->text(); }
};

// Label text expected when the instrument gives no answer, whether it was made silent or the next
// exchange misbehaves.
const QString kNoAnswer = QStringLiteral("Ошибка! Нет овета!");
// Label text expected when the field's own text is no number, so the write is refused before any
// frame goes out.
const QString kBadParams = QStringLiteral("Ошибка! Неправильные параметры!");

TEST_F(ModeRangeTest, DeadZoneAboveTwoIsWrittenAsTwo) {
    // The instrument holds 2.5, above the dead zone's limit of 2.
    instrument.SetFloat(0x0A00, 2.5f);
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    // Once the field has been left, a read shows the value as the instrument holds it.
    auto* edtModeDeadSpace = Child<TMaskEdit>("edtModeDeadSpace");
    ASSERT_NO_FATAL_FAILURE(EnterAndLeave(edtModeDeadSpace));
    Press(Child<QPushButton>("btnModeDeadSpaceRd"));
    // A single read frame for the two registers that hold the float at 0x0A00.
    EXPECT_EQ(Frames(), Strings{"01 03 0A 00 00 02 C7 D3"});
    ASSERT_EQ(edtModeDeadSpace->Text(), QStringLiteral("2,5"));

    // The read frame is dropped so the write frame is checked alone.
    instrument.ClearFrames();
    Press(Child<QPushButton>("btnModeDeadSpaceWr"));
    // The float goes out low register first: 2.0f is 0x40000000, sent as 00 00 and then 40 00. The
    // 2.5 shown is therefore written as 2.0.
    EXPECT_EQ(Frames(), Strings{"01 10 0A 00 00 02 04 00 00 40 00 BC CF"});
    EXPECT_EQ(instrument.Float(0x0A00), 2.0f);
    EXPECT_EQ(edtModeDeadSpace->Text(), QStringLiteral("2,0"));
    // A window-text colour and an empty label mark a write that was answered.
    EXPECT_EQ(FontColor(edtModeDeadSpace), clWindowText());
    EXPECT_EQ(Errors(), QString());
}

TEST_F(ModeRangeTest, DeadZoneReadShowsOneDecimal) {
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    // 1.5f is 0x3FC00000. Its low half goes into 0x0A00 and its high half into 0x0A01, the same
    // word order as the write frames. The mask shows one decimal.
    instrument.SetRegister(0x0A00, 0x0000);
    instrument.SetRegister(0x0A01, 0x3FC0);
    Press(Child<QPushButton>("btnModeDeadSpaceRd"));
    EXPECT_EQ(Child<TMaskEdit>("edtModeDeadSpace")->Text(), QStringLiteral("1,5"));
}

// With no answer, the field keeps the limited value it sent rather than the 2,5 it read, and turns
// red.
TEST_F(ModeRangeTest, FailedWriteAfterTheLimitKeepsTheLimitInRed) {
    instrument.SetFloat(0x0A00, 2.5f);
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    auto* edtModeDeadSpace = Child<TMaskEdit>("edtModeDeadSpace");
    ASSERT_NO_FATAL_FAILURE(EnterAndLeave(edtModeDeadSpace));
    Press(Child<QPushButton>("btnModeDeadSpaceRd"));
    ASSERT_EQ(edtModeDeadSpace->Text(), QStringLiteral("2,5"));

    // From here on the instrument answers no frame.
    instrument.SetSilent(true);
    Press(Child<QPushButton>("btnModeDeadSpaceWr"));
    // "2" fitted to the one-digit mask: the digit before the separator, a blank after it.
    EXPECT_EQ(edtModeDeadSpace->Text(), QStringLiteral("2, "));
    EXPECT_EQ(FontColor(edtModeDeadSpace), clRed());
    EXPECT_EQ(Errors(), kNoAnswer);
}

// A value within 0 to 2 goes out unchanged, in the same frame the limited 2.5 produced above.
TEST_F(ModeRangeTest, DeadZoneWithinItsRangeIsSentAsTyped) {
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    auto* edtModeDeadSpace = Child<TMaskEdit>("edtModeDeadSpace");
    edtModeDeadSpace->SetText(QStringLiteral("2,0"));
    Press(Child<QPushButton>("btnModeDeadSpaceWr"));
    EXPECT_EQ(Frames(), Strings{"01 10 0A 00 00 02 04 00 00 40 00 BC CF"});
    EXPECT_EQ(edtModeDeadSpace->Text(), QStringLiteral("2,0"));
}

// One write of the family: its own text, its partner's text, what goes out and what stays.
struct WriteCase {
    // Label passed to SCOPED_TRACE.
    const char* name;
    // Object names of the field, its write button and its partner (null: no partner).
    const char* own;
    const char* write;
    const char* partner;
    // First of the two registers holding the written float, read back through instrument.Float.
    std::uint16_t reg;
    // Texts put into the field and its partner before the press. The partner's text is unused when
    // partner is null.
    const char* ownText;
    const char* partnerText;
    // Float expected in the register afterwards.
    float sent;
    // The field's text after the answered write: the sent value with three decimals and a comma.
    const char* shown;
};

// A bottom is limited to its top and a top to its bottom. For example, bottom 12,500 against top
// 10,000 sends 10.0 and shows 10,000. The set point has no partner and goes out as typed, even at
// 5000. Spaces, an exponent and a lone separator (read as 0) are all accepted.
const WriteCase kWriteCases[] = {
    {"bottom above its top falls to the top", "edtModeBottomRange", "btnModeBottomRangeWr",
     "edtModeTopRange", 0x0A04, "12,500", "10,000", 10.0f, "10,000"},
    {"top below its bottom rises to the bottom", "edtModeTopRange", "btnModeTopRangeWr",
     "edtModeBottomRange", 0x0A06, "10,000", "12,500", 12.5f, "12,500"},
    {"bottom equal to its top", "edtModeBottomRange", "btnModeBottomRangeWr", "edtModeTopRange",
     0x0A04, "5,000", "5,000", 5.0f, "5,000"},
    {"top equal to its bottom", "edtModeTopRange", "btnModeTopRangeWr", "edtModeBottomRange",
     0x0A06, "5,000", "5,000", 5.0f, "5,000"},
    {"bottom below its top", "edtModeBottomRange", "btnModeBottomRangeWr", "edtModeTopRange",
     0x0A04, "3", "10", 3.0f, "3,000"},
    {"negative top above its bottom", "edtModeTopRange", "btnModeTopRangeWr", "edtModeBottomRange",
     0x0A06, "-4", "-7,25", -4.0f, "-4,000"},
    {"spaces around the number", "edtModeBottomRange", "btnModeBottomRangeWr", "edtModeTopRange",
     0x0A04, "  7,5 ", "10", 7.5f, "7,500"},
    {"an exponent", "edtModeTopRange", "btnModeTopRangeWr", "edtModeBottomRange", 0x0A06, "1e2",
     "0", 100.0f, "100,000"},
    {"a lone separator", "edtModeBottomRange", "btnModeBottomRangeWr", "edtModeTopRange", 0x0A04,
     ",", "10", 0.0f, "0,000"},
    {"real-signal bottom above its top", "edtModeRElSignalBottomRange",
     "btnModeRElSignalBottomRangeWr", "edtModeRElSignalTopRange", 0x0A08, "12,5", "10", 10.0f,
     "10,000"},
    {"real-signal top below its bottom", "edtModeRElSignalTopRange", "btnModeRElSignalTopRangeWr",
     "edtModeRElSignalBottomRange", 0x0A0A, "10", "12,5", 12.5f, "12,500"},
    {"real-signal top above its bottom", "edtModeRElSignalTopRange", "btnModeRElSignalTopRangeWr",
     "edtModeRElSignalBottomRange", 0x0A0A, "20", "12,5", 20.0f, "20,000"},
    {"negative set point", "edtModeRangeSet", "btnModeRangeSetWr", nullptr, 0x0A02, "-50", nullptr,
     -50.0f, "-50,000"},
    {"set point far above any top", "edtModeRangeSet", "btnModeRangeSetWr", nullptr, 0x0A02, "5000",
     nullptr, 5000.0f, "5000,000"},
};

TEST_F(ModeRangeTest, WritesHoldEachBoundToItsPartnerOnly) {
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    TEdit* const fields[] = {Child<TEdit>("edtModeRElSignalBottomRange"),
                             Child<TEdit>("edtModeRElSignalTopRange"),
                             Child<TEdit>("edtModeRangeSet"), Child<TEdit>("edtModeBottomRange"),
                             Child<TEdit>("edtModeTopRange")};
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        // Every field but the two of the case holds no number: only the partner is read.
        for (TEdit* field : fields)
            field->SetText(QStringLiteral("abc"));
        auto* own = Child<TEdit>(c.own);
        own->SetText(QString::fromUtf8(c.ownText));
        if (c.partner)
            Child<TEdit>(c.partner)->SetText(QString::fromUtf8(c.partnerText));
        // -1 is sent by no case, so a register left from an earlier case cannot pass the check.
        instrument.SetFloat(c.reg, -1.0f);
        instrument.ClearFrames();

        Press(Child<QPushButton>(c.write));
        EXPECT_TRUE(boxes.empty());
        // Exactly one frame, whose second byte is the write code 0x10 that begins every write
        // frame here (01 10).
        ASSERT_EQ(instrument.FrameCount(), 1u);
        EXPECT_EQ(instrument.Frames()[0].bytes[1], 0x10);
        EXPECT_EQ(instrument.Float(c.reg), c.sent);
        EXPECT_EQ(own->Text().toStdString(), c.shown);
        EXPECT_EQ(FontColor(own), clWindowText());
        EXPECT_EQ(Errors(), QString());
    }
}

// The limited bottom is put into the field before the frame goes out, so it stays even when no
// answer comes.
TEST_F(ModeRangeTest, LimitedBottomIsShownBeforeItIsSent) {
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    auto* edtModeBottomRange = Child<TEdit>("edtModeBottomRange");
    edtModeBottomRange->SetText(QStringLiteral("12,500"));
    Child<TEdit>("edtModeTopRange")->SetText(QStringLiteral("10,000"));
    instrument.SetSilent(true);
    Press(Child<QPushButton>("btnModeBottomRangeWr"));
    // Waits up to two seconds for the request frame to be recorded.
    ASSERT_TRUE(instrument.WaitForFrames(1, std::chrono::seconds(2)));
    // 10.0f is 0x41200000, so its data bytes read 00 00 41 20, low half first.
    EXPECT_EQ(Frames(), Strings{"01 10 0A 04 00 02 04 00 00 41 20 BD 74"});
    EXPECT_EQ(edtModeBottomRange->Text(), QStringLiteral("10,000"));
    EXPECT_EQ(FontColor(edtModeBottomRange), clRed());
    EXPECT_EQ(Errors(), kNoAnswer);
}

TEST_F(ModeRangeTest, OwnTextThatIsNoNumberIsRefusedWithoutARequest) {
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    auto* edtModeBottomRange = Child<TEdit>("edtModeBottomRange");
    // No number in this locale: empty, letters, a point in place of the comma, 1e39 (beyond the
    // float range of about 3.4e38), and a lone minus.
    for (const char* text : {"", "abc", "12.5", "1e39", "-"}) {
        SCOPED_TRACE(text);
        // The label and the colour are reset on each pass, so every pass shows the refusal set
        // both again.
        Child<QLabel>("lblErrors")->setText(QStringLiteral("before"));
        SetFontColor(edtModeBottomRange, clWindowText());
        edtModeBottomRange->SetText(QString::fromUtf8(text));
        Child<TEdit>("edtModeTopRange")->SetText(QStringLiteral("10"));
        Press(Child<QPushButton>("btnModeBottomRangeWr"));
        EXPECT_EQ(instrument.FrameCount(), 0u);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(Errors(), kBadParams);
        EXPECT_EQ(FontColor(edtModeBottomRange), clRed());
        // A refused text is left as it was typed.
        EXPECT_EQ(edtModeBottomRange->Text(), QString::fromUtf8(text));
    }
    // The same for a field without partner: nothing replaces the instrument's set point.
    auto* edtModeRangeSet = Child<TEdit>("edtModeRangeSet");
    edtModeRangeSet->SetText(QString());
    Press(Child<QPushButton>("btnModeRangeSetWr"));
    EXPECT_EQ(instrument.FrameCount(), 0u);
    EXPECT_EQ(FontColor(edtModeRangeSet), clRed());
}

// An unreadable partner raises the conversion box. The write stops there: no frame goes out, the
// label keeps "before" and the field keeps its colour.
TEST_F(ModeRangeTest, PartnerTextThatIsNoNumberEndsTheWriteInTheBox) {
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    auto* edtModeBottomRange = Child<TEdit>("edtModeBottomRange");
    auto* edtModeTopRange = Child<TEdit>("edtModeTopRange");
    auto* btnModeBottomRangeWr = Child<QPushButton>("btnModeBottomRangeWr");
    for (const char* text : {"", "12.5", "1e39"}) {
        SCOPED_TRACE(text);
        // Cleared on each pass, so a size of 1 counts this pass's box only.
        boxes.clear();
        Child<QLabel>("lblErrors")->setText(QStringLiteral("before"));
        edtModeBottomRange->SetText(QStringLiteral("12,5"));
        edtModeTopRange->SetText(QString::fromUtf8(text));
        Press(btnModeBottomRangeWr);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], QStringLiteral("'%1' is not a valid floating point value.")
                                .arg(QString::fromUtf8(text)));
        EXPECT_EQ(instrument.FrameCount(), 0u);
        EXPECT_EQ(edtModeBottomRange->Text(), QStringLiteral("12,5"));
        EXPECT_EQ(edtModeTopRange->Text(), QString::fromUtf8(text));
        EXPECT_EQ(FontColor(edtModeBottomRange), clWindowText());
        EXPECT_EQ(Errors(), QStringLiteral("before"));
    }
    // The window works on: the same write with a readable partner goes out.
    edtModeTopRange->SetText(QStringLiteral("20"));
    Press(btnModeBottomRangeWr);
    EXPECT_EQ(instrument.Float(0x0A04), 12.5f);
}

TEST_F(ModeRangeTest, NothingHappensWhileStopped) {
    // Form created without the page being opened. Each of the twelve read and write buttons then
    // sends no frame, raises no box and leaves every text and the label unchanged, even with "abc"
    // in a partner.
    CreateForm();
    auto* edtModeBottomRange = Child<TEdit>("edtModeBottomRange");
    edtModeBottomRange->SetText(QStringLiteral("5"));
    auto* edtModeTopRange = Child<TEdit>("edtModeTopRange");
    edtModeTopRange->SetText(QStringLiteral("abc"));
    Child<TEdit>("edtModeRElSignalBottomRange")->SetText(QStringLiteral("5"));
    Child<QLabel>("lblErrors")->setText(QStringLiteral("before"));
    for (QPushButton* button :
         {Child<QPushButton>("btnModeDeadSpaceRd"), Child<QPushButton>("btnModeDeadSpaceWr"),
          Child<QPushButton>("btnModeRElSignalBottomRangeRd"),
          Child<QPushButton>("btnModeRElSignalBottomRangeWr"),
          Child<QPushButton>("btnModeRElSignalTopRangeRd"),
          Child<QPushButton>("btnModeRElSignalTopRangeWr"), Child<QPushButton>("btnModeRangeSetRd"),
          Child<QPushButton>("btnModeRangeSetWr"), Child<QPushButton>("btnModeBottomRangeRd"),
          Child<QPushButton>("btnModeBottomRangeWr"), Child<QPushButton>("btnModeTopRangeRd"),
          Child<QPushButton>("btnModeTopRangeWr")}) {
        Press(button);
    }
    EXPECT_EQ(instrument.FrameCount(), 0u);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Errors(), QStringLiteral("before"));
    EXPECT_EQ(edtModeBottomRange->Text(), QStringLiteral("5"));
    EXPECT_EQ(edtModeTopRange->Text(), QStringLiteral("abc"));
    // The set point stays empty because no read filled it.
    EXPECT_EQ(Child<TEdit>("edtModeRangeSet")->Text(), QString());
    EXPECT_EQ(FontColor(edtModeBottomRange), clWindowText());
}

// Set-point reads show NaN and the infinities as words and finite values with three decimals. For
// example, 0.0625 rounds to 0,063 and -0.0004 shows as 0,000 without a sign. 1e20f shows its exact
// value in a long exponent form.
TEST_F(ModeRangeTest, SetPointReadsShowTheDisplayRule) {
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    // The float's IEEE bit pattern, split below into the two register halves.
    auto bits = [](float value) { return std::bit_cast<std::uint32_t>(value); };
    struct {
        std::uint32_t bits;  // the high register's half, then the low one's
        const char* shown;
    } const cases[] = {
        {0xFFFFFFFFu, "NAN"},
        {0x7F800000u, "INF"},
        {0xFF800000u, "-INF"},
        {bits(12.5f), "12,500"},
        {bits(0.0625f), "0,063"},
        {bits(-0.0004f), "0,000"},
        {bits(1e20f), "1,00000002004087734E20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // The low 16 bits go into 0x0A02 and the high 16 into 0x0A03, the same order as the dead
        // zone's pair.
        instrument.SetRegister(0x0A02, static_cast<std::uint16_t>(c.bits & 0xFFFF));
        instrument.SetRegister(0x0A03, static_cast<std::uint16_t>(c.bits >> 16));
        Press(Child<QPushButton>("btnModeRangeSetRd"));
        EXPECT_EQ(Child<TEdit>("edtModeRangeSet")->Text().toStdString(), c.shown);
    }
}

// A failed read keeps the old text and turns it red. Another field's successful read clears the
// label but not this field's red; only this field's own successful read shows the new value in the
// normal colour.
TEST_F(ModeRangeTest, FailedReadKeepsTheOldTextInRedUntilItsOwnSuccess) {
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    instrument.SetFloat(0x0A06, 10.0f);
    auto* btnModeTopRangeRd = Child<QPushButton>("btnModeTopRangeRd");
    Press(btnModeTopRangeRd);
    auto* edtModeTopRange = Child<TEdit>("edtModeTopRange");
    ASSERT_EQ(edtModeTopRange->Text(), QStringLiteral("10,000"));

    instrument.SetFloat(0x0A06, 20.0f);
    // Only the next exchange goes unanswered; the reads that follow are answered again.
    instrument.MisbehaveNext({sim::Misbehaviour::Kind::Silent});
    Press(btnModeTopRangeRd);
    EXPECT_EQ(edtModeTopRange->Text(), QStringLiteral("10,000"));
    EXPECT_EQ(FontColor(edtModeTopRange), clRed());
    EXPECT_EQ(Errors(), kNoAnswer);

    // The bottom's read succeeds and empties the label, yet the top keeps its red.
    Press(Child<QPushButton>("btnModeBottomRangeRd"));
    EXPECT_EQ(Errors(), QString());
    EXPECT_EQ(FontColor(Child<TEdit>("edtModeBottomRange")), clWindowText());
    EXPECT_EQ(FontColor(edtModeTopRange), clRed());

    // The top's own read brings the 20 set above and the window-text colour.
    Press(btnModeTopRangeRd);
    EXPECT_EQ(edtModeTopRange->Text(), QStringLiteral("20,000"));
    EXPECT_EQ(FontColor(edtModeTopRange), clWindowText());
}

}  // namespace
