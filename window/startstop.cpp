// Opening and closing the line, and switching the page area between the five pages.
#include <QGroupBox>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QWidget>

#include <memory>

#include "platform/action.h"
#include "platform/application.h"
#include "platform/speedbutton.h"
#include "platform/timer.h"
#include "ui_mainform.h"
#include "window/mainform.h"

namespace {

// The rectangle of a widget in the coordinates of another widget's parent, through the screen,
// so it holds wherever in the window's tree the panels and the pages sit.
QRect RectIn(const QWidget* frame, const QWidget* widget) {
    const QPoint topLeft = frame->mapFromGlobal(widget->mapToGlobal(QPoint(0, 0)));
    return QRect(topLeft, widget->size());
}

}  // namespace

void TfrmMain::Action2Execute(QObject* sender) {
    const auto* action = qobject_cast<const TAction*>(sender);
    if (action == nullptr || action->Tag != 2)
        return;

    switch (ActionIndex(sender)) {
        case apStart: {
            Adapter = std::make_unique<CAdapter>();
            Adapter->PortNumber = GetPortNumber();
            Adapter->SpeedNumber = GetSpeedNumber();
            Adapter->TimeOut = GetTimeOut();
            Adapter->Parity = GetParity();
            Adapter->StopBits = GetStopBits();
            if (Adapter->OpenPort() == -1) {
                // A port that is missing or held by another program: the window simply stays
                // stopped, and the next press tries again with the panel's settings of then.
                ReleaseLink();
                return;
            }
            Adapter->Connected = 1;
            WatchGuardian();
            ShowRunState(true);

            // The page last chosen on the tool bar opens again, as a press of its button would;
            // the link is connected and the actions enabled by now, or it would not run.
            for (TSpeedButton* button : pageButtons_) {
                if (!button->Down())
                    continue;
                if (button->Action() != nullptr)
                    button->Action()->Execute();
                break;
            }
            break;
        }
        case apStop:
            ReleaseLink();
            ShowRunState(false);
            break;
        default:
            break;
    }
}

void TfrmMain::ShowRunState(bool running) {
    Action(apStart)->setEnabled(!running);
    Action(apStop)->setEnabled(running);
    for (int page = apMode; page <= apData; ++page)
        Action(static_cast<TActionPosition>(page))->setEnabled(running);
}

void TfrmMain::ReleaseLink() {
    if (!Adapter)
        return;
    TimerOff();
    guardianWatch_.reset();  // before its descriptor goes with the port
    Adapter->ClosePort();
    Adapter.reset();
}

void TfrmMain::WatchGuardian() {
    const int end = Adapter->Handle.GuardianDescriptor();
    if (end < 0)
        return;
    guardianWatch_ = std::make_unique<QSocketNotifier>(end, QSocketNotifier::Read);
    connect(guardianWatch_.get(), &QSocketNotifier::activated, this, [this] {
        guard::Run([this] {
            // The descriptor watched is closed once the guardian's end is seen: the watch is off
            // before that, and on again only while the guardian still stands.
            guardianWatch_->setEnabled(false);
            if (Adapter && !Adapter->Handle.ClearMarkIfGuardianEnded())
                guardianWatch_->setEnabled(true);
        });
    });
}

void TfrmMain::Action1Execute(QObject* sender) {
    auto* action = qobject_cast<TAction*>(sender);
    if (action == nullptr || action->Tag != 1)
        return;

    // No tick of the previous page may run on the next one, nor between its reads.
    TimerOff();
    HidePage();

    // Nothing here catches: a read-all that throws ends the switch with no page shown.
    QGroupBox* page = nullptr;
    const auto bindPoll = [this](void (TfrmMain::*poll)(QObject*)) {
        Timer->SetInterval(100);
        if (LinkConnected()) {
            Timer->SetOnTimer([this, poll](QObject* timer) { (this->*poll)(timer); });
            Timer->SetEnabled(true);
        }
    };
    switch (ActionIndex(sender)) {
        case apMode:
            ReadModePage();
            page = ui_->gbMode;
            break;
        case apPort:
            ReadPortPage();
            page = ui_->gbPort;
            break;
        case apCalibration:
            bindPoll(&TfrmMain::TimerClbrRd);
            page = ui_->gbCalibration;
            break;
        case apInformation:
            ReadInformationPage();
            page = ui_->gbInformation;
            break;
        case apData:
            bindPoll(&TfrmMain::TimerDataTxtRd);
            page = ui_->gbData;
            break;
        default:
            return;
    }
    page->setTitle(action->text());
    ShowPage(page);
}

void TfrmMain::HidePage() {
    if (CurrentPage == nullptr)
        return;
    // Qt would hand the focus of a hidden control to the next one in the tab chain, the PC's
    // speed list, where the next key silently changes the line speed. The window itself takes
    // it instead, as the window's form description has it: keys change nothing until the user
    // picks a control. The field that had it is left, so its exit runs.
    if (CurrentPage->isAncestorOf(focusWidget()))
        setFocus(Qt::OtherFocusReason);
    CurrentPage->hide();
    CurrentPage = nullptr;
}

void TfrmMain::ShowPage(QWidget* page) {
    // The page fills what the tool bar, the left panel and the status bar leave free. The window
    // keeps a fixed size, so placing it once when shown is all the alignment needs.
    if (const QWidget* frame = page->parentWidget()) {
        const QRect toolBar = RectIn(frame, ui_->pnlToolBar);
        const QRect leftPanel = RectIn(frame, ui_->pnlMainPanel);
        const QRect statusBar = RectIn(frame, ui_->StatusBar1);
        page->setGeometry(QRect(QPoint(leftPanel.right() + 1, toolBar.bottom() + 1),
                                QPoint(toolBar.right(), statusBar.top() - 1)));
    }
    page->setVisible(true);
    page->raise();
    CurrentPage = page;
}

void TfrmMain::TimerOff() {
    Timer->SetInterval(0);
    Timer->SetEnabled(false);
    Timer->SetOnTimer({});
}
