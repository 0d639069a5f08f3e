// The mode page's display settings and the read of the whole page, against the simulated
// instrument.
#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/colours.h"
#include "platform/edit.h"
#include "platform/maskedit.h"
#include "platform/radiobutton.h"
#include "platform/radiogroup.h"
#include "platform/speedbutton.h"
#include "support/looks.h"
#include "support/mode_page_fixture.h"

namespace {

using Strings = std::vector<std::string>;
using sim::Misbehaviour;

// Text the error line shows after a request the instrument never answers, as in the silent
// brightness and unit reads below.
const QString kNoAnswer = QStringLiteral("Ошибка! Нет овета!");
// Text the error line shows when a write is refused before any frame is sent, as with no
// decimal-point position selected.
const QString kBadParams = QStringLiteral("Ошибка! Неправильные параметры!");

// The eleven reads of the page, in their order.
const Strings kPageRead = {
    "01 03 0A 00 00 02 C7 D3",  // dead zone
    "01 03 0A 0D 00 01 16 11",  // brightness
    "01 03 0A 08 00 02 46 11",  // real-signal bottom
    "01 03 0A 0A 00 02 E7 D1",  // real-signal top
    "01 03 0A 0C 00 01 47 D1",  // decimal point
    "01 03 0A 02 00 02 66 13",  // set point
    "01 03 0A 04 00 02 86 12",  // demanded bottom
    "01 03 0A 06 00 02 27 D2",  // demanded top
    "01 03 0A 0E 00 03 67 D0",  // unit
    "01 03 0A 11 00 01 D7 D7",  // scale type
    "01 03 0A 12 00 01 27 D7",  // blink flag
};

// Fixture for the mode page; Errors reads the form's error label, which each test compares against
// kNoAnswer, kBadParams, an empty string or a planted "before".
class ModeDisplayTest : public ModePageFixture {
protected:
    QString Errors() const { return Child<QLabel>("lblErrors")->text(); }
};

// Each frame in kPageRead is a Modbus RTU read of holding registers: slave 01, function 03, start
// address, register count, then CRC. For example, "01 03 0A 0E 00 03" asks three registers from
// 0x0A0E for the unit.
TEST_F(ModeDisplayTest, PageReadAsksElevenParametersInItsOrder) {
    instrument.SetRegister(0x0A0D, 1);
    // A decimal-point value of 1 selects position 2; the tests below also show 3 selecting
    // position 4.
    instrument.SetRegister(0x0A0C, 1);
    // The unit is three registers, six characters; the two-character "mA" shows right-aligned
    // behind four spaces.
    instrument.SetText(0x0A0E, "mA", 3);
    instrument.SetRegister(0x0A11, 2);
    instrument.SetRegister(0x0A12, 1);
    ASSERT_NO_FATAL_FAILURE(Start());
    // Start's own traffic is dropped, so Frames holds only what the sbMode press sends.
    instrument.ClearFrames();
    Press(Child<TSpeedButton>("sbMode"));
    EXPECT_EQ(Frames(), kPageRead);
    EXPECT_EQ(form->GetCurrentPage(), Child<QGroupBox>("gbMode"));
    EXPECT_EQ(Child<QSlider>("TrackBarBrightness")->value(), 1);
    EXPECT_EQ(SelectedPosition(), 2);
    EXPECT_EQ(Child<TMaskEdit>("edtModeUnit")->Text(), QStringLiteral("    mA"));
    EXPECT_EQ(Child<TRadioGroup>("rgModeScaleType")->ItemIndex(), 2);
    EXPECT_TRUE(Child<QCheckBox>("checkModeBlink")->isChecked());
    EXPECT_EQ(Errors(), QString());
}

TEST_F(ModeDisplayTest, PageReadWithoutALinkChangesNothing) {
    CreateForm();
    // The planted "before" would be overwritten by any read's outcome, even an empty one, so its
    // survival proves no read ran.
    Child<QLabel>("lblErrors")->setText(QStringLiteral("before"));
    form->ReadModePage();
    EXPECT_EQ(instrument.FrameCount(), 0u);
    EXPECT_EQ(Errors(), QStringLiteral("before"));
    EXPECT_EQ(Child<TEdit>("edtModeTopRange")->Text(), QString());
    EXPECT_EQ(SelectedPosition(), 0);
}

TEST_F(ModeDisplayTest, PageReadWhereAllButTheBlinkReadFail) {
    instrument.SetRegister(0x0A0D, 1);
    instrument.SetRegister(0x0A0C, 1);
    instrument.SetRegister(0x0A11, 2);
    // Opening the page once first sets position 2, so the later check of SelectedPosition shows
    // the failed read cleared it.
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    ASSERT_EQ(SelectedPosition(), 2);

    // The first ten frames of kPageRead, every read but the blink, go unanswered; the eleventh,
    // the blink read, is answered.
    instrument.MisbehaveNext({Misbehaviour::Kind::Silent}, 10);
    Press(Child<TSpeedButton>("sbMode"));
    ASSERT_EQ(Frames(), kPageRead);
    // Ten failures still leave the error line empty, while a failing blink read alone leaves
    // kNoAnswer there: the line ends with the outcome of the last read.
    EXPECT_EQ(Errors(), QString());
    auto* rgModeScaleType = Child<TRadioGroup>("rgModeScaleType");
    // The eight fields whose failed read marks them red; brightness is left out and checked on its
    // own below.
    for (QWidget* field : {static_cast<QWidget*>(Child<TMaskEdit>("edtModeDeadSpace")),
                           static_cast<QWidget*>(Child<TEdit>("edtModeRElSignalBottomRange")),
                           static_cast<QWidget*>(Child<TEdit>("edtModeRElSignalTopRange")),
                           static_cast<QWidget*>(Child<TEdit>("edtModeRangeSet")),
                           static_cast<QWidget*>(Child<TEdit>("edtModeBottomRange")),
                           static_cast<QWidget*>(Child<TEdit>("edtModeTopRange")),
                           static_cast<QWidget*>(Child<TMaskEdit>("edtModeUnit")),
                           static_cast<QWidget*>(rgModeScaleType)}) {
        EXPECT_EQ(FontColor(field), clRed()) << field->objectName().toStdString();
    }
    // A failed scale-type read leaves no item selected rather than the item from the earlier read.
    EXPECT_EQ(rgModeScaleType->ItemIndex(), -1);
    EXPECT_EQ(SelectedPosition(), 0);
    // The failed decimal-point read cleared the radios without running their action.
    EXPECT_EQ(form->GetTopRangeMax(), 999.9);
    auto* TrackBarBrightness = Child<QSlider>("TrackBarBrightness");
    EXPECT_EQ(TrackBarBrightness->value(), 1);
    // A failed brightness read neither changes the track bar nor marks it red, unlike the other
    // fields.
    EXPECT_NE(FontColor(TrackBarBrightness), clRed());
    EXPECT_EQ(FontColor(Child<QCheckBox>("checkModeBlink")), clWindowText());
    EXPECT_EQ(form->GetCurrentPage(), Child<QGroupBox>("gbMode"));
}

TEST_F(ModeDisplayTest, PageReadWhereOnlyTheBlinkReadFails) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Only frames for register 0x0A12, the blink flag, go unanswered; the other ten reads succeed.
    instrument.MisbehaveOn(0x0A12, {Misbehaviour::Kind::Silent});
    Press(Child<TSpeedButton>("sbMode"));
    EXPECT_EQ(Errors(), kNoAnswer);
    EXPECT_EQ(FontColor(Child<QCheckBox>("checkModeBlink")), clRed());
    EXPECT_EQ(FontColor(Child<TEdit>("edtModeTopRange")), clWindowText());
    EXPECT_EQ(form->GetCurrentPage(), Child<QGroupBox>("gbMode"));
}

TEST_F(ModeDisplayTest, BrightnessIsHeldByTheTrackBar) {
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    auto* btnModeBrightnessRd = Child<QPushButton>("btnModeBrightnessRd");
    auto* TrackBarBrightness = Child<QSlider>("TrackBarBrightness");
    // The read of 5 shows as 2 because the slider keeps its value within its range, whose top here
    // is 2.
    for (auto [value, shown] : {std::pair{0, 0}, {2, 2}, {5, 2}, {1, 1}}) {
        instrument.SetRegister(0x0A0D, static_cast<std::uint16_t>(value));
        Press(btnModeBrightnessRd);
        EXPECT_EQ(TrackBarBrightness->value(), shown) << value;
    }
    TrackBarBrightness->setValue(2);
    instrument.ClearFrames();
    Press(Child<QPushButton>("btnModeBrightnessWr"));
    // Function 0x10 writes one register at 0x0A0D: byte count 02, value 00 02, then CRC.
    EXPECT_EQ(Frames(), Strings{"01 10 0A 0D 00 01 02 00 02 8C 8C"});
    EXPECT_EQ(instrument.Register(0x0A0D), 2);

    // While silent, the read keeps the old value 2 and sets kNoAnswer, but leaves the track bar's
    // colour alone.
    instrument.SetSilent(true);
    Press(btnModeBrightnessRd);
    EXPECT_EQ(Errors(), kNoAnswer);
    EXPECT_EQ(TrackBarBrightness->value(), 2);
    EXPECT_NE(FontColor(TrackBarBrightness), clRed());
}

// A click on the track bar beside its handle moves it one page (one step of brightness) toward
// the click, wherever in the bar's height it lands: above the groove line, on it, or in the tick
// area below it. A click that moved nothing would leave the old value for the next write.
TEST_F(ModeDisplayTest, AClickBesideTheHandleMovesTheTrackBarOnePage) {
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    auto* bar = Child<QSlider>("TrackBarBrightness");
    // The click points sit a few pixels inside the bar's edges, far from the handle at either end
    // of the range.
    const int left = 3;
    const int right = bar->width() - 4;
    const int top = 1;
    const int bottom = bar->height() - 2;
    struct Case {
        const char* where;
        int from;
        QPoint at;
        bool onGroove;  // the point lies on the groove line as drawn
        int to;
    };
    // The groove is recomputed on each use because its place may follow the current value and
    // style state.
    const auto groove = [bar] {
        const auto option = looks::StyleOption<QSlider, QStyleOptionSlider>(bar);
        return bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove,
                                            bar);
    };
    // The groove's vertical centre lies on the drawn groove line, so clicks at this height count
    // as on the groove.
    const int line = groove().center().y();
    const Case cases[] = {
        {"below the groove, right of the handle", 0, {right, bottom}, false, 1},
        {"below the groove, right of the handle, once more", 1, {right, bottom}, false, 2},
        {"above the groove, left of the handle", 2, {left, top}, false, 1},
        {"above the groove, right of the handle", 1, {right, top}, false, 2},
        {"below the groove, left of the handle", 1, {left, bottom}, false, 0},
        {"on the groove, right of the handle", 0, {right, line}, true, 1},
        {"on the groove, left of the handle", 2, {left, line}, true, 1},
    };
    for (const Case& c : cases) {
        bar->setValue(c.from);
        const auto option = looks::StyleOption<QSlider, QStyleOptionSlider>(bar);
        const QRect handle =
            bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar);
        // A click on the handle would start a drag, not a page step, so each point must miss it.
        ASSERT_FALSE(handle.contains(c.at))
            << c.where << ": on the handle " << looks::Rect(handle).toStdString();
        // Checks that each case's onGroove label holds for the real style geometry, so the cases
        // cover both kinds of click.
        ASSERT_EQ(groove().contains(c.at), c.onGroove)
            << c.where << ": groove " << looks::Rect(groove()).toStdString();
        // Each case sets its own starting value, so the cases do not depend on one another's
        // results.
        QTest::mouseClick(bar, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(bar->value(), c.to) << c.where;
    }

    // The write sends what the last click showed.
    Press(Child<QPushButton>("btnModeBrightnessWr"));
    EXPECT_EQ(Errors(), QString());
    // The last case ends at 1, so the write stores 1.
    EXPECT_EQ(instrument.Register(0x0A0D), 1);
}

TEST_F(ModeDisplayTest, DecimalPointValuesSelectTheirPosition) {
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    instrument.SetRegister(0x0A0C, 1);
    auto* btnModeDecimalPointPosRd = Child<QPushButton>("btnModeDecimalPointPosRd");
    // A value of 1 selects position 2, with a top-range limit of 999.9.
    Press(btnModeDecimalPointPosRd);
    ASSERT_EQ(SelectedPosition(), 2);
    EXPECT_EQ(form->GetTopRangeMax(), 999.9);

    // Values without a position leave the radios, and still count as read.
    for (std::uint16_t value : {4, 65535}) {
        Child<QLabel>("lblErrors")->setText(QStringLiteral("before"));
        // 65535 is the largest register value; like 4 it has no position and still clears the
        // error line.
        instrument.SetRegister(0x0A0C, value);
        Press(btnModeDecimalPointPosRd);
        EXPECT_EQ(SelectedPosition(), 2) << value;
        EXPECT_EQ(Errors(), QString()) << value;
    }

    // A top of 50 disables the leftmost position; a read of 3 selects it all the same.
    Child<TEdit>("edtModeTopRange")->SetText(QStringLiteral("50"));
    auto* radioModeDecimalPointPos4 = Child<QRadioButton>("radioModeDecimalPointPos4");
    ASSERT_FALSE(radioModeDecimalPointPos4->isEnabled());
    instrument.SetRegister(0x0A0C, 3);
    Press(btnModeDecimalPointPosRd);
    // Value 3 maps to position 4 and the limit 9.999, whether or not that radio is enabled.
    EXPECT_EQ(SelectedPosition(), 4);
    EXPECT_FALSE(radioModeDecimalPointPos4->isEnabled());
    EXPECT_EQ(form->GetTopRangeMax(), 9.999);
}

TEST_F(ModeDisplayTest, DecimalPointWriteSendsTheSelectedPosition) {
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    SetChecked(Child<QRadioButton>("radioModeDecimalPointPos3"), true);
    Press(Child<QPushButton>("btnModeDecimalPointPosWr"));
    // Position 3 goes out as the value 2 (data bytes 00 02), the inverse of the read mapping.
    EXPECT_EQ(Frames(), Strings{"01 10 0A 0C 00 01 02 00 02 8D 5D"});
    EXPECT_EQ(SelectedPosition(), 3);
    EXPECT_EQ(Errors(), QString());
}

TEST_F(ModeDisplayTest, DecimalPointWriteWithoutAPositionIsRefused) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Right after start nothing is selected.
    auto* btnModeDecimalPointPosWr = Child<QPushButton>("btnModeDecimalPointPosWr");
    // With no position selected the write sends nothing and reports kBadParams.
    Press(btnModeDecimalPointPosWr);
    EXPECT_EQ(instrument.FrameCount(), 0u);
    EXPECT_EQ(Errors(), kBadParams);

    // After a failed read: every position cleared, the limit as it was.
    SetChecked(Child<QRadioButton>("radioModeDecimalPointPos2"), true);
    // Only the next frame, the decimal-point read, goes unanswered.
    instrument.MisbehaveNext({Misbehaviour::Kind::Silent});
    Press(Child<QPushButton>("btnModeDecimalPointPosRd"));
    EXPECT_EQ(SelectedPosition(), 0);
    EXPECT_EQ(form->GetTopRangeMax(), 999.9);
    EXPECT_EQ(Errors(), kNoAnswer);
    instrument.ClearFrames();
    Press(btnModeDecimalPointPosWr);
    EXPECT_EQ(instrument.FrameCount(), 0u);
    EXPECT_EQ(Errors(), kBadParams);
}

TEST_F(ModeDisplayTest, UnitTextsTravelInTheirSixPositions) {
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    // Writing the field as the window starts sends six spaces.
    auto* btnModeUnitWr = Child<QPushButton>("btnModeUnitWr");
    // An untouched field reads back from the instrument as six spaces across three registers.
    Press(btnModeUnitWr);
    EXPECT_EQ(instrument.Text(0x0A0E, 3), "      ");

    instrument.SetText(0x0A0E, "AB", 3);
    auto* btnModeUnitRd = Child<QPushButton>("btnModeUnitRd");
    Press(btnModeUnitRd);
    auto* edtModeUnit = Child<TMaskEdit>("edtModeUnit");
    EXPECT_EQ(edtModeUnit->Text(), QStringLiteral("    AB"));
    instrument.ClearFrames();
    Press(btnModeUnitWr);
    // Each register carries two characters with the later one in its high byte: the text "    AB"
    // goes as 20 20, 20 20, 42 41.
    EXPECT_EQ(Frames(), Strings{"01 10 0A 0E 00 03 06 20 20 20 20 42 41 DA 90"});
    EXPECT_EQ(edtModeUnit->Text(), QStringLiteral("    AB"));

    // Six characters of code page 1251: "кгс/см".
    instrument.SetText(0x0A0E, "\xEA\xE3\xF1/\xF1\xEC", 3);
    Press(btnModeUnitRd);
    EXPECT_EQ(edtModeUnit->Text(), QStringLiteral("кгс/см"));
    // The stored text is cleared first, so the bytes found after the write can only have come from
    // it.
    instrument.SetText(0x0A0E, "", 3);
    Press(btnModeUnitWr);
    EXPECT_EQ(instrument.Text(0x0A0E, 3), "\xEA\xE3\xF1/\xF1\xEC");
    EXPECT_EQ(FontColor(edtModeUnit), clWindowText());

    // A silent read keeps the last text shown and marks the field red.
    instrument.SetSilent(true);
    Press(btnModeUnitRd);
    EXPECT_EQ(edtModeUnit->Text(), QStringLiteral("кгс/см"));
    EXPECT_EQ(FontColor(edtModeUnit), clRed());
}

// A unit read and written back unedited reaches the instrument as it came, byte for byte, for
// every byte but zero. A shorter unit stands right-aligned in the six positions, so it goes
// back behind spaces: a blank position and a space byte are one and the same.
TEST_F(ModeDisplayTest, EveryByteOfAUnitGoesBackInItsPlace) {
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    // The six bytes of the last write as the instrument holds them, in text order.
    const auto written = [this] {
        const auto frames = instrument.Frames();
        // A write of three registers is 15 bytes: slave, function, two address bytes, two count
        // bytes, byte count, six data bytes and two CRC bytes; anything else yields an empty
        // string.
        if (frames.empty() || frames.back().bytes.size() != 15)
            return std::string();
        const sim::Bytes& f = frames.back().bytes;
        std::string bytes;
        // Data bytes sit at offsets 7 to 12; swapping each pair restores text order, so 20 20 20
        // 20 42 41 gives "    AB".
        for (std::size_t i = 7; i < 13; i += 2)
            bytes += {static_cast<char>(f[i + 1]), static_cast<char>(f[i])};
        return bytes;
    };
    // Every byte value from 1 to 255 is tried; zero is left out, as the comment above the test
    // says.
    for (int b = 1; b < 256; ++b) {
        const char c = static_cast<char>(b);
        // The three units are six copies of the byte, the byte mixed with letters and a space, and
        // the byte alone, which returns behind five spaces.
        const struct {
            std::string sent;
            std::string back;
        } cases[] = {
            {std::string(6, c), std::string(6, c)},
            {std::string{c, 'm', ' ', c, 'A', c}, std::string{c, 'm', ' ', c, 'A', c}},
            {std::string{c}, std::string("     ") + c},
        };
        for (const auto& unit : cases) {
            SCOPED_TRACE("byte " + std::to_string(b) + ", unit of " +
                         std::to_string(unit.sent.size()));
            instrument.SetText(0x0A0E, unit.sent, 3);
            Press(Child<QPushButton>("btnModeUnitRd"));
            ASSERT_EQ(Errors(), QString());
            instrument.ClearFrames();
            Press(Child<QPushButton>("btnModeUnitWr"));
            EXPECT_EQ(written(), unit.back);
            // The field's text, encoded back to code page 1251, must equal the same bytes the
            // instrument received.
            EXPECT_EQ(ToCp1251(Child<TMaskEdit>("edtModeUnit")->Text()).toStdString(), unit.back);
        }
    }
}

TEST_F(ModeDisplayTest, ScaleTypeSelectsItsItem) {
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    auto* rgModeScaleType = Child<TRadioGroup>("rgModeScaleType");
    // Nine has no item, so the item 3 from the previous read stays selected.
    for (auto [value, item] : {std::pair{3, 3}, {9, 3}, {1, 1}}) {
        instrument.SetRegister(0x0A11, static_cast<std::uint16_t>(value));
        Press(Child<QPushButton>("btnModeScaleTypeRd"));
        EXPECT_EQ(rgModeScaleType->ItemIndex(), item) << value;
    }
    EXPECT_EQ(rgModeScaleType->Items().value(1), QStringLiteral("реальный электрический сигнал"));

    instrument.ClearFrames();
    auto* btnModeScaleTypeWr = Child<QPushButton>("btnModeScaleTypeWr");
    Press(btnModeScaleTypeWr);
    // The selected item 1 goes out as the value 1 to register 0x0A11.
    EXPECT_EQ(Frames(), Strings{"01 10 0A 11 00 01 02 00 01 CE D1"});

    // A failed write leaves nothing selected, so the button then does nothing.
    instrument.SetSilent(true);
    // The silent write clears the selection and marks the group red.
    Press(btnModeScaleTypeWr);
    EXPECT_EQ(rgModeScaleType->ItemIndex(), -1);
    EXPECT_EQ(FontColor(rgModeScaleType), clRed());
    EXPECT_EQ(Errors(), kNoAnswer);
    instrument.SetSilent(false);
    instrument.ClearFrames();
    Child<QLabel>("lblErrors")->setText(QStringLiteral("before"));
    // With nothing selected the write sends nothing and leaves the error line as it was, unlike
    // the decimal-point write, which reports kBadParams.
    Press(btnModeScaleTypeWr);
    EXPECT_EQ(instrument.FrameCount(), 0u);
    EXPECT_EQ(Errors(), QStringLiteral("before"));
}

TEST_F(ModeDisplayTest, BlinkMarksTextOnReadsAndBackgroundOnWrites) {
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    // A register value of 2 checks the box; the later read of 0 clears it.
    instrument.SetRegister(0x0A12, 2);
    auto* btnModeBlinkRd = Child<QPushButton>("btnModeBlinkRd");
    Press(btnModeBlinkRd);
    auto* checkModeBlink = Child<QCheckBox>("checkModeBlink");
    EXPECT_TRUE(checkModeBlink->isChecked());

    instrument.MisbehaveNext({Misbehaviour::Kind::Silent});
    // A failed read marks only the text red and keeps the check state.
    Press(btnModeBlinkRd);
    EXPECT_EQ(FontColor(checkModeBlink), clRed());
    EXPECT_TRUE(checkModeBlink->isChecked());

    instrument.MisbehaveNext({Misbehaviour::Kind::Silent});
    auto* btnModeBlinkWr = Child<QPushButton>("btnModeBlinkWr");
    // A failed write marks the background red as well as the text.
    Press(btnModeBlinkWr);
    EXPECT_EQ(BackgroundColor(checkModeBlink), clRed());
    EXPECT_EQ(FontColor(checkModeBlink), clRed());

    // A successful read restores the text only.
    instrument.SetRegister(0x0A12, 0);
    Press(btnModeBlinkRd);
    EXPECT_FALSE(checkModeBlink->isChecked());
    EXPECT_EQ(FontColor(checkModeBlink), clWindowText());
    EXPECT_EQ(BackgroundColor(checkModeBlink), clRed());

    // Only a successful write restores the background.
    checkModeBlink->setChecked(true);
    instrument.ClearFrames();
    Press(btnModeBlinkWr);
    // A checked box goes out as the value 1 to register 0x0A12.
    EXPECT_EQ(Frames(), Strings{"01 10 0A 12 00 01 02 00 01 CE E2"});
    EXPECT_EQ(BackgroundColor(checkModeBlink), clBtnFace());
    EXPECT_EQ(Errors(), QString());
}

}  // namespace
