// The calibration page against the simulated instrument: the live reading and the two buttons
// that copy the source word into a calibration register, frames byte for byte.
#include <QApplication>
#include <QPalette>
#include <QPushButton>

#include <string>
#include <vector>

#include "platform/colours.h"
#include "platform/edit.h"
#include "platform/speedbutton.h"
#include "support/distinct_palette.h"
#include "support/paint_counter.h"
#include "support/window_fixture.h"
#include "support/witness.h"

namespace {

using Kind = sim::Misbehaviour::Kind;

// The register that each tick reads and shows in edtClbrData, as the tick tests set it with
// SetText.
constexpr std::uint16_t ReadingReg = 0x0007;
// The buttons read this register and copy its word, seeded with 0x0123 so that a copied value is
// easy to recognise.
constexpr std::uint16_t SourceReg = 0x0004;
// Seeded with 0x0777 and 0x0888, both unlike the source word, so a register still holding its seed
// shows that no write reached it.
constexpr std::uint16_t BottomReg = 0x0900;
constexpr std::uint16_t TopReg = 0x0901;

// Compared character for character with what lblErrors shows after a silent instrument, so it must
// match that text exactly as it stands.
const QString NoAnswer = QStringLiteral("Ошибка! Нет овета!");
// The exact request one tick sends; ATickReadsTheReadingText pins it, and ThePagePollsUntilStop
// uses it to pick the tick frames out of the log.
const std::string TickFrame = "01 03 00 07 00 03 B4 0A";
// The read that each calibration button sends first, before any write.
const std::string SourceRead = "01 03 00 04 00 01 C5 CB";

class CalibrationPage : public WindowFixture {
protected:
    // Seeds the four registers, then opens the line; the first test's single expected frame shows
    // that Start itself sends nothing to the instrument.
    void SetUp() override {
        WindowFixture::SetUp();
        // The base SetUp asserts on the temporary folder and returns early on failure; going on to
        // Start would then work against a half-built fixture.
        if (HasFatalFailure())
            return;
        instrument.SetText(ReadingReg, "123456", 3);
        instrument.SetRegister(SourceReg, 0x0123);
        instrument.SetRegister(BottomReg, 0x0777);
        instrument.SetRegister(TopReg, 0x0888);
        Start();
    }
    // Runs one tick at once by calling the timer's handler with no sender, so a test knows exactly
    // how many ticks ran without waiting out the poll period.
    void Tick() { form->TimerClbrRd(nullptr); }
};

// Seeds a stale label text and a red field, so the test proves that a good tick clears the one and
// resets the other.
TEST_F(CalibrationPage, ATickReadsTheReadingText) {
    auto* lblErrors = Child<QLabel>("lblErrors");
    lblErrors->setText(QStringLiteral("старое"));
    auto* edtClbrData = Child<TEdit>("edtClbrData");
    SetFontColor(edtClbrData, clRed());
    Tick();
    EXPECT_EQ(Frames(), std::vector<std::string>{TickFrame});
    EXPECT_EQ(edtClbrData->Text(), QStringLiteral("123456"));
    EXPECT_EQ(FontColor(edtClbrData), clWindowText());
    EXPECT_EQ(lblErrors->text(), QString());
}

// The separate literals keep "\0" from swallowing the digits as an octal escape; the second case
// starts with a zero byte, so nothing is shown.
TEST_F(CalibrationPage, TheReadingStopsAtItsFirstZeroByte) {
    const std::vector<std::pair<std::string, QString>> cases = {
        {std::string("1234\0\0", 6), "1234"},
        {std::string("\0"
                     "23456",
                     6),
         QString()},
    };
    auto* edtClbrData = Child<TEdit>("edtClbrData");
    for (const auto& [registers, shown] : cases) {
        instrument.SetText(ReadingReg, registers, 3);
        // Preset each time, so an empty result cannot be mistaken for a field that the tick left
        // alone.
        edtClbrData->SetText(QStringLiteral("прежний"));
        Tick();
        EXPECT_EQ(edtClbrData->Text(), shown);
    }
}

// The first tick shows "123456"; the second is silenced, so the new text stays unread and the old
// one turns red; the third shows "654321".
TEST_F(CalibrationPage, AFailedTickKeepsTheTextInRedUntilTheNextGoodOne) {
    Tick();
    instrument.SetText(ReadingReg, "654321", 3);
    instrument.MisbehaveNext(Misbehave(Kind::Silent));
    Tick();
    auto* edtClbrData = Child<TEdit>("edtClbrData");
    EXPECT_EQ(edtClbrData->Text(), QStringLiteral("123456"));
    EXPECT_EQ(FontColor(edtClbrData), clRed());
    auto* lblErrors = Child<QLabel>("lblErrors");
    EXPECT_EQ(lblErrors->text(), NoAnswer);
    Tick();
    EXPECT_EQ(edtClbrData->Text(), QStringLiteral("654321"));
    EXPECT_EQ(FontColor(edtClbrData), clWindowText());
    EXPECT_EQ(lblErrors->text(), QString());
}

// One calibration button: the register it writes, the other register that must keep its seed, and
// the exact write frame.
struct ButtonCase {
    const char* name;
    const char* button;  // its object name
    std::uint16_t target;
    std::uint16_t untouched;
    std::string write;
};
// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const ButtonCase& c, std::ostream* os) {
    *os << c.name;
}

class CalibrationButton : public CalibrationPage, public ::testing::WithParamInterface<ButtonCase> {
protected:
    QPushButton* Button() const { return Child<QPushButton>(GetParam().button); }
};

TEST_P(CalibrationButton, CopiesTheSourceWordUnchanged) {
    const ButtonCase& c = GetParam();
    auto* lblErrors = Child<QLabel>("lblErrors");
    lblErrors->setText(QStringLiteral("старое"));
    SetFontColor(Button(), clRed());
    Press(Button());
    // Exactly two frames, read then write; for Bottom the untouched register is TopReg, so the
    // check expects its seed 0x0888.
    EXPECT_EQ(Frames(), (std::vector<std::string>{SourceRead, c.write}));
    EXPECT_EQ(instrument.Register(c.target), 0x0123);
    EXPECT_EQ(instrument.Register(c.untouched), c.untouched == BottomReg ? 0x0777 : 0x0888);
    EXPECT_EQ(FontColor(Button()), clWindowText());
    EXPECT_EQ(lblErrors->text(), QString());
}

TEST_P(CalibrationButton, SendsNothingWhileStopped) {
    Stop();
    auto* lblErrors = Child<QLabel>("lblErrors");
    lblErrors->setText(QStringLiteral("старое"));
    // The colour is captured rather than assumed, so the check holds whatever the palette draws
    // captions in.
    const QColor colour = FontColor(Button());
    Press(Button());
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(lblErrors->text(), QStringLiteral("старое"));
    EXPECT_EQ(FontColor(Button()), colour);
}

INSTANTIATE_TEST_SUITE_P(Buttons, CalibrationButton,
                         ::testing::Values(ButtonCase{"Bottom", "btnClbrBottom", BottomReg, TopReg,
                                                      "01 10 09 00 00 01 02 01 23 7F 19"},
                                           ButtonCase{"Top", "btnClbrTop", TopReg, BottomReg,
                                                      "01 10 09 01 00 01 02 01 23 7E C8"}),
                         [](const auto& info) { return std::string(info.param.name); });

// frames is 1 where the read fails, because no write follows it, and 2 where the write itself
// fails; result goes through TfrmMain::ErrorText.
struct FailureCase {
    const char* name;
    std::uint16_t failingReg;
    sim::Misbehaviour misbehaviour;
    std::size_t frames;  // what reached the instrument
    int result;          // the failure shown
};
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class CalibrationFailure : public CalibrationPage,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CalibrationFailure, MarksTheButtonAndNeverWritesAWordItDidNotGet) {
    const FailureCase& c = GetParam();
    // The fault is tied to one register, so only the request touching it misbehaves; every case
    // presses the Bottom button.
    instrument.MisbehaveOn(c.failingReg, c.misbehaviour);
    auto* btnClbrTop = Child<QPushButton>("btnClbrTop");
    const QColor otherColour = FontColor(btnClbrTop);
    auto* btnClbrBottom = Child<QPushButton>("btnClbrBottom");
    Press(btnClbrBottom);
    const std::vector<std::string> frames = Frames();
    // Asserted before frames[0] is read, so a short log ends the test instead of indexing past its
    // end.
    ASSERT_EQ(frames.size(), c.frames);
    EXPECT_EQ(frames[0], SourceRead);
    // Where the read fails the word never arrived, so the bottom register must keep its seed.
    if (c.failingReg == SourceReg) {
        EXPECT_EQ(instrument.Register(BottomReg), 0x0777);
    }
    EXPECT_EQ(FontColor(btnClbrBottom), clRed());
    // Only the pressed button turns red; the other button's caption keeps its own colour.
    EXPECT_EQ(FontColor(btnClbrTop), otherColour);
    EXPECT_EQ(Child<QLabel>("lblErrors")->text(), TfrmMain::ErrorText(c.result));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CalibrationFailure,
    ::testing::Values(
        FailureCase{"SilentRead", SourceReg, Misbehave(Kind::Silent), 1, ecNoAnswer},
        FailureCase{"DamagedRead", SourceReg, Misbehave(Kind::FlipCrcBit), 1, ecBadCrc},
        FailureCase{"ShortRead", SourceReg, Misbehave(Kind::CutAfter, 5), 1, ecIncomplete},
        FailureCase{"SilentWrite", BottomReg, Misbehave(Kind::Silent), 2, ecNoAnswer}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalibrationPage, TheSilentReadShowsTheNoAnswerText) {
    instrument.MisbehaveOn(SourceReg, Misbehave(Kind::Silent));
    Press(Child<QPushButton>("btnClbrTop"));
    EXPECT_EQ(Child<QLabel>("lblErrors")->text(), NoAnswer);
    EXPECT_EQ(Frames(), std::vector<std::string>{SourceRead});
}

// MisbehaveNext silences only the next request, the button's read; the tick after it succeeds and
// clears the label.
TEST_F(CalibrationPage, TheNextTickReplacesAButtonsTextButItsCaptionStaysRed) {
    instrument.MisbehaveNext(Misbehave(Kind::Silent));
    auto* btnClbrBottom = Child<QPushButton>("btnClbrBottom");
    Press(btnClbrBottom);
    auto* lblErrors = Child<QLabel>("lblErrors");
    ASSERT_EQ(lblErrors->text(), NoAnswer);
    Tick();
    EXPECT_EQ(lblErrors->text(), QString());
    EXPECT_EQ(FontColor(btnClbrBottom), clRed());
    // Only the button's own next success restores it.
    Press(btnClbrBottom);
    EXPECT_EQ(FontColor(btnClbrBottom), clWindowText());
    EXPECT_EQ(instrument.Register(BottomReg), 0x0123);
}

// The default palette draws button text and window text in the same black; a palette that
// tells them apart shows that a restored caption takes the window-text colour, as the field does.
class CalibrationPageColours : public CalibrationPage {
protected:
    // In force from before SetUp creates the window until after TearDown has closed it.
    DistinctTextPalette palette_;
};

TEST_F(CalibrationPageColours, SuccessRestoresTheWindowTextColour) {
    // Without a palette that tells the two colours apart, the checks below could not show which
    // role the restored colour came from.
    ASSERT_NE(clBtnText(), clWindowText());
    instrument.MisbehaveNext(Misbehave(Kind::Silent));
    // The first tick fails and reddens the field; the second succeeds and must restore it.
    Tick();
    auto* edtClbrData = Child<TEdit>("edtClbrData");
    ASSERT_EQ(FontColor(edtClbrData), clRed());
    Tick();
    EXPECT_EQ(FontColor(edtClbrData), clWindowText());

    for (QPushButton* button :
         {Child<QPushButton>("btnClbrBottom"), Child<QPushButton>("btnClbrTop")}) {
        instrument.MisbehaveNext(Misbehave(Kind::Silent));
        Press(button);
        ASSERT_EQ(FontColor(button), clRed());
        Press(button);
        EXPECT_EQ(FontColor(button), clWindowText());
        EXPECT_EQ(button->palette().color(QPalette::Active, QPalette::ButtonText), clWindowText())
            << "the caption is drawn in the button-text role";
    }
}

// Ticks that find the reading as it was set the field to what it shows already, which is no
// change: the user's selection stays, and neither the field nor the error label is drawn again,
// while the instrument answers and while it keeps failing.
TEST_F(CalibrationPage, SteadyTicksKeepTheSelectionAndDrawNothingAgain) {
    // Shows the calibration page so the page's own poll drives the ticks here, not Tick().
    Press(Child<TSpeedButton>("sbCalibration"));
    PaintCounter paints;
    auto* edtClbrData = Child<TEdit>("edtClbrData");
    paints.Watch(edtClbrData);
    paints.Watch(Child<QLabel>("lblErrors"));
    // Waits until the given number of further frames has come, since each tick sends one request.
    const auto waitTicks = [this](std::size_t ticks) {
        const std::size_t target = instrument.FrameCount() + ticks;
        QTRY_VERIFY_WITH_TIMEOUT(instrument.FrameCount() >= target, 5000);
    };
    auto* StatusBar1 = Child<QStatusBar>("StatusBar1");
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "failing" : "answering");
        // FlipCrcBit on the reading makes every later tick fail, so this pass checks steady
        // failure rather than steady answers.
        if (failing)
            instrument.MisbehaveOn(ReadingReg, Misbehave(Kind::FlipCrcBit));
        ASSERT_NO_FATAL_FAILURE(waitTicks(2));
        ASSERT_EQ(FontColor(edtClbrData), failing ? clRed() : clWindowText());
        // Selects "345" of "123456", which a rewrite of the field would lose.
        edtClbrData->setSelection(2, 3);
        // Reset comes only after the flush, so repaints from the settling ticks and the selection
        // change are not counted against the steady ones.
        ASSERT_TRUE(PaintCounter::Flush(StatusBar1));
        paints.Reset();

        ASSERT_NO_FATAL_FAILURE(waitTicks(3));
        ASSERT_TRUE(PaintCounter::Flush(StatusBar1));
        EXPECT_EQ(paints.Painted(), std::vector<std::string>{});
        EXPECT_EQ(edtClbrData->selectedText(), QStringLiteral("345"));
        EXPECT_EQ(edtClbrData->Text(), QStringLiteral("123456"));
    }
}

TEST_F(CalibrationPage, ThePagePollsUntilStop) {
    // The leading spaces must reach the field as sent, which shows that the page does not trim the
    // reading.
    instrument.SetText(ReadingReg, "  42.0", 3);
    Press(Child<TSpeedButton>("sbCalibration"));
    auto* gbCalibration = Child<QGroupBox>("gbCalibration");
    EXPECT_TRUE(gbCalibration->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(instrument.FrameCount() >= 3, 3000);
    QTRY_COMPARE(Child<TEdit>("edtClbrData")->Text(), QStringLiteral("  42.0"));
    // A button between two ticks: its requests run whole, the poll goes on after them.
    Press(Child<QPushButton>("btnClbrTop"));
    EXPECT_EQ(instrument.Register(TopReg), 0x0123);
    const std::size_t afterPress = instrument.FrameCount();
    QTRY_VERIFY(instrument.FrameCount() > afterPress);

    Stop();
    const std::size_t after = instrument.FrameCount();
    // Three of the poll's periods in which no tick may come: one would send a request, or without
    // the link say so in the error label.
    const QString errors = Child<QLabel>("lblErrors")->text();
    // Waits out three poll periods by counting a witness timer instead of sleeping a fixed time.
    ASSERT_TRUE(WitnessPeriods(kPollPeriod, 3));
    EXPECT_EQ(instrument.FrameCount(), after);
    EXPECT_EQ(Child<QLabel>("lblErrors")->text(), errors);
    // Every frame is a tick's, but for the button's read and write.
    std::vector<std::string> others;
    for (const std::string& frame : Frames()) {
        if (frame != TickFrame)
            others.push_back(frame);
    }
    // Removing the tick frames must leave exactly the button's read and its write to TopReg, in
    // that order.
    EXPECT_EQ(others, (std::vector<std::string>{SourceRead, "01 10 09 01 00 01 02 01 23 7E C8"}));
    // Stop ends the poll but leaves the page shown.
    EXPECT_TRUE(gbCalibration->isVisible());
}

}  // namespace
