// The frame of the main window: construction, the left panel, the settings file, the close,
// the list texts and the about box.
#include "window/mainform.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QWindow>

#include <memory>

#include "platform/application.h"
#include "platform/sysutils.h"
#include "window/about.h"
#include "window/program.h"

namespace {

const QString kComp = QStringLiteral("COMP");
const QString kDevs = QStringLiteral("DEVS");

constexpr int kPortCount = 8;
constexpr int kParityCount = 3;
constexpr int kStopBitCount = 3;

// A stored list index the list does not have is taken as a missing key: the list then shows
// the default entry and the window's field holds it, so Start and the close use what is shown,
// and the link never receives an index outside its tables.
int ReadIndex(const TIniFile& ini, const QString& key, int def, int count) {
    const int index = ini.ReadInteger(kComp, key, def);
    return index >= 0 && index < count ? index : def;
}

// Qt counts the window as closing from a close request until the window's close handler
// returns, and accepts any further request in that time without asking the window. The box of a
// failed close runs its own message loop inside the handler: a close request from the window
// system then would take the window away, and end the program, with nothing written. While the
// close runs, further requests to the window are refused.
class RefuseCloseRequests : public QObject {
public:
    explicit RefuseCloseRequests(QWindow* window) : window_(window) {
        if (window_)
            window_->installEventFilter(this);
    }
    ~RefuseCloseRequests() override {
        if (window_)
            window_->removeEventFilter(this);
    }
    RefuseCloseRequests(const RefuseCloseRequests&) = delete;
    RefuseCloseRequests& operator=(const RefuseCloseRequests&) = delete;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        return true;
    }

private:
    QPointer<QWindow> window_;
};

// Lists whose fixed entries the form description may leave out.
void FillIfEmpty(QComboBox* list, const QStringList& entries) {
    if (list->count() == 0)
        list->addItems(entries);
}

}  // namespace

TfrmMain::TfrmMain(QWidget* owner) : QMainWindow(owner) {
    InitTuneResources();
    setupUi(this);

    // The action list, in its fixed order: Start/Stop and the page switch tell their actions
    // apart by position.
    ActionStart = new TAction(QStringLiteral("Старт"), 2, this);
    ActionStop = new TAction(QStringLiteral("Стоп"), 2, this);
    ActionMode = new TAction(QStringLiteral("Режим"), 1, this);
    ActionPort = new TAction(QStringLiteral("Порт"), 1, this);
    ActionCalibration = new TAction(QStringLiteral("Калибровка"), 1, this);
    ActionInformation = new TAction(QStringLiteral("Информация"), 1, this);
    ActionData = new TAction(QStringLiteral("Показания"), 1, this);
    ActionExit = new TAction(QStringLiteral("Выход"), 0, this);
    ActionDecPointChange = new TAction(QStringLiteral("ActionDecPointChange"), 0, this);
    ActionList1 = {ActionStart, ActionStop,        ActionMode,
                   ActionPort,  ActionCalibration, ActionInformation,
                   ActionData,  ActionExit,        ActionDecPointChange};
    const char* const names[] = {"ActionStart", "ActionStop",        "ActionMode",
                                 "ActionPort",  "ActionCalibration", "ActionInformation",
                                 "ActionData",  "ActionExit",        "ActionDecPointChange"};
    for (std::size_t index = 0; index < ActionList1.size(); ++index)
        ActionList1[index]->setObjectName(QLatin1String(names[index]));
    for (TAction* action :
         {ActionStop, ActionMode, ActionPort, ActionCalibration, ActionInformation, ActionData}) {
        action->setEnabled(false);
    }

    Timer = new TTimer(this);
    Timer->SetEnabled(false);

    BindFrame();
    // The page files attach their watchers now, before any text below is set: the dead zone's
    // watcher is to see the mask's first text as a user's typing would.
    BindModeRangePage();
    BindModeDisplayPage();
    BindModeTyping();
    BindPortPage();
    BindInformationPage();
    BindCalibrationPage();

    if (!CalibrationBuild)
        ApplyStandardBuild();

    IniFile = std::make_unique<TIniFile>(SettingsFileName());
    setWindowTitle(Application()->Title);
    CurrentPage = nullptr;
    Adapter = nullptr;

    edtModeDeadSpace->SetEditMask(QStringLiteral("!9") + DecimalSeparator() +
                                  QStringLiteral("9;1;0"));
    edtModeUnit->SetEditMask(QStringLiteral("!cccccc;1; "));
    edtModeUnit->SetText(QStringLiteral("      "));

    cmbPort->clear();
    for (int index = 0; index < kPortCount; ++index)
        cmbPort->addItem(PortName(index));
    cmbPort->setCurrentIndex(ReadIndex(*IniFile, QStringLiteral("PortNumber"), 1, kPortCount));
    cmbPortChange(cmbPort);

    cmbSpeed->clear();
    cmbPortSpeed->clear();
    for (int index = 0; index < SpeedTableSize; ++index)
        cmbSpeed->addItem(SpeedText(index));
    for (int index = 0; index < cmbSpeed->count(); ++index) {
        cmbPortSpeed->addItem(cmbSpeed->itemText(index));
    }
    cmbPortSpeed->setCurrentIndex(-1);
    cmbSpeed->setCurrentIndex(
        ReadIndex(*IniFile, QStringLiteral("SpeedNumber"), 3, SpeedTableSize));
    cmbSpeedChange(cmbSpeed);

    FillIfEmpty(cmbParity, {QStringLiteral("Нет"), QStringLiteral("Чет"), QStringLiteral("Нечет")});
    cmbParity->setCurrentIndex(ReadIndex(*IniFile, QStringLiteral("Parity"), 0, kParityCount));
    cmbParityChange(cmbParity);

    FillIfEmpty(cmbStopBit, {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")});
    cmbStopBit->setCurrentIndex(ReadIndex(*IniFile, QStringLiteral("StopBits"), 0, kStopBitCount));
    cmbStopBitChange(cmbStopBit);

    // The instrument's own line settings start with nothing chosen: they show what was read.
    FillIfEmpty(cmbPortStopBit, {QStringLiteral("1"), QStringLiteral("2")});
    FillIfEmpty(cmbPortParity,
                {QStringLiteral("Нет"), QStringLiteral("Чет"), QStringLiteral("Нечет")});
    cmbPortStopBit->setCurrentIndex(-1);
    cmbPortParity->setCurrentIndex(-1);
    if (rgModeScaleType->Items().isEmpty()) {
        rgModeScaleType->SetItems({QStringLiteral("заказанный диапазон отображения"),
                                   QStringLiteral("реальный электрический сигнал"),
                                   QStringLiteral("шкала в % с шагом 0.1"),
                                   QStringLiteral("нормирующая (полная) шкала")});
    }
    rgModeScaleType->SetItemIndex(-1);

    // 255 first: a stored number the range test refuses then leaves 255, not the form's 0.
    edtDevNumber->SetText(IntToStr(UpDownDevNumber->Max()));
    edtDevNumber->SetText(IntToStr(IniFile->ReadInteger(kDevs, QStringLiteral("DeviceNumber"), 1)));

    lblErrors->setTextFormat(Qt::PlainText);
    setWindowIcon(Application()->Icon);
    // The form description's font is given in points; the window's text is 11 pixels high
    // whatever the screen's resolution.
    QFont base = font();
    base.setPixelSize(11);
    setFont(base);
    // The page area is laid out to the pixel: the user cannot drag the window's size.
    setFixedSize(sizeHint());
    move(190, 158);
}

TfrmMain::~TfrmMain() {
    // A window destroyed without being closed still gives its port back.
    if (Adapter) {
        Timer->SetEnabled(false);
        Timer->SetOnTimer({});
        Adapter->ClosePort();
        delete Adapter;
        Adapter = nullptr;
    }
}

void TfrmMain::BindFrame() {
    sbStart->SetAction(ActionStart);
    sbStop->SetAction(ActionStop);
    sbMode->SetAction(ActionMode);
    sbPort->SetAction(ActionPort);
    sbCalibration->SetAction(ActionCalibration);
    sbInformation->SetAction(ActionInformation);
    sbData->SetAction(ActionData);
    sbExit->SetAction(ActionExit);
    for (TSpeedButton* button : {sbMode, sbPort, sbCalibration, sbInformation, sbData}) {
        button->GroupIndex = 1;
    }

    LinkMenuItem(mnuMode, ActionMode);
    LinkMenuItem(mnuPort, ActionPort);
    LinkMenuItem(mnuParameters, ActionCalibration);
    LinkMenuItem(mnuInformation, ActionInformation);
    LinkMenuItem(mnuData, ActionData);

    ActionStart->OnExecute = [this](QObject* sender) { Action2Execute(sender); };
    ActionStop->OnExecute = [this](QObject* sender) { Action2Execute(sender); };
    for (TAction* action :
         {ActionMode, ActionPort, ActionCalibration, ActionInformation, ActionData}) {
        action->OnExecute = [this](QObject* sender) { Action1Execute(sender); };
    }
    ActionExit->OnExecute = [this](QObject* sender) { ActionExitExecute(sender); };
    ActionDecPointChange->OnExecute = [this](QObject* sender) {
        ActionDecPointChangeExecute(sender);
    };

    BindActivated(cmbPort, [this] { cmbPortChange(cmbPort); });
    BindActivated(cmbSpeed, [this] { cmbSpeedChange(cmbSpeed); });
    BindActivated(cmbParity, [this] { cmbParityChange(cmbParity); });
    BindActivated(cmbStopBit, [this] { cmbStopBitChange(cmbStopBit); });

    UpDownDevNumber->SetRange(0, 255);
    UpDownDevNumber->SetAssociate(edtDevNumber);
    UpDownDevNumber->OnChangingEx = [this](QObject* sender, bool& allowChange, short newValue,
                                           int direction) {
        UpDownDevNumberChangingEx(sender, allowChange, newValue, direction);
    };
    edtDevNumber->OnChange = [this](QObject* sender) { edtDevNumberChange(sender); };

    connect(mnuAbout, &QAction::triggered, this,
            [this] { guard::Run([this] { mnuAboutClick(mnuAbout); }); });
}

void TfrmMain::ApplyStandardBuild() {
    sbExit->move(sbData->x(), sbExit->y());
    sbData->move(sbInformation->x(), sbData->y());
    sbInformation->move(sbCalibration->x(), sbInformation->y());
    ActionCalibration->setVisible(false);
    gbModeRElSignal->setVisible(false);
    const int gap = gbModeRElSignal->height();
    gbModeBlink->move(gbModeBlink->x(), gbModeBlink->y() - gap);
    gbModeDemandRange->move(gbModeDemandRange->x(), gbModeDemandRange->y() - gap);
}

int TfrmMain::ActionIndex(const QObject* action) const {
    for (std::size_t index = 0; index < ActionList1.size(); ++index) {
        if (ActionList1[index] == action)
            return static_cast<int>(index);
    }
    return -1;
}

QString TfrmMain::SettingsFileName() const {
    // The extension is what follows the last dot of the file name; a dot in a folder name is
    // none.
    const QString& exe = Application()->ExeName;
    const qsizetype slash = exe.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = exe.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > slash ? exe.left(dot) : exe;
    return stem + QStringLiteral(".ini");
}

QString TfrmMain::PortName(std::uint8_t index) {
    return QStringLiteral("COM") + IntToStr(index + 1);
}

std::uint32_t TfrmMain::SpeedValue(std::uint8_t index) {
    return SpeedTable[index];
}

QString TfrmMain::SpeedText(std::uint8_t index) {
    return IntToStr(SpeedValue(index));
}

void TfrmMain::cmbPortChange(QObject*) {
    SetPortNumber(cmbPort->currentIndex());
}
void TfrmMain::cmbSpeedChange(QObject*) {
    SetSpeedNumber(cmbSpeed->currentIndex());
}
void TfrmMain::cmbParityChange(QObject*) {
    SetParity(cmbParity->currentIndex());
}
void TfrmMain::cmbStopBitChange(QObject*) {
    SetStopBits(cmbStopBit->currentIndex());
}

void TfrmMain::edtDevNumberChange(QObject*) {
    const int typed = StrToIntDef(edtDevNumber->Text(), UpDownDevNumber->Position());
    UpDownDevNumber->SetPosition(typed);
    edtDevNumber->SetText(IntToStr(UpDownDevNumber->Position()));
}

void TfrmMain::UpDownDevNumberChangingEx(QObject*, bool& allowChange, short newValue, int) {
    if (newValue < UpDownDevNumber->Min() || newValue > UpDownDevNumber->Max()) {
        allowChange = false;
        return;
    }
    SetDeviceNumber(newValue);
    allowChange = true;
}

void TfrmMain::FormClose(QObject*) {
    if (Adapter) {
        TimerOff();
        Adapter->ClosePort();
        delete Adapter;
        Adapter = nullptr;
    }
    try {
        IniFile = std::make_unique<TIniFile>(SettingsFileName());
        IniFile->WriteInteger(kComp, QStringLiteral("PortNumber"), GetPortNumber());
        IniFile->WriteInteger(kComp, QStringLiteral("SpeedNumber"), GetSpeedNumber());
        IniFile->WriteInteger(kComp, QStringLiteral("Parity"), GetParity());
        IniFile->WriteInteger(kComp, QStringLiteral("StopBits"), GetStopBits());
        IniFile->WriteInteger(kComp, QStringLiteral("TimeOut"), GetTimeOut());
        IniFile->WriteInteger(kDevs, QStringLiteral("DeviceNumber"), GetDeviceNumber());
    } catch (...) {
        // The window stays open, but its link is gone: show it stopped so that nothing acts on
        // the released link and "Старт" can open the line again.
        ActionStart->setEnabled(true);
        for (TAction* action : {ActionStop, ActionMode, ActionPort, ActionCalibration,
                                ActionInformation, ActionData}) {
            action->setEnabled(false);
        }
        throw;
    }
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    bool closed = false;
    {
        const RefuseCloseRequests whileClosing(windowHandle());
        guard::Run([this, &closed] {
            FormClose(this);
            closed = true;
        });
    }
    // A close whose settings could not be written is refused: the box has told the user why.
    if (closed) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TfrmMain::ActionExitExecute(QObject*) {
    close();
}

void TfrmMain::mnuAboutClick(QObject*) {
    auto box = std::make_unique<TfrmAbout>(this);
    box->exec();
}
