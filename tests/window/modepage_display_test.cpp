// The mode page's display settings and the read of the whole page, against the simulated
// instrument.
#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "support/mode_page_fixture.h"

namespace {

using Strings = std::vector<std::string>;
using sim::Misbehaviour;

const QString kNoAnswer = QStringLiteral("Ошибка! Нет овета!");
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

class ModeDisplayTest : public ModePageFixture {
protected:
    QString Errors() const { return form->lblErrors->text(); }
};

TEST_F(ModeDisplayTest, PageReadAsksElevenParametersInItsOrder) {
    instrument.SetRegister(0x0A0D, 1);
    instrument.SetRegister(0x0A0C, 1);
    instrument.SetText(0x0A0E, "mA", 3);
    instrument.SetRegister(0x0A11, 2);
    instrument.SetRegister(0x0A12, 1);
    ASSERT_NO_FATAL_FAILURE(Start());
    instrument.ClearFrames();
    Press(form->sbMode);
    EXPECT_EQ(Frames(), kPageRead);
    EXPECT_EQ(form->CurrentPage, form->gbMode);
    EXPECT_EQ(form->TrackBarBrightness->value(), 1);
    EXPECT_EQ(SelectedPosition(), 2);
    EXPECT_EQ(form->edtModeUnit->Text(), QStringLiteral("    mA"));
    EXPECT_EQ(form->rgModeScaleType->ItemIndex(), 2);
    EXPECT_TRUE(form->checkModeBlink->isChecked());
    EXPECT_EQ(Errors(), QString());
}

TEST_F(ModeDisplayTest, PageReadWithoutALinkChangesNothing) {
    CreateForm();
    form->lblErrors->setText(QStringLiteral("before"));
    form->ReadModePage();
    EXPECT_EQ(instrument.FrameCount(), 0u);
    EXPECT_EQ(Errors(), QStringLiteral("before"));
    EXPECT_EQ(form->edtModeTopRange->Text(), QString());
    EXPECT_EQ(SelectedPosition(), 0);
}

TEST_F(ModeDisplayTest, PageReadWhereAllButTheBlinkReadFail) {
    instrument.SetRegister(0x0A0D, 1);
    instrument.SetRegister(0x0A0C, 1);
    instrument.SetRegister(0x0A11, 2);
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    ASSERT_EQ(SelectedPosition(), 2);

    instrument.MisbehaveNext({Misbehaviour::Kind::Silent}, 10);
    Press(form->sbMode);
    ASSERT_EQ(Frames(), kPageRead);
    EXPECT_EQ(Errors(), QString());
    for (QWidget* field :
         {static_cast<QWidget*>(form->edtModeDeadSpace),
          static_cast<QWidget*>(form->edtModeRElSignalBottomRange),
          static_cast<QWidget*>(form->edtModeRElSignalTopRange),
          static_cast<QWidget*>(form->edtModeRangeSet),
          static_cast<QWidget*>(form->edtModeBottomRange),
          static_cast<QWidget*>(form->edtModeTopRange), static_cast<QWidget*>(form->edtModeUnit),
          static_cast<QWidget*>(form->rgModeScaleType)}) {
        EXPECT_EQ(FontColor(field), clRed()) << field->objectName().toStdString();
    }
    EXPECT_EQ(form->rgModeScaleType->ItemIndex(), -1);
    EXPECT_EQ(SelectedPosition(), 0);
    // The failed decimal-point read cleared the radios without running their action.
    EXPECT_EQ(form->TopRangeMax, 999.9);
    EXPECT_EQ(form->TrackBarBrightness->value(), 1);
    EXPECT_NE(FontColor(form->TrackBarBrightness), clRed());
    EXPECT_EQ(FontColor(form->checkModeBlink), clWindowText());
    EXPECT_EQ(form->CurrentPage, form->gbMode);
}

TEST_F(ModeDisplayTest, PageReadWhereOnlyTheBlinkReadFails) {
    ASSERT_NO_FATAL_FAILURE(Start());
    instrument.MisbehaveOn(0x0A12, {Misbehaviour::Kind::Silent});
    Press(form->sbMode);
    EXPECT_EQ(Errors(), kNoAnswer);
    EXPECT_EQ(FontColor(form->checkModeBlink), clRed());
    EXPECT_EQ(FontColor(form->edtModeTopRange), clWindowText());
    EXPECT_EQ(form->CurrentPage, form->gbMode);
}

TEST_F(ModeDisplayTest, BrightnessIsHeldByTheTrackBar) {
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    for (auto [value, shown] : {std::pair{0, 0}, {2, 2}, {5, 2}, {1, 1}}) {
        instrument.SetRegister(0x0A0D, static_cast<std::uint16_t>(value));
        Press(form->btnModeBrightnessRd);
        EXPECT_EQ(form->TrackBarBrightness->value(), shown) << value;
    }
    form->TrackBarBrightness->setValue(2);
    instrument.ClearFrames();
    Press(form->btnModeBrightnessWr);
    EXPECT_EQ(Frames(), Strings{"01 10 0A 0D 00 01 02 00 02 8C 8C"});
    EXPECT_EQ(instrument.Register(0x0A0D), 2);

    instrument.SetSilent(true);
    Press(form->btnModeBrightnessRd);
    EXPECT_EQ(Errors(), kNoAnswer);
    EXPECT_EQ(form->TrackBarBrightness->value(), 2);
    EXPECT_NE(FontColor(form->TrackBarBrightness), clRed());
}

TEST_F(ModeDisplayTest, DecimalPointValuesSelectTheirPosition) {
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    instrument.SetRegister(0x0A0C, 1);
    Press(form->btnModeDecimalPointPosRd);
    ASSERT_EQ(SelectedPosition(), 2);
    EXPECT_EQ(form->TopRangeMax, 999.9);

    // Values without a position leave the radios, and still count as read.
    for (std::uint16_t value : {4, 65535}) {
        form->lblErrors->setText(QStringLiteral("before"));
        instrument.SetRegister(0x0A0C, value);
        Press(form->btnModeDecimalPointPosRd);
        EXPECT_EQ(SelectedPosition(), 2) << value;
        EXPECT_EQ(Errors(), QString()) << value;
    }

    // A top of 50 disables the leftmost position; a read of 3 selects it all the same.
    form->edtModeTopRange->SetText(QStringLiteral("50"));
    ASSERT_FALSE(form->radioModeDecimalPointPos4->isEnabled());
    instrument.SetRegister(0x0A0C, 3);
    Press(form->btnModeDecimalPointPosRd);
    EXPECT_EQ(SelectedPosition(), 4);
    EXPECT_FALSE(form->radioModeDecimalPointPos4->isEnabled());
    EXPECT_EQ(form->TopRangeMax, 9.999);
}

TEST_F(ModeDisplayTest, DecimalPointWriteSendsTheSelectedPosition) {
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    SetChecked(form->radioModeDecimalPointPos3, true);
    Press(form->btnModeDecimalPointPosWr);
    EXPECT_EQ(Frames(), Strings{"01 10 0A 0C 00 01 02 00 02 8D 5D"});
    EXPECT_EQ(SelectedPosition(), 3);
    EXPECT_EQ(Errors(), QString());
}

TEST_F(ModeDisplayTest, DecimalPointWriteWithoutAPositionIsRefused) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Right after start nothing is selected.
    Press(form->btnModeDecimalPointPosWr);
    EXPECT_EQ(instrument.FrameCount(), 0u);
    EXPECT_EQ(Errors(), kBadParams);

    // After a failed read: every position cleared, the limit as it was.
    SetChecked(form->radioModeDecimalPointPos2, true);
    instrument.MisbehaveNext({Misbehaviour::Kind::Silent});
    Press(form->btnModeDecimalPointPosRd);
    EXPECT_EQ(SelectedPosition(), 0);
    EXPECT_EQ(form->TopRangeMax, 999.9);
    EXPECT_EQ(Errors(), kNoAnswer);
    instrument.ClearFrames();
    Press(form->btnModeDecimalPointPosWr);
    EXPECT_EQ(instrument.FrameCount(), 0u);
    EXPECT_EQ(Errors(), kBadParams);
}

TEST_F(ModeDisplayTest, UnitTextsTravelInTheirSixPositions) {
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    // Writing the field as the window starts sends six spaces.
    Press(form->btnModeUnitWr);
    EXPECT_EQ(instrument.Text(0x0A0E, 3), "      ");

    instrument.SetText(0x0A0E, "AB", 3);
    Press(form->btnModeUnitRd);
    EXPECT_EQ(form->edtModeUnit->Text(), QStringLiteral("    AB"));
    instrument.ClearFrames();
    Press(form->btnModeUnitWr);
    EXPECT_EQ(Frames(), Strings{"01 10 0A 0E 00 03 06 20 20 20 20 42 41 DA 90"});
    EXPECT_EQ(form->edtModeUnit->Text(), QStringLiteral("    AB"));

    // Six characters of code page 1251: "кгс/см".
    instrument.SetText(0x0A0E, "\xEA\xE3\xF1/\xF1\xEC", 3);
    Press(form->btnModeUnitRd);
    EXPECT_EQ(form->edtModeUnit->Text(), QStringLiteral("кгс/см"));
    instrument.SetText(0x0A0E, "", 3);
    Press(form->btnModeUnitWr);
    EXPECT_EQ(instrument.Text(0x0A0E, 3), "\xEA\xE3\xF1/\xF1\xEC");
    EXPECT_EQ(FontColor(form->edtModeUnit), clWindowText());

    instrument.SetSilent(true);
    Press(form->btnModeUnitRd);
    EXPECT_EQ(form->edtModeUnit->Text(), QStringLiteral("кгс/см"));
    EXPECT_EQ(FontColor(form->edtModeUnit), clRed());
}

// A unit read and written back unedited reaches the instrument as it came, byte for byte, for
// every byte but zero. A shorter unit stands right-aligned in the six positions, so it goes
// back behind spaces: a blank position and a space byte are one and the same.
TEST_F(ModeDisplayTest, EveryByteOfAUnitGoesBackInItsPlace) {
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    // The six bytes of the last write as the instrument holds them, in text order.
    const auto written = [this] {
        const auto frames = instrument.Frames();
        if (frames.empty() || frames.back().bytes.size() != 15)
            return std::string();
        const sim::Bytes& f = frames.back().bytes;
        std::string bytes;
        for (std::size_t i = 7; i < 13; i += 2)
            bytes += {static_cast<char>(f[i + 1]), static_cast<char>(f[i])};
        return bytes;
    };
    for (int b = 1; b < 256; ++b) {
        const char c = static_cast<char>(b);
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
            Press(form->btnModeUnitRd);
            ASSERT_EQ(Errors(), QString());
            instrument.ClearFrames();
            Press(form->btnModeUnitWr);
            EXPECT_EQ(written(), unit.back);
            EXPECT_EQ(ToCp1251(form->edtModeUnit->Text()).toStdString(), unit.back);
        }
    }
}

TEST_F(ModeDisplayTest, ScaleTypeSelectsItsItem) {
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    for (auto [value, item] : {std::pair{3, 3}, {9, 3}, {1, 1}}) {
        instrument.SetRegister(0x0A11, static_cast<std::uint16_t>(value));
        Press(form->btnModeScaleTypeRd);
        EXPECT_EQ(form->rgModeScaleType->ItemIndex(), item) << value;
    }
    EXPECT_EQ(form->rgModeScaleType->Items().value(1),
              QStringLiteral("реальный электрический сигнал"));

    instrument.ClearFrames();
    Press(form->btnModeScaleTypeWr);
    EXPECT_EQ(Frames(), Strings{"01 10 0A 11 00 01 02 00 01 CE D1"});

    // A failed write leaves nothing selected, so the button then does nothing.
    instrument.SetSilent(true);
    Press(form->btnModeScaleTypeWr);
    EXPECT_EQ(form->rgModeScaleType->ItemIndex(), -1);
    EXPECT_EQ(FontColor(form->rgModeScaleType), clRed());
    EXPECT_EQ(Errors(), kNoAnswer);
    instrument.SetSilent(false);
    instrument.ClearFrames();
    form->lblErrors->setText(QStringLiteral("before"));
    Press(form->btnModeScaleTypeWr);
    EXPECT_EQ(instrument.FrameCount(), 0u);
    EXPECT_EQ(Errors(), QStringLiteral("before"));
}

TEST_F(ModeDisplayTest, BlinkMarksTextOnReadsAndBackgroundOnWrites) {
    ASSERT_NO_FATAL_FAILURE(OpenModePage());
    instrument.SetRegister(0x0A12, 2);
    Press(form->btnModeBlinkRd);
    EXPECT_TRUE(form->checkModeBlink->isChecked());

    instrument.MisbehaveNext({Misbehaviour::Kind::Silent});
    Press(form->btnModeBlinkRd);
    EXPECT_EQ(FontColor(form->checkModeBlink), clRed());
    EXPECT_TRUE(form->checkModeBlink->isChecked());

    instrument.MisbehaveNext({Misbehaviour::Kind::Silent});
    Press(form->btnModeBlinkWr);
    EXPECT_EQ(BackgroundColor(form->checkModeBlink), clRed());
    EXPECT_EQ(FontColor(form->checkModeBlink), clRed());

    // A successful read restores the text only.
    instrument.SetRegister(0x0A12, 0);
    Press(form->btnModeBlinkRd);
    EXPECT_FALSE(form->checkModeBlink->isChecked());
    EXPECT_EQ(FontColor(form->checkModeBlink), clWindowText());
    EXPECT_EQ(BackgroundColor(form->checkModeBlink), clRed());

    // Only a successful write restores the background.
    form->checkModeBlink->setChecked(true);
    instrument.ClearFrames();
    Press(form->btnModeBlinkWr);
    EXPECT_EQ(Frames(), Strings{"01 10 0A 12 00 01 02 00 01 CE E2"});
    EXPECT_EQ(BackgroundColor(form->checkModeBlink), clBtnFace());
    EXPECT_EQ(Errors(), QString());
}

}  // namespace
