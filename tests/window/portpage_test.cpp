// The instrument's own line settings page of the real window against the simulated instrument.
#include <QComboBox>
#include <QLabel>

#include "platform/colours.h"
#include "platform/edit.h"
#include "platform/speedbutton.h"
#include "platform/updown.h"
#include "support/window_fixture.h"

namespace {

// The exact frames that opening the page is expected to send, one per setting, compared whole so
// both their count and order matter. The read-failure and silent-instrument tests reuse it, since
// a read that fails does not stop the reads after it.
const std::vector<std::string> kPageReads = {
    "01 03 08 00 00 01 86 6A",
    "01 03 08 01 00 01 D7 AA",
    "01 03 08 02 00 01 27 AA",
    "01 03 08 03 00 01 76 6A",
};
// The label text shown after a request gets no reply; it is the same text TfrmMain::ErrorText
// gives for ecNoAnswer in the register tests.
const std::string kNoAnswer = "Ошибка! Нет овета!";

// Helpers for the port page, built on WindowFixture, which supplies the form, the simulated
// instrument, Child, Press, Frames and the colour helpers.
class PortPage : public WindowFixture {
protected:
    // Opens the page from the tool bar on a running line.
    void OpenPage() {
        // The line must be running first: after Stop no button of this page sends anything, as the
        // last test shows.
        Start();
        Press(Child<TSpeedButton>("sbPort"));
    }
    // Reads the one label shared by every request; empty means the last outcome was a success or a
    // failure code without a text.
    std::string Errors() const { return Child<QLabel>("lblErrors")->text().toStdString(); }
    // Red is the colour a failed request gives its control; Normal is the window text colour a
    // success restores. A control of any other colour is neither.
    bool Red(const QWidget* control) const { return FontColor(control) == clRed(); }
    bool Normal(const QWidget* control) const { return FontColor(control) == clWindowText(); }
};

TEST_F(PortPage, OpeningReadsTheFourSettingsInOrderAndShowsThem) {
    // Each value picks a distinct entry, since a list shows the entry whose index equals its
    // register: speed 3 shows "9600", stop bit 1 shows "2", parity 2 shows "Нечет".
    instrument.SetRegister(0x0800, 5);
    instrument.SetRegister(0x0801, 3);
    instrument.SetRegister(0x0802, 1);
    instrument.SetRegister(0x0803, 2);
    OpenPage();
    EXPECT_EQ(Frames(), kPageReads);
    auto* edtPortNetAddr = Child<TEdit>("edtPortNetAddr");
    EXPECT_EQ(edtPortNetAddr->Text(), QStringLiteral("5"));
    EXPECT_EQ(Child<TUpDown>("UpDownPortNetAddr")->Position(), 5);
    auto* cmbPortSpeed = Child<QComboBox>("cmbPortSpeed");
    EXPECT_EQ(cmbPortSpeed->currentText(), QStringLiteral("9600"));
    auto* cmbPortStopBit = Child<QComboBox>("cmbPortStopBit");
    EXPECT_EQ(cmbPortStopBit->currentText(), QStringLiteral("2"));
    auto* cmbPortParity = Child<QComboBox>("cmbPortParity");
    EXPECT_EQ(cmbPortParity->currentText(), QStringLiteral("Нечет"));
    // Every read succeeded, so no control is marked.
    for (QWidget* control : std::initializer_list<QWidget*>{edtPortNetAddr, cmbPortSpeed,
                                                            cmbPortStopBit, cmbPortParity})
        EXPECT_TRUE(Normal(control));
    EXPECT_EQ(Errors(), "");
    auto* gbPort = Child<QGroupBox>("gbPort");
    EXPECT_EQ(gbPort->title(), QStringLiteral("Порт"));
    // Pressing sbPort both reads the settings and makes the port group box the current page.
    EXPECT_EQ(form->GetCurrentPage(), gbPort);
}

// The register value is taken directly as the list index. Speed has entries 0 to 7, so 8 selects
// none; stop bits have two entries and parity three, so 2, 3 and 0xFFFF select none and leave the
// text empty.
TEST_F(PortPage, AListShowsTheEntryOfTheRegisterValueOrNone) {
    OpenPage();
    auto* cmbPortSpeed = Child<QComboBox>("cmbPortSpeed");
    auto* btnPortSpeedRd = Child<QPushButton>("btnPortSpeedRd");
    auto* cmbPortStopBit = Child<QComboBox>("cmbPortStopBit");
    auto* btnPortStopBitRd = Child<QPushButton>("btnPortStopBitRd");
    auto* cmbPortParity = Child<QComboBox>("cmbPortParity");
    auto* btnPortParityRd = Child<QPushButton>("btnPortParityRd");
    struct Case {
        QComboBox* list;
        QAbstractButton* read;
        std::uint16_t reg;
        std::uint16_t value;
        int index;  // -1: no entry
    } cases[] = {
        {cmbPortSpeed, btnPortSpeedRd, 0x0801, 3, 3},
        {cmbPortSpeed, btnPortSpeedRd, 0x0801, 7, 7},
        {cmbPortSpeed, btnPortSpeedRd, 0x0801, 8, -1},
        {cmbPortStopBit, btnPortStopBitRd, 0x0802, 1, 1},
        {cmbPortStopBit, btnPortStopBitRd, 0x0802, 2, -1},
        {cmbPortParity, btnPortParityRd, 0x0803, 2, 2},
        {cmbPortParity, btnPortParityRd, 0x0803, 3, -1},
        {cmbPortParity, btnPortParityRd, 0x0803, 0, 0},
        {cmbPortParity, btnPortParityRd, 0x0803, 0xFFFF, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The old label text and the red colour are set beforehand so each case shows a successful
        // read clears both, even when the value has no entry.
        Child<QLabel>("lblErrors")->setText(QStringLiteral("прежняя ошибка"));
        SetFontColor(c.list, clRed());
        instrument.SetRegister(c.reg, c.value);
        Press(c.read);
        EXPECT_EQ(c.list->currentIndex(), c.index);
        if (c.index < 0) {
            EXPECT_EQ(c.list->currentText(), QString());
        }
        EXPECT_TRUE(Normal(c.list));
        EXPECT_EQ(Errors(), "");
    }
    // Index 7 is the last speed entry, which is why a value of 8 selects nothing.
    EXPECT_EQ(cmbPortSpeed->itemText(7), QStringLiteral("115200"));
}

// A read address is held within 1 to 247: 0 becomes 1, 248 and 300 become 247, 40000 shows 1
// rather than 247, and 12 stays.
TEST_F(PortPage, ANetworkAddressReadIsHeldWithinOneTo247) {
    OpenPage();
    const std::pair<std::uint16_t, const char*> cases[] = {
        {0, "1"}, {247, "247"}, {248, "247"}, {300, "247"}, {40000, "1"}, {12, "12"},
    };
    for (auto [value, shown] : cases) {
        SCOPED_TRACE(value);
        instrument.SetRegister(0x0800, value);
        Press(Child<QPushButton>("btnPortNetAddrRd"));
        EXPECT_EQ(Child<TEdit>("edtPortNetAddr")->Text(), QString::fromUtf8(shown));
        // The up-down's position follows the edit, so both are compared as the same text.
        EXPECT_EQ(IntToStr(Child<TUpDown>("UpDownPortNetAddr")->Position()),
                  QString::fromUtf8(shown));
    }
}

// Only the form is created and no line is started; the field rule acts on typed text alone. Each
// case starts from "5". Replace types over the whole text; Append adds keys after it, so "0" makes
// 50 and "00" passes 500 and ends at 247; a letter is not taken; an emptied field ends showing 5
// again.
TEST_F(PortPage, TypedAddressesEndAsANumberFromOneTo247) {
    CreateForm();
    TEdit* edit = Child<TEdit>("edtPortNetAddr");
    enum class Edit { Replace, Append, Delete };
    struct Case {
        const char* name;
        Edit how;
        const char* keys;
        const char* shown;
    } cases[] = {
        {"300 over the text", Edit::Replace, "300", "247"},
        {"0 over the text", Edit::Replace, "0", "1"},
        {"42 over the text", Edit::Replace, "42", "42"},
        {"a letter behind it", Edit::Append, "x", "5"},
        {"a digit making 50", Edit::Append, "0", "50"},
        {"a third digit making 500", Edit::Append, "00", "247"},
        {"the text deleted", Edit::Delete, "", "5"},
    };
    auto* UpDownPortNetAddr = Child<TUpDown>("UpDownPortNetAddr");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit->SetText(QStringLiteral("5"));
        // Setting the text must also move the up-down, so each case starts from the same pair.
        ASSERT_EQ(UpDownPortNetAddr->Position(), 5);
        edit->setFocus();
        switch (c.how) {
            case Edit::Replace:
                edit->selectAll();
                break;
            case Edit::Append:
                // end(false) puts the cursor after the text without selecting it, so the keys are
                // added rather than replacing.
                edit->end(false);
                break;
            case Edit::Delete:
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Backspace);
                break;
        }
        QTest::keyClicks(edit, QString::fromUtf8(c.keys));
        EXPECT_EQ(edit->Text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(IntToStr(UpDownPortNetAddr->Position()), QString::fromUtf8(c.shown));
    }
}

// The label shows only the last request's outcome. Here the address read fails but the last read,
// parity, succeeds, so the label stays empty while only the address edit turns red.
TEST_F(PortPage, ReadAllFailuresMarkTheirControlsAndTheLabelShowsTheLastRead) {
    instrument.MisbehaveOn(0x0800, Misbehave(sim::Misbehaviour::Kind::Silent));
    OpenPage();
    EXPECT_EQ(Frames(), kPageReads);
    auto* edtPortNetAddr = Child<TEdit>("edtPortNetAddr");
    EXPECT_TRUE(Red(edtPortNetAddr));
    EXPECT_TRUE(Normal(Child<QComboBox>("cmbPortSpeed")));
    EXPECT_EQ(Errors(), "");

    // Behave ends the misbehaviour, so the next opening reads all four registers successfully and
    // the address edit returns to normal.
    instrument.Behave();
    instrument.SetRegister(0x0803, 1);
    auto* sbPort = Child<TSpeedButton>("sbPort");
    Press(sbPort);
    auto* cmbPortParity = Child<QComboBox>("cmbPortParity");
    ASSERT_EQ(cmbPortParity->currentIndex(), 1);
    instrument.MisbehaveOn(0x0803, Misbehave(sim::Misbehaviour::Kind::Silent));
    // Pressing sbPort again repeats all four reads even though the page is already shown. This
    // time the last read fails, so the label shows the no-answer text.
    Press(sbPort);
    EXPECT_TRUE(Normal(edtPortNetAddr));
    EXPECT_TRUE(Red(cmbPortParity));
    EXPECT_EQ(cmbPortParity->currentIndex(), 1);  // kept, now red
    EXPECT_EQ(Errors(), kNoAnswer);
}

TEST_F(PortPage, ASilentInstrumentFailsAllFourReadsAndThePageIsShown) {
    Start();
    // The line is up but nothing replies, so all four reads still go out and all four fail.
    instrument.SetSilent(true);
    Press(Child<TSpeedButton>("sbPort"));
    EXPECT_EQ(Frames(), kPageReads);
    for (QWidget* control : std::initializer_list<QWidget*>{
             Child<TEdit>("edtPortNetAddr"), Child<QComboBox>("cmbPortSpeed"),
             Child<QComboBox>("cmbPortStopBit"), Child<QComboBox>("cmbPortParity")})
        EXPECT_TRUE(Red(control));
    EXPECT_EQ(Errors(), kNoAnswer);
    auto* gbPort = Child<QGroupBox>("gbPort");
    EXPECT_EQ(form->GetCurrentPage(), gbPort);
    // The page is shown even though every read failed.
    EXPECT_TRUE(gbPort->isVisible());
}

// Each write sends a single frame carrying the list index or the typed address. On success it
// clears the red mark and the label that were set beforehand.
TEST_F(PortPage, WritesSendTheIndexOrAddressAndShowItAgain) {
    OpenPage();
    auto* edtPortNetAddr = Child<TEdit>("edtPortNetAddr");
    auto* cmbPortSpeed = Child<QComboBox>("cmbPortSpeed");
    auto* cmbPortStopBit = Child<QComboBox>("cmbPortStopBit");
    auto* cmbPortParity = Child<QComboBox>("cmbPortParity");
    struct Case {
        const char* name;
        std::function<void()> choose;
        QAbstractButton* write;
        QWidget* control;
        std::uint16_t reg;
        std::uint16_t stored;
        // The single write frame expected for this case.
        std::string frame;
    } cases[] = {
        {"address", [edtPortNetAddr] { edtPortNetAddr->SetText(QStringLiteral("5")); },
         Child<QPushButton>("btnPortNetAddrWr"), edtPortNetAddr, 0x0800, 5,
         "01 10 08 00 00 01 02 00 05 EF 93"},
        {"speed", [cmbPortSpeed] { cmbPortSpeed->setCurrentIndex(3); },
         Child<QPushButton>("btnPortSpeedWr"), cmbPortSpeed, 0x0801, 3,
         "01 10 08 01 00 01 02 00 03 6E 40"},
        {"stop bits", [cmbPortStopBit] { cmbPortStopBit->setCurrentIndex(1); },
         Child<QPushButton>("btnPortStopBitWr"), cmbPortStopBit, 0x0802, 1,
         "01 10 08 02 00 01 02 00 01 EF B2"},
        {"parity", [cmbPortParity] { cmbPortParity->setCurrentIndex(2); },
         Child<QPushButton>("btnPortParityWr"), cmbPortParity, 0x0803, 2,
         "01 10 08 03 00 01 02 00 02 AE 62"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.choose();
        Child<QLabel>("lblErrors")->setText(QStringLiteral("прежняя ошибка"));
        SetFontColor(c.control, clRed());
        // Frames are cleared so the comparison sees only the write.
        instrument.ClearFrames();
        Press(c.write);
        EXPECT_EQ(Frames(), std::vector<std::string>{c.frame});
        EXPECT_EQ(instrument.Register(c.reg), c.stored);
        EXPECT_TRUE(Normal(c.control));
        EXPECT_EQ(Errors(), "");
    }
    // After the writes the controls still show what was written: address 5 and parity index 2,
    // which is "Нечет".
    EXPECT_EQ(edtPortNetAddr->Text(), QStringLiteral("5"));
    EXPECT_EQ(cmbPortParity->currentText(), QStringLiteral("Нечет"));
}

// Writing a new address and speed changes only the instrument's registers. The PC keeps device 1
// and its own speed index 3, the simulated line stays at 9600, and a later read is still answered.
TEST_F(PortPage, AWrittenSettingChangesOnlyTheInstrument) {
    OpenPage();
    auto* cmbSpeed = Child<QComboBox>("cmbSpeed");
    // cmbSpeed is the PC's own speed list, not the instrument's cmbPortSpeed. Its index is kept so
    // the test can show it did not move.
    const int pcSpeed = cmbSpeed->currentIndex();
    Child<TEdit>("edtPortNetAddr")->SetText(QStringLiteral("5"));
    Press(Child<QPushButton>("btnPortNetAddrWr"));
    Child<QComboBox>("cmbPortSpeed")->setCurrentIndex(7);
    Press(Child<QPushButton>("btnPortSpeedWr"));
    instrument.ClearFrames();
    Press(Child<QPushButton>("btnPortParityRd"));
    // Still device 1 at the PC's own speed: the reply arrived and was taken.
    EXPECT_EQ(Frames(), std::vector<std::string>{"01 03 08 03 00 01 76 6A"});
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(instrument.Line().speed, 9600u);
    EXPECT_EQ(cmbSpeed->currentIndex(), pcSpeed);
    EXPECT_EQ(form->GetDeviceNumber(), 1);
    EXPECT_EQ(form->GetSpeedNumber(), 3);
}

// Speed 8 and stop bit 2 select no entry, and the parity read fails. A write from a list with no
// entry then sends no frame and touches neither the colours nor the label, which keeps the
// opening's no-answer text.
TEST_F(PortPage, AListWriteWithNoEntrySendsNothing) {
    instrument.SetRegister(0x0801, 8);
    instrument.SetRegister(0x0802, 2);
    instrument.MisbehaveOn(0x0803, Misbehave(sim::Misbehaviour::Kind::Silent));
    OpenPage();
    ASSERT_EQ(Errors(), kNoAnswer);
    instrument.ClearFrames();
    for (QAbstractButton* write :
         {Child<QPushButton>("btnPortSpeedWr"), Child<QPushButton>("btnPortStopBitWr"),
          Child<QPushButton>("btnPortParityWr")})
        Press(write);
    EXPECT_EQ(instrument.FrameCount(), 0u);
    EXPECT_EQ(Errors(), kNoAnswer);
    EXPECT_TRUE(Normal(Child<QComboBox>("cmbPortSpeed")));
    EXPECT_TRUE(Normal(Child<QComboBox>("cmbPortStopBit")));
    EXPECT_TRUE(Red(Child<QComboBox>("cmbPortParity")));
}

// A write with no reply leaves the chosen index in place and marks it red.
TEST_F(PortPage, AFailedWriteKeepsTheChoiceInRed) {
    OpenPage();
    auto* cmbPortSpeed = Child<QComboBox>("cmbPortSpeed");
    cmbPortSpeed->setCurrentIndex(3);
    instrument.MisbehaveOn(0x0801, Misbehave(sim::Misbehaviour::Kind::Silent));
    Press(Child<QPushButton>("btnPortSpeedWr"));
    EXPECT_EQ(cmbPortSpeed->currentIndex(), 3);
    EXPECT_TRUE(Red(cmbPortSpeed));
    EXPECT_EQ(Errors(), kNoAnswer);
}

// After Stop, none of the eight buttons sends a frame or changes anything. The label keeps the
// opening's failure, parity stays red, and speed stays normal.
TEST_F(PortPage, AfterStopNoButtonSendsOrChangesAnything) {
    instrument.MisbehaveOn(0x0803, Misbehave(sim::Misbehaviour::Kind::Silent));
    OpenPage();
    auto* cmbPortSpeed = Child<QComboBox>("cmbPortSpeed");
    cmbPortSpeed->setCurrentIndex(2);
    Stop();
    instrument.ClearFrames();
    for (QAbstractButton* button :
         {Child<QPushButton>("btnPortNetAddrRd"), Child<QPushButton>("btnPortNetAddrWr"),
          Child<QPushButton>("btnPortSpeedRd"), Child<QPushButton>("btnPortSpeedWr"),
          Child<QPushButton>("btnPortStopBitRd"), Child<QPushButton>("btnPortStopBitWr"),
          Child<QPushButton>("btnPortParityRd"), Child<QPushButton>("btnPortParityWr")})
        Press(button);
    EXPECT_EQ(instrument.FrameCount(), 0u);
    EXPECT_EQ(Errors(), kNoAnswer);
    EXPECT_TRUE(Red(Child<QComboBox>("cmbPortParity")));
    EXPECT_TRUE(Normal(cmbPortSpeed));
    // The field rule needs no line.
    auto* edtPortNetAddr = Child<TEdit>("edtPortNetAddr");
    // SetText alone triggers the 1 to 247 rule, so 999 becomes 247 without typing and without a
    // line.
    edtPortNetAddr->SetText(QStringLiteral("999"));
    EXPECT_EQ(edtPortNetAddr->Text(), QStringLiteral("247"));
}

}  // namespace
