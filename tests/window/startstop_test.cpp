// Start, Stop and the page switch of the real window, driven through its tool bar and menu
// against the simulated instrument on COM1.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QStatusBar>

#include <array>

#include "platform/sysutils.h"
#include "support/window_fixture.h"

namespace {

const std::vector<std::string> kPortPageReads = {
    "01 03 08 00 00 01 86 6A",
    "01 03 08 01 00 01 D7 AA",
    "01 03 08 02 00 01 27 AA",
    "01 03 08 03 00 01 76 6A",
};
const std::vector<std::string> kInformationPageReads = {
    "01 03 01 00 00 0A C4 31",
    "01 03 0B 00 00 0A C7 E9",
};

class StartStop : public WindowFixture {
protected:
    std::array<TAction*, 5> PageActions() const {
        return {form->ActionMode, form->ActionPort, form->ActionCalibration,
                form->ActionInformation, form->ActionData};
    }

    void ExpectRunning(bool running) {
        EXPECT_EQ(form->Adapter != nullptr, running);
        EXPECT_EQ(form->ActionStart->isEnabled(), !running);
        EXPECT_EQ(form->ActionStop->isEnabled(), running);
        for (TAction* action : PageActions())
            EXPECT_EQ(action->isEnabled(), running);
    }

    // The page area: right of the left panel, below the tool bar, above the status bar, in the
    // page's own parent's coordinates.
    QRect PageArea(const QWidget* page) const {
        const QWidget* frame = page->parentWidget();
        const auto in = [frame](const QWidget* w) {
            return QRect(frame->mapFromGlobal(w->mapToGlobal(QPoint(0, 0))), w->size());
        };
        const QRect toolBar = in(form->pnlToolBar);
        const QRect panel = in(form->pnlMainPanel);
        const QRect status = in(form->StatusBar1);
        return QRect(QPoint(panel.right() + 1, toolBar.bottom() + 1),
                     QPoint(toolBar.right(), status.top() - 1));
    }

    void ExpectShown(QGroupBox* page, const QString& title) {
        EXPECT_EQ(form->CurrentPage, page);
        EXPECT_TRUE(page->isVisible());
        EXPECT_EQ(page->title(), title);
        EXPECT_EQ(page->geometry(), PageArea(page));
        for (QGroupBox* other :
             {form->gbMode, form->gbPort, form->gbCalibration, form->gbInformation, form->gbData})
            if (other != page) {
                EXPECT_FALSE(other->isVisible()) << other->objectName().toStdString();
            }
    }

    void ExpectTimerOff() {
        EXPECT_EQ(form->Timer->Interval(), 0);
        EXPECT_FALSE(form->Timer->Enabled());
        EXPECT_FALSE(form->Timer->HasHandler());
    }
    void ExpectPolling() {
        EXPECT_EQ(form->Timer->Interval(), 100);
        EXPECT_TRUE(form->Timer->Enabled());
        EXPECT_TRUE(form->Timer->HasHandler());
    }
};

TEST_F(StartStop, FirstStartOpensTheLineButNoPage) {
    CreateForm();
    ExpectRunning(false);
    Start();
    ExpectRunning(true);
    EXPECT_EQ(form->Adapter->Connected, 1);
    EXPECT_EQ(form->CurrentPage, nullptr);
    EXPECT_FALSE(form->Timer->Enabled());
    EXPECT_FALSE(form->Timer->HasHandler());
    EXPECT_EQ(instrument.FrameCount(), 0u);
}

TEST_F(StartStop, StartHandsTheLeftPanelSettingsToTheLink) {
    WriteSettings(QStringLiteral(
        "[COMP]\nPortNumber=0\nSpeedNumber=5\nParity=2\nStopBits=2\n[DEVS]\nDeviceNumber=1\n"));
    CreateForm();
    Start();
    EXPECT_EQ(form->Adapter->PortNumber, 0);
    EXPECT_EQ(form->Adapter->SpeedNumber, 5);
    EXPECT_EQ(form->Adapter->TimeOut, 0);
    EXPECT_EQ(form->Adapter->Parity, 2);
    EXPECT_EQ(form->Adapter->StopBits, 2);
    const auto line = instrument.Line();
    EXPECT_EQ(line.speed, 38400u);
    EXPECT_EQ(line.parity, 'O');  // a pseudo-terminal keeps odd parity, not even
    EXPECT_EQ(line.stopBits, 2);
}

// A pick in the left panel changes nothing on the open line; the next Start takes it.
TEST_F(StartStop, LeftPanelPicksTakeEffectAtTheNextStart) {
    Start();
    ASSERT_EQ(instrument.Line().speed, 9600u);
    QTest::keyClick(form->cmbSpeed, Qt::Key_Down);  // 19200
    QTest::keyClick(form->cmbParity, Qt::Key_Down);
    QTest::keyClick(form->cmbParity, Qt::Key_Down);  // odd: a pseudo-terminal drops even parity
    ASSERT_EQ(form->GetSpeedNumber(), 4);
    ASSERT_EQ(form->GetParity(), 2);
    EXPECT_EQ(form->Adapter->SpeedNumber, 3);
    EXPECT_EQ(form->Adapter->Parity, 0);
    EXPECT_EQ(instrument.Line().speed, 9600u);
    EXPECT_EQ(instrument.Line().parity, 'N');

    Stop();
    Start();
    EXPECT_EQ(form->Adapter->SpeedNumber, 4);
    EXPECT_EQ(form->Adapter->Parity, 2);
    EXPECT_EQ(instrument.Line().speed, 19200u);
    EXPECT_EQ(instrument.Line().parity, 'O');
}

TEST_F(StartStop, APortThatCannotBeOpenedLeavesTheWindowStopped) {
    ports.Link(1, settingsDir.filePath(QStringLiteral("no-such-tty")).toStdString());
    CreateForm();
    form->lblErrors->setText(QStringLiteral("как было"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        Press(form->sbStart);
        ExpectRunning(false);
    }
    EXPECT_EQ(form->lblErrors->text(), QStringLiteral("как было"));
    EXPECT_TRUE(boxes.empty());

    // The next press uses the port as it is linked at that moment.
    ports.Link(1, instrument.SlavePath());
    Press(form->sbStart);
    ExpectRunning(true);
}

TEST_F(StartStop, StopClosesTheLineAndLeavesThePageOnScreen) {
    Start();
    Press(form->sbInformation);
    ExpectShown(form->gbInformation, QStringLiteral("Информация"));
    Stop();
    ExpectRunning(false);
    ExpectShown(form->gbInformation, QStringLiteral("Информация"));
    EXPECT_TRUE(form->sbInformation->Down());

    // The page's buttons do nothing without a line.
    instrument.ClearFrames();
    Press(form->btnInformationProgVerRd);
    EXPECT_EQ(instrument.FrameCount(), 0u);
}

TEST_F(StartStop, EachPageButtonOpensItsPageWithTheActionsCaption) {
    Start();
    struct Case {
        TSpeedButton* button;
        QGroupBox* page;
        const char* title;
    } cases[] = {
        {form->sbMode, form->gbMode, "Режим"},
        {form->sbPort, form->gbPort, "Порт"},
        {form->sbCalibration, form->gbCalibration, "Калибровка"},
        {form->sbInformation, form->gbInformation, "Информация"},
        {form->sbData, form->gbData, "Показания"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Press(c.button);
        ExpectShown(c.page, QString::fromUtf8(c.title));
        EXPECT_TRUE(c.button->Down());
    }
}

// A page switch hides the page with the control that has the focus. The window itself takes the
// focus, no control: the keys that follow change nothing, least of all the PC's line speed,
// which comes next in the tab chain. The field left runs its exit.
TEST_F(StartStop, APageSwitchLeavesTheFocusWithTheWindowItself) {
    Start();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const int speed = form->cmbSpeed->currentIndex();
    const struct {
        const char* name;
        TSpeedButton* from;
        QWidget* focused;
        TSpeedButton* to;
    } cases[] = {
        {"set point, to the readings", form->sbMode, form->edtModeRangeSet, form->sbData},
        {"set point, to the mode page again", form->sbMode, form->edtModeRangeSet, form->sbMode},
        {"a read button, to the port page", form->sbMode, form->btnModeUnitRd, form->sbPort},
        {"device name, to the mode page", form->sbInformation, form->edtInformationDevName,
         form->sbMode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Press(c.from);
        QTest::mouseClick(c.focused, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.focused->hasFocus(); }));
        Press(c.to);
        const QWidget* focused = QApplication::focusWidget();
        EXPECT_EQ(focused ? focused->objectName() : QString(), form->objectName());
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_End})
            QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_EQ(form->cmbSpeed->currentIndex(), speed);
    }

    // The set point was left: its watcher is gone, a text put there stands as it comes.
    Press(form->sbMode);
    form->edtModeTopRange->SetText(QStringLiteral("100"));
    QTest::mouseClick(form->edtModeRangeSet, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->edtModeRangeSet->hasFocus(); }));
    Press(form->sbData);
    form->edtModeRangeSet->SetText(QStringLiteral("500"));
    EXPECT_EQ(form->edtModeRangeSet->Text(), QStringLiteral("500"));
}

TEST_F(StartStop, PressingTheShownPagesButtonReadsItAgain) {
    Start();
    Press(form->sbPort);
    ASSERT_EQ(Frames(), kPortPageReads);
    instrument.ClearFrames();
    instrument.SetRegister(0x0801, 7);
    Press(form->sbPort);
    EXPECT_EQ(Frames(), kPortPageReads);
    EXPECT_EQ(form->cmbPortSpeed->currentText(), QStringLiteral("115200"));
    ExpectShown(form->gbPort, QStringLiteral("Порт"));
}

TEST_F(StartStop, StartAgainOpensThePageWhoseButtonIsDown) {
    Start();
    Press(form->sbPort);
    Stop();
    instrument.ClearFrames();
    instrument.SetRegister(0x0800, 9);
    Start();
    EXPECT_EQ(Frames(), kPortPageReads);
    EXPECT_EQ(form->edtPortNetAddr->text(), QStringLiteral("9"));
    ExpectShown(form->gbPort, QStringLiteral("Порт"));
    EXPECT_TRUE(form->sbPort->Down());
}

TEST_F(StartStop, AMenuPageGivesWayToTheButtonsPageAtTheNextStart) {
    Start();
    Press(form->sbInformation);
    form->mnuPort->trigger();
    ExpectShown(form->gbPort, QStringLiteral("Порт"));
    EXPECT_TRUE(form->sbInformation->Down());
    EXPECT_FALSE(form->sbPort->Down());

    Stop();
    instrument.ClearFrames();
    Start();
    EXPECT_EQ(Frames(), kInformationPageReads);
    ExpectShown(form->gbInformation, QStringLiteral("Информация"));
}

TEST_F(StartStop, WithNoButtonDownAMenuPageStaysAndWorksAgainAfterStart) {
    Start();
    form->mnuData->trigger();
    ExpectPolling();
    Stop();
    ExpectTimerOff();
    Start();
    ExpectShown(form->gbData, QStringLiteral("Показания"));
    ExpectTimerOff();  // the poll waits until the page is chosen again

    form->mnuInformation->trigger();
    instrument.ClearFrames();
    Stop();
    Start();
    EXPECT_EQ(instrument.FrameCount(), 0u);
    Press(form->btnInformationProgVerRd);
    EXPECT_EQ(Frames(), std::vector<std::string>{kInformationPageReads[0]});
}

TEST_F(StartStop, PollPagesBindTheTimerAndEverySwitchUnbindsIt) {
    Start();
    for (TSpeedButton* poll : {form->sbData, form->sbCalibration}) {
        SCOPED_TRACE(poll->objectName().toStdString());
        Press(poll);
        ExpectPolling();
        Press(form->sbInformation);
        ExpectTimerOff();
        Press(poll);
        Stop();
        ExpectTimerOff();
        Start();  // the poll page's button is down: its poll starts again
        ExpectPolling();
    }
}

TEST_F(StartStop, APollPageOpenedWithoutALineSetsTheIntervalOnly) {
    CreateForm();
    for (TAction* action : {form->ActionData, form->ActionCalibration}) {
        form->Action1Execute(action);
        EXPECT_EQ(form->Timer->Interval(), 100);
        EXPECT_FALSE(form->Timer->Enabled());
        EXPECT_FALSE(form->Timer->HasHandler());
    }
}

TEST_F(StartStop, SwitchingFromAPollToTheReadPageStopsThePollFirst) {
    Start();
    Press(form->sbData);
    // Let the poll run a few ticks so a late tick would show up among the port page's frames.
    ASSERT_TRUE(QTest::qWaitFor([this] { return instrument.ExchangeCount() >= 3; }, 3000));
    instrument.ClearFrames();
    Press(form->sbPort);
    EXPECT_EQ(Frames(), kPortPageReads);
    ExpectTimerOff();
}

TEST_F(StartStop, AReadAllThatThrowsEndsTheSwitchWithNoPageShown) {
    Start();
    Press(form->sbInformation);
    // A handler that fails while the read-all shows a value: the switch must end right there.
    form->edtPortNetAddr->OnChange = [](QObject*) { throw Exception(QStringLiteral("сбой")); };
    instrument.ClearFrames();
    instrument.SetRegister(0x0800, 5);
    Press(form->sbPort);
    EXPECT_EQ(form->CurrentPage, nullptr);
    EXPECT_FALSE(form->gbPort->isVisible());
    EXPECT_FALSE(form->gbInformation->isVisible());
    EXPECT_EQ(Frames(), std::vector<std::string>{kPortPageReads[0]});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], Application()->BoxText(QStringLiteral("сбой")));
}

TEST_F(StartStop, ASilentInstrumentFailsEveryReadAndThePageIsShownAllTheSame) {
    Start();
    instrument.SetSilent(true);
    Press(form->sbInformation);
    EXPECT_EQ(Frames(), kInformationPageReads);
    EXPECT_EQ(FontColor(form->edtInformationProgVer), clRed());
    EXPECT_EQ(FontColor(form->edtInformationDevName), clRed());
    EXPECT_EQ(form->lblErrors->text(), QStringLiteral("Ошибка! Нет овета!"));
    ExpectShown(form->gbInformation, QStringLiteral("Информация"));
}

}  // namespace
