// Start, Stop and the page switch of the real window, driven through its tool bar and menu
// against the simulated instrument on COM1.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QStatusBar>

#include <signal.h>

#include <array>

#include "platform/action.h"
#include "platform/colours.h"
#include "platform/edit.h"
#include "platform/speedbutton.h"
#include "platform/sysutils.h"
#include "platform/timer.h"
#include "serial/commport.h"
#include "support/processes.h"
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
        return {Child<TAction>("ActionMode"), Child<TAction>("ActionPort"),
                Child<TAction>("ActionCalibration"), Child<TAction>("ActionInformation"),
                Child<TAction>("ActionData")};
    }

    void ExpectRunning(bool running) {
        EXPECT_EQ(form->GetAdapter() != nullptr, running);
        EXPECT_EQ(Child<TAction>("ActionStart")->isEnabled(), !running);
        EXPECT_EQ(Child<TAction>("ActionStop")->isEnabled(), running);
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
        const QRect toolBar = in(Child<QFrame>("pnlToolBar"));
        const QRect panel = in(Child<QFrame>("pnlMainPanel"));
        const QRect status = in(Child<QStatusBar>("StatusBar1"));
        return QRect(QPoint(panel.right() + 1, toolBar.bottom() + 1),
                     QPoint(toolBar.right(), status.top() - 1));
    }

    void ExpectShown(QGroupBox* page, const QString& title) {
        EXPECT_EQ(form->GetCurrentPage(), page);
        EXPECT_TRUE(page->isVisible());
        EXPECT_EQ(page->title(), title);
        EXPECT_EQ(page->geometry(), PageArea(page));
        for (QGroupBox* other : {Child<QGroupBox>("gbMode"), Child<QGroupBox>("gbPort"),
                                 Child<QGroupBox>("gbCalibration"),
                                 Child<QGroupBox>("gbInformation"), Child<QGroupBox>("gbData")})
            if (other != page) {
                EXPECT_FALSE(other->isVisible()) << other->objectName().toStdString();
            }
    }

    void ExpectTimerOff() {
        EXPECT_EQ(form->GetTimer().Interval(), 0);
        EXPECT_FALSE(form->GetTimer().Enabled());
        EXPECT_FALSE(form->GetTimer().HasHandler());
    }
    void ExpectPolling() {
        EXPECT_EQ(form->GetTimer().Interval(), 100);
        EXPECT_TRUE(form->GetTimer().Enabled());
        EXPECT_TRUE(form->GetTimer().HasHandler());
    }
};

TEST_F(StartStop, FirstStartOpensTheLineButNoPage) {
    CreateForm();
    ExpectRunning(false);
    Start();
    ExpectRunning(true);
    EXPECT_EQ(form->GetAdapter()->Connected, 1);
    EXPECT_EQ(form->GetCurrentPage(), nullptr);
    EXPECT_FALSE(form->GetTimer().Enabled());
    EXPECT_FALSE(form->GetTimer().HasHandler());
    EXPECT_EQ(instrument.FrameCount(), 0u);
}

TEST_F(StartStop, StartHandsTheLeftPanelSettingsToTheLink) {
    WriteSettings(QStringLiteral(
        "[COMP]\nPortNumber=0\nSpeedNumber=5\nParity=2\nStopBits=2\n[DEVS]\nDeviceNumber=1\n"));
    CreateForm();
    Start();
    EXPECT_EQ(form->GetAdapter()->PortNumber, 0);
    EXPECT_EQ(form->GetAdapter()->SpeedNumber, 5);
    EXPECT_EQ(form->GetAdapter()->TimeOut, 0);
    EXPECT_EQ(form->GetAdapter()->Parity, 2);
    EXPECT_EQ(form->GetAdapter()->StopBits, 2);
    const auto line = instrument.Line();
    EXPECT_EQ(line.speed, 38400u);
    EXPECT_EQ(line.parity, 'O');  // a pseudo-terminal keeps odd parity, not even
    EXPECT_EQ(line.stopBits, 2);
}

// A pick in the left panel changes nothing on the open line; the next Start takes it.
TEST_F(StartStop, LeftPanelPicksTakeEffectAtTheNextStart) {
    Start();
    ASSERT_EQ(instrument.Line().speed, 9600u);
    auto* cmbParity = Child<QComboBox>("cmbParity");
    QTest::keyClick(Child<QComboBox>("cmbSpeed"), Qt::Key_Down);  // 19200
    QTest::keyClick(cmbParity, Qt::Key_Down);
    QTest::keyClick(cmbParity,
                    Qt::Key_Down);  // odd: a pseudo-terminal drops even parity
    ASSERT_EQ(form->GetSpeedNumber(), 4);
    ASSERT_EQ(form->GetParity(), 2);
    EXPECT_EQ(form->GetAdapter()->SpeedNumber, 3);
    EXPECT_EQ(form->GetAdapter()->Parity, 0);
    EXPECT_EQ(instrument.Line().speed, 9600u);
    EXPECT_EQ(instrument.Line().parity, 'N');

    Stop();
    Start();
    EXPECT_EQ(form->GetAdapter()->SpeedNumber, 4);
    EXPECT_EQ(form->GetAdapter()->Parity, 2);
    EXPECT_EQ(instrument.Line().speed, 19200u);
    EXPECT_EQ(instrument.Line().parity, 'O');
}

TEST_F(StartStop, APortThatCannotBeOpenedLeavesTheWindowStopped) {
    ports.Link(1, settingsDir.filePath(QStringLiteral("no-such-tty")).toStdString());
    CreateForm();
    auto* lblErrors = Child<QLabel>("lblErrors");
    lblErrors->setText(QStringLiteral("как было"));
    auto* sbStart = Child<TSpeedButton>("sbStart");
    for (int attempt = 0; attempt < 2; ++attempt) {
        Press(sbStart);
        ExpectRunning(false);
    }
    EXPECT_EQ(lblErrors->text(), QStringLiteral("как было"));
    EXPECT_TRUE(boxes.empty());

    // The next press uses the port as it is linked at that moment.
    ports.Link(1, instrument.SlavePath());
    Press(sbStart);
    ExpectRunning(true);
}

TEST_F(StartStop, StopClosesTheLineAndLeavesThePageOnScreen) {
    Start();
    auto* sbInformation = Child<TSpeedButton>("sbInformation");
    Press(sbInformation);
    auto* gbInformation = Child<QGroupBox>("gbInformation");
    ExpectShown(gbInformation, QStringLiteral("Информация"));
    Stop();
    ExpectRunning(false);
    ExpectShown(gbInformation, QStringLiteral("Информация"));
    EXPECT_TRUE(sbInformation->Down());

    // The page's buttons do nothing without a line.
    instrument.ClearFrames();
    Press(Child<QPushButton>("btnInformationProgVerRd"));
    EXPECT_EQ(instrument.FrameCount(), 0u);
}

TEST_F(StartStop, EachPageButtonOpensItsPageWithTheActionsCaption) {
    Start();
    struct Case {
        TSpeedButton* button;
        QGroupBox* page;
        const char* title;
    } cases[] = {
        {Child<TSpeedButton>("sbMode"), Child<QGroupBox>("gbMode"), "Режим"},
        {Child<TSpeedButton>("sbPort"), Child<QGroupBox>("gbPort"), "Порт"},
        {Child<TSpeedButton>("sbCalibration"), Child<QGroupBox>("gbCalibration"), "Калибровка"},
        {Child<TSpeedButton>("sbInformation"), Child<QGroupBox>("gbInformation"), "Информация"},
        {Child<TSpeedButton>("sbData"), Child<QGroupBox>("gbData"), "Показания"},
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
    auto* cmbSpeed = Child<QComboBox>("cmbSpeed");
    const int speed = cmbSpeed->currentIndex();
    auto* sbMode = Child<TSpeedButton>("sbMode");
    auto* edtModeRangeSet = Child<TEdit>("edtModeRangeSet");
    auto* sbData = Child<TSpeedButton>("sbData");
    const struct {
        const char* name;
        TSpeedButton* from;
        QWidget* focused;
        TSpeedButton* to;
    } cases[] = {
        {"set point, to the readings", sbMode, edtModeRangeSet, sbData},
        {"set point, to the mode page again", sbMode, edtModeRangeSet, sbMode},
        {"a read button, to the port page", sbMode, Child<QPushButton>("btnModeUnitRd"),
         Child<TSpeedButton>("sbPort")},
        {"device name, to the mode page", Child<TSpeedButton>("sbInformation"),
         Child<TEdit>("edtInformationDevName"), sbMode},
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
        EXPECT_EQ(cmbSpeed->currentIndex(), speed);
    }

    // The set point was left: its watcher is gone, a text put there stands as it comes.
    Press(sbMode);
    Child<TEdit>("edtModeTopRange")->SetText(QStringLiteral("100"));
    QTest::mouseClick(edtModeRangeSet, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edtModeRangeSet->hasFocus(); }));
    Press(sbData);
    edtModeRangeSet->SetText(QStringLiteral("500"));
    EXPECT_EQ(edtModeRangeSet->Text(), QStringLiteral("500"));
}

TEST_F(StartStop, PressingTheShownPagesButtonReadsItAgain) {
    Start();
    auto* sbPort = Child<TSpeedButton>("sbPort");
    Press(sbPort);
    ASSERT_EQ(Frames(), kPortPageReads);
    instrument.ClearFrames();
    instrument.SetRegister(0x0801, 7);
    Press(sbPort);
    EXPECT_EQ(Frames(), kPortPageReads);
    EXPECT_EQ(Child<QComboBox>("cmbPortSpeed")->currentText(), QStringLiteral("115200"));
    ExpectShown(Child<QGroupBox>("gbPort"), QStringLiteral("Порт"));
}

TEST_F(StartStop, StartAgainOpensThePageWhoseButtonIsDown) {
    Start();
    auto* sbPort = Child<TSpeedButton>("sbPort");
    Press(sbPort);
    Stop();
    instrument.ClearFrames();
    instrument.SetRegister(0x0800, 9);
    Start();
    EXPECT_EQ(Frames(), kPortPageReads);
    EXPECT_EQ(Child<TEdit>("edtPortNetAddr")->Text(), QStringLiteral("9"));
    ExpectShown(Child<QGroupBox>("gbPort"), QStringLiteral("Порт"));
    EXPECT_TRUE(sbPort->Down());
}

TEST_F(StartStop, AMenuPageGivesWayToTheButtonsPageAtTheNextStart) {
    Start();
    auto* sbInformation = Child<TSpeedButton>("sbInformation");
    Press(sbInformation);
    Child<QAction>("mnuPort")->trigger();
    ExpectShown(Child<QGroupBox>("gbPort"), QStringLiteral("Порт"));
    EXPECT_TRUE(sbInformation->Down());
    EXPECT_FALSE(Child<TSpeedButton>("sbPort")->Down());

    Stop();
    instrument.ClearFrames();
    Start();
    EXPECT_EQ(Frames(), kInformationPageReads);
    ExpectShown(Child<QGroupBox>("gbInformation"), QStringLiteral("Информация"));
}

TEST_F(StartStop, WithNoButtonDownAMenuPageStaysAndWorksAgainAfterStart) {
    Start();
    Child<QAction>("mnuData")->trigger();
    ExpectPolling();
    Stop();
    ExpectTimerOff();
    Start();
    ExpectShown(Child<QGroupBox>("gbData"), QStringLiteral("Показания"));
    ExpectTimerOff();  // the poll waits until the page is chosen again

    Child<QAction>("mnuInformation")->trigger();
    instrument.ClearFrames();
    Stop();
    Start();
    EXPECT_EQ(instrument.FrameCount(), 0u);
    Press(Child<QPushButton>("btnInformationProgVerRd"));
    EXPECT_EQ(Frames(), std::vector<std::string>{kInformationPageReads[0]});
}

TEST_F(StartStop, PollPagesBindTheTimerAndEverySwitchUnbindsIt) {
    Start();
    for (TSpeedButton* poll :
         {Child<TSpeedButton>("sbData"), Child<TSpeedButton>("sbCalibration")}) {
        SCOPED_TRACE(poll->objectName().toStdString());
        Press(poll);
        ExpectPolling();
        Press(Child<TSpeedButton>("sbInformation"));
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
    for (TAction* action : {Child<TAction>("ActionData"), Child<TAction>("ActionCalibration")}) {
        form->Action1Execute(action);
        EXPECT_EQ(form->GetTimer().Interval(), 100);
        EXPECT_FALSE(form->GetTimer().Enabled());
        EXPECT_FALSE(form->GetTimer().HasHandler());
    }
}

TEST_F(StartStop, SwitchingFromAPollToTheReadPageStopsThePollFirst) {
    Start();
    Press(Child<TSpeedButton>("sbData"));
    // Let the poll run a few ticks so a late tick would show up among the port page's frames.
    ASSERT_TRUE(QTest::qWaitFor([this] { return instrument.ExchangeCount() >= 3; }, 3000));
    instrument.ClearFrames();
    Press(Child<TSpeedButton>("sbPort"));
    EXPECT_EQ(Frames(), kPortPageReads);
    ExpectTimerOff();
}

TEST_F(StartStop, AReadAllThatThrowsEndsTheSwitchWithNoPageShown) {
    Start();
    Press(Child<TSpeedButton>("sbInformation"));
    // A handler that fails while the read-all shows a value: the switch must end right there.
    Child<TEdit>("edtPortNetAddr")->OnChange = [](QObject*) {
        throw Exception(QStringLiteral("сбой"));
    };
    instrument.ClearFrames();
    instrument.SetRegister(0x0800, 5);
    Press(Child<TSpeedButton>("sbPort"));
    EXPECT_EQ(form->GetCurrentPage(), nullptr);
    EXPECT_FALSE(Child<QGroupBox>("gbPort")->isVisible());
    EXPECT_FALSE(Child<QGroupBox>("gbInformation")->isVisible());
    EXPECT_EQ(Frames(), std::vector<std::string>{kPortPageReads[0]});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], Application()->BoxText(QStringLiteral("сбой")));
}

TEST_F(StartStop, ASilentInstrumentFailsEveryReadAndThePageIsShownAllTheSame) {
    Start();
    instrument.SetSilent(true);
    Press(Child<TSpeedButton>("sbInformation"));
    EXPECT_EQ(Frames(), kInformationPageReads);
    EXPECT_EQ(FontColor(Child<TEdit>("edtInformationProgVer")), clRed());
    EXPECT_EQ(FontColor(Child<TEdit>("edtInformationDevName")), clRed());
    EXPECT_EQ(Child<QLabel>("lblErrors")->text(), QStringLiteral("Ошибка! Нет овета!"));
    ExpectShown(Child<QGroupBox>("gbInformation"), QStringLiteral("Информация"));
}

// The port's guardian killed while the line is open: the window notices at once, the mark goes
// with it, and the line goes on, still locked against other programs; the guardian is reaped by
// the Stop at the latest (its end may be heard before it can be reaped), and the next Start
// stands a new guardian for the port.
TEST_F(StartStop, AGuardianKilledWhileTheLineIsOpenIsNoticedAndTheLineGoesOn) {
    Start();
    ASSERT_EQ(instrument.Exclusive(), true);
    const std::vector<pid_t> guardians = sim::OwnGuardians();
    ASSERT_EQ(guardians.size(), 1u);
    ASSERT_EQ(::kill(guardians[0], SIGKILL), 0);

    EXPECT_TRUE(QTest::qWaitFor([this] { return instrument.Exclusive() == false; }, 2000));
    ExpectRunning(true);
    TCommPort other;
    EXPECT_FALSE(other.Open("COM1")) << "the port is still the window's";
    instrument.ClearFrames();
    Press(Child<TSpeedButton>("sbPort"));
    EXPECT_EQ(Frames(), kPortPageReads);

    Stop();
    EXPECT_EQ(sim::OwnGuardians(), std::vector<pid_t>{}) << "the guardian left behind";
    Start();
    EXPECT_EQ(instrument.Exclusive(), true);
    EXPECT_EQ(sim::OwnGuardians().size(), 1u);
}

// The guardian stopped (kill -STOP, a debugger) when the line closes: "Стоп" and "Выход"
// answer within the guardian's bound, the port is left free and unmarked, and the next Start
// works.
class StopWithTheGuardianStopped : public StartStop,
                                   public testing::WithParamInterface<const char*> {};

TEST_P(StopWithTheGuardianStopped, AnswersWithinTheBoundAndLeavesThePortFree) {
    const bool exit = std::string(GetParam()) == "sbExit";
    Start();
    const std::vector<pid_t> guardians = sim::OwnGuardians();
    ASSERT_EQ(guardians.size(), 1u);
    ASSERT_EQ(::kill(guardians[0], SIGSTOP), 0);

    QElapsedTimer timer;
    timer.start();
    Press(Child<TSpeedButton>(GetParam()));
    EXPECT_LT(timer.elapsed(), TExclusiveGuard::StopWithinMs + 3000);
    EXPECT_EQ(form->GetAdapter(), nullptr);
    EXPECT_EQ(instrument.Exclusive(), false);
    EXPECT_EQ(sim::OwnGuardians(), std::vector<pid_t>{}) << "the guardian left behind";
    if (exit) {
        EXPECT_FALSE(form->isVisible());
        return;
    }
    Start();
    EXPECT_EQ(instrument.Exclusive(), true);
}

INSTANTIATE_TEST_SUITE_P(Guardian, StopWithTheGuardianStopped, testing::Values("sbStop", "sbExit"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
