// The readings page against the simulated instrument: one poll tick run directly for the exact
// looks, and the poll through the window's own timer for its start and its end.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>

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

using namespace std::chrono_literals;

constexpr std::uint16_t ReadingReg = 0x0007;
constexpr std::uint16_t SelfDiagReg = 0x0005;
constexpr std::uint16_t StoredReg = 0x0006;

const QString NoAnswer = QStringLiteral("Ошибка! Нет овета!");
const QString Incomplete = QStringLiteral("Ошибка! Сообщение принято не полностью!");

const std::vector<std::string> TickFrames = {
    "01 03 00 07 00 03 B4 0A",  // reading text
    "01 03 00 05 00 01 94 0B",  // self-diagnostics flags
    "01 03 00 06 00 01 64 0B",  // stored-parameter flags
};

sim::Misbehaviour Silent() {
    return Misbehave(sim::Misbehaviour::Kind::Silent);
}

struct Lamp {
    QLabel* error;
    QLabel* noError;
    QLabel* notAvailable;
    QLabel* caption;
};

class ReadingsPage : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        instrument.SetText(ReadingReg, "12.345", 3);
        Start();
    }

    void Tick() { form->TimerDataTxtRd(nullptr); }

    std::vector<Lamp> SelfDiag() const {
        return {{Child<QLabel>("imgDataPZUerr"), Child<QLabel>("imgDataPZUnoerr"),
                 Child<QLabel>("imgDataPZUna"), Child<QLabel>("lblDataPZUerr")},
                {Child<QLabel>("imgDataOZUerr"), Child<QLabel>("imgDataOZUnoerr"),
                 Child<QLabel>("imgDataOZUna"), Child<QLabel>("lblDataOZUerr")},
                {Child<QLabel>("imgDataEEPROMerr"), Child<QLabel>("imgDataEEPROMnoerr"),
                 Child<QLabel>("imgDataEEPROMna"), Child<QLabel>("lblDataEEPROMerr")}};
    }
    std::vector<Lamp> Stored() const {
        return {{Child<QLabel>("imgDataSysParamERR"), Child<QLabel>("imgDataSysParamNOERR"),
                 Child<QLabel>("imgDataSysParamNA"), Child<QLabel>("lblDataSysParamErr")},
                {Child<QLabel>("imgDataClbrParamERR"), Child<QLabel>("imgDataClbrParamNOERR"),
                 Child<QLabel>("imgDataClbrParamNA"), Child<QLabel>("lblDataClbrParamErr")},
                {Child<QLabel>("imgDataIndParamERR"), Child<QLabel>("imgDataIndParamNOERR"),
                 Child<QLabel>("imgDataIndParamNA"), Child<QLabel>("lblDataIndParamErr")},
                {Child<QLabel>("imgDataDevNameERR"), Child<QLabel>("imgDataDevNameNOERR"),
                 Child<QLabel>("imgDataDevNameNA"), Child<QLabel>("lblDataDevNameErr")}};
    }

    // looks: one letter per indicator, E error, N no error, X not available (colour not checked).
    static void ExpectLooks(const std::vector<Lamp>& group, const std::string& looks) {
        ASSERT_EQ(group.size(), looks.size());
        for (std::size_t i = 0; i < group.size(); ++i) {
            SCOPED_TRACE("indicator " + std::to_string(i) + " of " + looks);
            const Lamp& lamp = group[i];
            const char look = looks[i];
            EXPECT_EQ(!lamp.error->isHidden(), look == 'E');
            EXPECT_EQ(!lamp.noError->isHidden(), look == 'N');
            EXPECT_EQ(!lamp.notAvailable->isHidden(), look == 'X');
            EXPECT_EQ(lamp.caption->isEnabled(), look != 'X');
            if (look == 'E') {
                EXPECT_EQ(FontColor(lamp.caption), clRed());
            }
            if (look == 'N') {
                EXPECT_EQ(FontColor(lamp.caption), clBtnText());
            }
        }
    }
};

TEST_F(ReadingsPage, AllThreeAnsweredWithClearFlags) {
    auto* lblErrors = Child<QLabel>("lblErrors");
    lblErrors->setText(QStringLiteral("старое"));
    Tick();
    EXPECT_EQ(Frames(), TickFrames);
    auto* edtDataCur = Child<TEdit>("edtDataCur");
    EXPECT_EQ(edtDataCur->Text(), QStringLiteral("12.345"));
    EXPECT_EQ(FontColor(edtDataCur), clWindowText());
    EXPECT_EQ(lblErrors->text(), QString());
    // ROM and system parameters start red in the form: a clear bit turns them to button text.
    ExpectLooks(SelfDiag(), "NNN");
    ExpectLooks(Stored(), "NNNN");
}

// The default palette draws button text and window text in the same black, so the looks above
// cannot tell the two apart; a palette that does shows which of them each look takes.
class ReadingsPageColours : public ReadingsPage {
protected:
    // In force from before SetUp creates the window until after TearDown has closed it.
    DistinctTextPalette palette_;
};

TEST_F(ReadingsPageColours, ClearBitsTakeButtonTextAndTheReadingWindowText) {
    ASSERT_NE(clBtnText(), clWindowText());
    instrument.SetRegister(SelfDiagReg, 2);
    instrument.SetRegister(StoredReg, 1);
    auto* edtDataCur = Child<TEdit>("edtDataCur");
    SetFontColor(edtDataCur, clRed());
    Tick();
    EXPECT_EQ(FontColor(edtDataCur), clWindowText());
    const std::vector<QColor> selfDiag = {clBtnText(), clRed(), clBtnText()};
    const std::vector<QColor> stored = {clRed(), clBtnText(), clBtnText(), clBtnText()};
    for (std::size_t i = 0; i < selfDiag.size(); ++i) {
        EXPECT_EQ(FontColor(SelfDiag()[i].caption), selfDiag[i]) << "self-diagnostics " << i;
    }
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(FontColor(Stored()[i].caption), stored[i]) << "stored parameters " << i;
    }

    // Not available: greyed, each in the colour its bit gave it.
    instrument.SetSilent(true);
    Tick();
    ExpectLooks(SelfDiag(), "XXX");
    ExpectLooks(Stored(), "XXXX");
    for (std::size_t i = 0; i < selfDiag.size(); ++i) {
        EXPECT_EQ(FontColor(SelfDiag()[i].caption), selfDiag[i]) << "self-diagnostics " << i;
    }
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(FontColor(Stored()[i].caption), stored[i]) << "stored parameters " << i;
    }
}

struct FlagCase {
    std::uint16_t selfDiag;
    std::uint16_t stored;
    const char* selfDiagLooks;
    const char* storedLooks;
};
void PrintTo(const FlagCase& c, std::ostream* os) {
    *os << "self-diagnostics " << c.selfDiag << ", stored " << c.stored;
}

class ReadingsFlags : public ReadingsPage, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(ReadingsFlags, EachBitLightsItsOwnIndicator) {
    const FlagCase& c = GetParam();
    instrument.SetRegister(SelfDiagReg, c.selfDiag);
    instrument.SetRegister(StoredReg, c.stored);
    Tick();
    ExpectLooks(SelfDiag(), c.selfDiagLooks);
    ExpectLooks(Stored(), c.storedLooks);
    EXPECT_EQ(Child<QLabel>("lblErrors")->text(), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Values, ReadingsFlags,
    ::testing::Values(FlagCase{7, 0, "EEE", "NNNN"},
                      FlagCase{0xFFF8, 0, "NNN", "NNNN"},  // high bits unseen
                      FlagCase{2, 1, "NEN", "ENNN"}, FlagCase{0, 2, "NNN", "NENN"},
                      FlagCase{0, 4, "NNN", "NNEN"}, FlagCase{0, 8, "NNN", "NNNE"},
                      FlagCase{0, 0xFFF0, "NNN", "NNNN"}, FlagCase{5, 0xF, "ENE", "EEEE"}));

TEST_F(ReadingsPage, FlagsOfOneTickReplaceThoseOfTheLast) {
    instrument.SetRegister(SelfDiagReg, 7);
    instrument.SetRegister(StoredReg, 0xF);
    Tick();
    instrument.SetRegister(SelfDiagReg, 2);
    instrument.SetRegister(StoredReg, 8);
    Tick();
    ExpectLooks(SelfDiag(), "NEN");
    ExpectLooks(Stored(), "NNNE");
}

struct TextCase {
    const char* name;
    std::string registers;  // the 6 bytes the instrument holds
    QString shown;
};
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadingsText : public ReadingsPage, public ::testing::WithParamInterface<TextCase> {};

TEST_P(ReadingsText, ShowsUpToTheFirstZeroAndNeverPastSix) {
    const TextCase& c = GetParam();
    instrument.SetText(ReadingReg, c.registers, 3);
    auto* edtDataCur = Child<TEdit>("edtDataCur");
    edtDataCur->SetText(QStringLiteral("прежний"));
    // Bytes left behind the reading by an earlier request must not reach the field: a name read
    // before leaves the buffer starting with a zero, so the selection keeps what stands behind it.
    instrument.SetText(0x0B00, std::string(1, '\0') + std::string(19, 'Z'), 10);
    form->ReadDevName();
    ASSERT_EQ(ByteAt(form->GetValueBuffer(), 19), 'Z');
    Tick();
    EXPECT_EQ(edtDataCur->Text(), c.shown);
    EXPECT_EQ(FontColor(edtDataCur), clWindowText());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadingsText,
    ::testing::Values(TextCase{"SixCharacters", "-123.4", QStringLiteral("-123.4")},
                      TextCase{"ZeroInFourthPlace",
                               std::string("123\0"
                                           "56",
                                           6),
                               "123"},
                      TextCase{"ZeroFirstByte",
                               std::string("\0"
                                           "23456",
                                           6),
                               QString()},
                      TextCase{"CodePage1251", "\xC3\xF0\xE0\xE4 \xB0", QStringLiteral("Град °")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadingsPage, OnlyTheReadingFails) {
    Tick();
    instrument.SetText(ReadingReg, "999999", 3);
    instrument.SetRegister(SelfDiagReg, 1);
    instrument.MisbehaveOn(ReadingReg, Silent());
    Tick();
    auto* edtDataCur = Child<TEdit>("edtDataCur");
    EXPECT_EQ(edtDataCur->Text(), QStringLiteral("12.345"));
    EXPECT_EQ(FontColor(edtDataCur), clRed());
    EXPECT_EQ(Child<QLabel>("lblErrors")->text(), NoAnswer + "\r\n");
    ExpectLooks(SelfDiag(), "ENN");
    ExpectLooks(Stored(), "NNNN");
    // Every step still asked, in order.
    EXPECT_EQ(Frames().size(), 2 * TickFrames.size());
}

TEST_F(ReadingsPage, OnlyTheStoredParameterFlagsFail) {
    instrument.SetRegister(StoredReg, 0x5);
    Tick();
    instrument.MisbehaveOn(StoredReg, Silent());
    Tick();
    EXPECT_EQ(Child<QLabel>("lblErrors")->text(),
              NoAnswer);  // the last text has no break behind it
    EXPECT_EQ(FontColor(Child<TEdit>("edtDataCur")), clWindowText());
    ExpectLooks(SelfDiag(), "NNN");
    ExpectLooks(Stored(), "XXXX");
    // Greyed in the colours of the last answer.
    const std::vector<QColor> before = {clRed(), clBtnText(), clRed(), clBtnText()};
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(FontColor(Stored()[i].caption), before[i]) << "indicator " << i;
    }
}

TEST_F(ReadingsPage, OnlyTheSelfDiagnosticsFail) {
    instrument.MisbehaveOn(SelfDiagReg, Silent());
    Tick();
    EXPECT_EQ(Child<QLabel>("lblErrors")->text(), NoAnswer + "\r\n");
    ExpectLooks(SelfDiag(), "XXX");
    ExpectLooks(Stored(), "NNNN");
    // Never answered before: the labels keep the form's colours.
    EXPECT_EQ(FontColor(Child<QLabel>("lblDataPZUerr")), clRed());
    EXPECT_EQ(FontColor(Child<QLabel>("lblDataOZUerr")), clWindowText());
}

TEST_F(ReadingsPage, AllThreeFailAndTheTextsStandInRequestOrder) {
    auto* edtDataCur = Child<TEdit>("edtDataCur");
    edtDataCur->SetText(QStringLiteral("7.5"));
    instrument.MisbehaveOn(ReadingReg, Silent());
    instrument.MisbehaveOn(SelfDiagReg, Misbehave(sim::Misbehaviour::Kind::CutAfter, 4));
    instrument.MisbehaveOn(StoredReg, Misbehave(sim::Misbehaviour::Kind::FlipCrcBit));
    Tick();
    EXPECT_EQ(Frames(), TickFrames);
    EXPECT_EQ(Child<QLabel>("lblErrors")->text(),
              NoAnswer + "\r\n" + Incomplete + "\r\n" + TfrmMain::ErrorText(ecBadCrc));
    EXPECT_EQ(edtDataCur->Text(), QStringLiteral("7.5"));
    EXPECT_EQ(FontColor(edtDataCur), clRed());
    ExpectLooks(SelfDiag(), "XXX");
    ExpectLooks(Stored(), "XXXX");
}

TEST_F(ReadingsPage, TheLineBreaksOfTheErrorLabelAreDrawnAsBreaks) {
    instrument.SetSilent(true);
    Tick();
    auto* lblErrors = Child<QLabel>("lblErrors");
    const QString text = lblErrors->text();
    ASSERT_EQ(text, NoAnswer + "\r\n" + NoAnswer + "\r\n" + NoAnswer);
    // A plain-text label draws "\r\n" exactly as "\n": no glyph for the carriage return.
    const QImage asShown = lblErrors->grab().toImage();
    lblErrors->setText(QString(text).replace("\r\n", "\n"));
    const QImage withNewlines = lblErrors->grab().toImage();
    // And the picture follows the breaks: one more empty line between the texts shows.
    lblErrors->setText(QString(text).replace("\r\n", "\n\n"));
    const QImage withEmptyLines = lblErrors->grab().toImage();
    EXPECT_EQ(asShown, withNewlines);
    EXPECT_NE(asShown, withEmptyLines);
}

TEST_F(ReadingsPage, AFailedFlagTickFollowedByAGoodOne) {
    instrument.SetSilent(true);
    Tick();
    ExpectLooks(SelfDiag(), "XXX");
    ExpectLooks(Stored(), "XXXX");
    instrument.SetSilent(false);
    instrument.SetRegister(SelfDiagReg, 4);
    instrument.SetRegister(StoredReg, 2);
    Tick();
    ExpectLooks(SelfDiag(), "NNE");
    ExpectLooks(Stored(), "NENN");
    auto* edtDataCur = Child<TEdit>("edtDataCur");
    EXPECT_EQ(edtDataCur->Text(), QStringLiteral("12.345"));
    EXPECT_EQ(FontColor(edtDataCur), clWindowText());
    EXPECT_EQ(Child<QLabel>("lblErrors")->text(), QString());
}

// Ticks that find the instrument as it was set the page to what it shows already, which is no
// change: the user's selection in the reading stays (it can be copied), and nothing of the page
// is drawn again, neither while it answers nor while it keeps failing.
TEST_F(ReadingsPage, SteadyTicksKeepTheSelectionAndDrawNothingAgain) {
    instrument.SetRegister(SelfDiagReg, 2);
    instrument.SetRegister(StoredReg, 9);
    Press(Child<TSpeedButton>("sbData"));
    PaintCounter paints;
    auto* edtDataCur = Child<TEdit>("edtDataCur");
    paints.Watch(edtDataCur);
    auto* lblErrors = Child<QLabel>("lblErrors");
    paints.Watch(lblErrors);
    for (const auto& group : {SelfDiag(), Stored()}) {
        for (const Lamp& lamp : group) {
            for (QLabel* label : {lamp.error, lamp.noError, lamp.notAvailable, lamp.caption})
                paints.Watch(label);
        }
    }
    const auto waitTicks = [this](std::size_t ticks) {
        const std::size_t target = instrument.FrameCount() + ticks * TickFrames.size();
        QTRY_VERIFY_WITH_TIMEOUT(instrument.FrameCount() >= target, 5000);
    };

    auto* StatusBar1 = Child<QStatusBar>("StatusBar1");
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "failing" : "answering");
        if (failing) {
            for (const std::uint16_t reg : {ReadingReg, SelfDiagReg, StoredReg})
                instrument.MisbehaveOn(reg, Misbehave(sim::Misbehaviour::Kind::FlipCrcBit));
        }
        // The first tick after a change shows it; from the next one on the instrument is steady.
        ASSERT_NO_FATAL_FAILURE(waitTicks(2));
        ASSERT_EQ(lblErrors->text().isEmpty(), !failing);
        edtDataCur->setSelection(1, 3);
        ASSERT_TRUE(PaintCounter::Flush(StatusBar1));
        paints.Reset();

        ASSERT_NO_FATAL_FAILURE(waitTicks(3));
        ASSERT_TRUE(PaintCounter::Flush(StatusBar1));
        EXPECT_EQ(paints.Painted(), std::vector<std::string>{});
        EXPECT_EQ(edtDataCur->selectedText(), QStringLiteral("2.3"));
        EXPECT_EQ(edtDataCur->Text(), QStringLiteral("12.345"));
        ExpectLooks(SelfDiag(), failing ? "XXX" : "NEN");
        ExpectLooks(Stored(), failing ? "XXXX" : "ENNE");
    }
}

// The poll through the window's timer: the page button binds it, Stop and a page switch end it.
TEST_F(ReadingsPage, ThePagePollsUntilStopAndNothingReachesTheLineAfter) {
    Press(Child<TSpeedButton>("sbData"));
    auto* gbData = Child<QGroupBox>("gbData");
    EXPECT_TRUE(gbData->isVisible());
    // Several ticks, each the same three requests in order.
    QTRY_VERIFY_WITH_TIMEOUT(instrument.FrameCount() >= 3 * TickFrames.size(), 3000);
    QTRY_COMPARE(Child<TEdit>("edtDataCur")->Text(), QStringLiteral("12.345"));
    instrument.SetRegister(SelfDiagReg, 1);
    auto* imgDataPZUerr = Child<QLabel>("imgDataPZUerr");
    QTRY_VERIFY(!imgDataPZUerr->isHidden());

    Stop();
    const std::size_t after = instrument.FrameCount();
    const std::vector<std::string> frames = Frames();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i], TickFrames[i % TickFrames.size()]) << "frame " << i;
    }
    // Three of the poll's periods in which no tick may come: one would send a request, or without
    // the link say so in the error label.
    const QString errors = Child<QLabel>("lblErrors")->text();
    ASSERT_TRUE(WitnessPeriods(kPollPeriod, 3));
    EXPECT_EQ(instrument.FrameCount(), after);
    EXPECT_EQ(Child<QLabel>("lblErrors")->text(), errors);
    // The page keeps its last look.
    EXPECT_TRUE(gbData->isVisible());
    EXPECT_FALSE(imgDataPZUerr->isHidden());

    // Start again with the readings button down: the poll resumes.
    Start();
    QTRY_VERIFY(instrument.FrameCount() >= after + TickFrames.size());
}

TEST_F(ReadingsPage, APageSwitchEndsThePoll) {
    Press(Child<TSpeedButton>("sbData"));
    QTRY_VERIFY_WITH_TIMEOUT(instrument.FrameCount() >= 2 * TickFrames.size(), 3000);
    Press(Child<TSpeedButton>("sbInformation"));
    const std::size_t after = instrument.FrameCount();
    ASSERT_TRUE(WitnessPeriods(kPollPeriod, 3));
    EXPECT_EQ(instrument.FrameCount(), after);
    // Whole ticks, then the information page's two reads and nothing after them.
    const std::vector<std::string> frames = Frames();
    ASSERT_GE(frames.size(), 2 * TickFrames.size() + 2);
    const std::size_t ticks = frames.size() - 2;
    EXPECT_EQ(ticks % TickFrames.size(), 0u);
    for (std::size_t i = 0; i < ticks; ++i) {
        ASSERT_EQ(frames[i], TickFrames[i % TickFrames.size()]) << "frame " << i;
    }
    EXPECT_EQ(frames[ticks].substr(0, 11), "01 03 01 00");
    EXPECT_EQ(frames[ticks + 1], "01 03 0B 00 00 0A C7 E9");
}

}  // namespace
