// The frame of the main window: construction, the left panel, the settings file, the close,
// the list texts and the about box.
#include "window/mainform.h"

#include "ui_mainform.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSocketNotifier>
#include <QWindow>

#include <array>
#include <memory>
#include <vector>

#include "platform/action.h"
#include "platform/application.h"
#include "platform/bindings.h"
#include "platform/edit.h"
#include "platform/maskedit.h"
#include "platform/radiogroup.h"
#include "platform/speedbutton.h"
#include "platform/sysutils.h"
#include "platform/timer.h"
#include "platform/updown.h"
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

// The action list in its fixed order: caption, tag and object name of each position.
struct TActionRow {
    const char* caption;
    int tag;
    const char* name;
};
constexpr std::array<TActionRow, TfrmMain::ActionCount> kActionList{{
    {"Старт", 2, "ActionStart"},
    {"Стоп", 2, "ActionStop"},
    {"Режим", 1, "ActionMode"},
    {"Порт", 1, "ActionPort"},
    {"Калибровка", 1, "ActionCalibration"},
    {"Информация", 1, "ActionInformation"},
    {"Показания", 1, "ActionData"},
    {"Выход", 0, "ActionExit"},
    {"ActionDecPointChange", 0, "ActionDecPointChange"},
}};

}  // namespace

TfrmMain::TfrmMain(QWidget* owner) : QMainWindow(owner), ui_(std::make_unique<Ui::TfrmMain>()) {
    InitTuneResources();
    ui_->setupUi(this);

    for (std::size_t position = 0; position < kActionList.size(); ++position) {
        const TActionRow& row = kActionList[position];
        ActionList1[position] = new TAction(QString::fromUtf8(row.caption), row.tag, this);
        ActionList1[position]->setObjectName(QLatin1String(row.name));
    }
    ShowRunState(false);
    pageButtons_ = {ui_->sbMode, ui_->sbPort, ui_->sbCalibration, ui_->sbInformation, ui_->sbData};
    positions_ = {ui_->radioModeDecimalPointPos1, ui_->radioModeDecimalPointPos2,
                  ui_->radioModeDecimalPointPos3, ui_->radioModeDecimalPointPos4};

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
    for (const std::vector<TParameter>& rows : {ModeRangeParameters(), ModeDisplayParameters(),
                                                PortParameters(), InformationParameters()}) {
        for (const TParameter& row : rows)
            parameters_[static_cast<std::size_t>(row.code)] = row;
    }

    if (!CalibrationBuild)
        ApplyStandardBuild();

    IniFile = std::make_unique<TIniFile>(SettingsFileName());
    setWindowTitle(Application()->Title);

    ui_->edtModeDeadSpace->SetEditMask(QStringLiteral("!9") + DecimalSeparator() +
                                       QStringLiteral("9;1;0"));
    ui_->edtModeUnit->SetEditMask(QStringLiteral("!cccccc;1; "));
    ui_->edtModeUnit->SetText(QStringLiteral("      "));

    ui_->cmbPort->clear();
    for (int index = 0; index < kPortCount; ++index)
        ui_->cmbPort->addItem(PortName(index));
    ui_->cmbPort->setCurrentIndex(ReadIndex(*IniFile, QStringLiteral("PortNumber"), 1, kPortCount));
    cmbPortChange(ui_->cmbPort);

    ui_->cmbSpeed->clear();
    ui_->cmbPortSpeed->clear();
    for (int index = 0; index < SpeedTableSize; ++index)
        ui_->cmbSpeed->addItem(SpeedText(index));
    for (int index = 0; index < ui_->cmbSpeed->count(); ++index) {
        ui_->cmbPortSpeed->addItem(ui_->cmbSpeed->itemText(index));
    }
    ui_->cmbPortSpeed->setCurrentIndex(-1);
    ui_->cmbSpeed->setCurrentIndex(
        ReadIndex(*IniFile, QStringLiteral("SpeedNumber"), 3, SpeedTableSize));
    cmbSpeedChange(ui_->cmbSpeed);

    ui_->cmbParity->setCurrentIndex(ReadIndex(*IniFile, QStringLiteral("Parity"), 0, kParityCount));
    cmbParityChange(ui_->cmbParity);

    ui_->cmbStopBit->setCurrentIndex(
        ReadIndex(*IniFile, QStringLiteral("StopBits"), 0, kStopBitCount));
    cmbStopBitChange(ui_->cmbStopBit);

    // The instrument's own line settings start with nothing chosen: they show what was read.
    ui_->cmbPortStopBit->setCurrentIndex(-1);
    ui_->cmbPortParity->setCurrentIndex(-1);
    if (ui_->rgModeScaleType->Items().isEmpty()) {
        ui_->rgModeScaleType->SetItems({QStringLiteral("заказанный диапазон отображения"),
                                        QStringLiteral("реальный электрический сигнал"),
                                        QStringLiteral("шкала в % с шагом 0.1"),
                                        QStringLiteral("нормирующая (полная) шкала")});
    }
    ui_->rgModeScaleType->SetItemIndex(-1);

    // 255 first: a stored number the range test refuses then leaves 255, not the form's 0.
    ui_->edtDevNumber->SetText(IntToStr(ui_->UpDownDevNumber->Max()));
    ui_->edtDevNumber->SetText(
        IntToStr(IniFile->ReadInteger(kDevs, QStringLiteral("DeviceNumber"), 1)));

    ui_->lblErrors->setTextFormat(Qt::PlainText);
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
    ReleaseLink();
}

void TfrmMain::BindFrame() {
    ui_->sbStart->SetAction(Action(apStart));
    ui_->sbStop->SetAction(Action(apStop));
    for (int page = apMode; page <= apData; ++page) {
        TSpeedButton* button = pageButtons_[static_cast<std::size_t>(page - apMode)];
        button->SetAction(Action(static_cast<TActionPosition>(page)));
        button->GroupIndex = 1;
        Action(static_cast<TActionPosition>(page))->OnExecute = [this](QObject* sender) {
            Action1Execute(sender);
        };
    }
    ui_->sbExit->SetAction(Action(apExit));

    LinkMenuItem(ui_->mnuMode, Action(apMode));
    LinkMenuItem(ui_->mnuPort, Action(apPort));
    LinkMenuItem(ui_->mnuParameters, Action(apCalibration));
    LinkMenuItem(ui_->mnuInformation, Action(apInformation));
    LinkMenuItem(ui_->mnuData, Action(apData));

    Action(apStart)->OnExecute = [this](QObject* sender) { Action2Execute(sender); };
    Action(apStop)->OnExecute = [this](QObject* sender) { Action2Execute(sender); };
    Action(apExit)->OnExecute = [this](QObject* sender) { ActionExitExecute(sender); };
    Action(apDecPointChange)->OnExecute = [this](QObject* sender) {
        ActionDecPointChangeExecute(sender);
    };

    BindActivated(ui_->cmbPort, [this] { cmbPortChange(ui_->cmbPort); });
    BindActivated(ui_->cmbSpeed, [this] { cmbSpeedChange(ui_->cmbSpeed); });
    BindActivated(ui_->cmbParity, [this] { cmbParityChange(ui_->cmbParity); });
    BindActivated(ui_->cmbStopBit, [this] { cmbStopBitChange(ui_->cmbStopBit); });

    ui_->UpDownDevNumber->SetRange(0, 255);
    ui_->UpDownDevNumber->SetAssociate(ui_->edtDevNumber);
    ui_->UpDownDevNumber->OnChangingEx = [this](QObject* sender, bool& allowChange, short newValue,
                                                int direction) {
        UpDownDevNumberChangingEx(sender, allowChange, newValue, direction);
    };
    ui_->edtDevNumber->OnChange = [this](QObject* sender) { edtDevNumberChange(sender); };

    connect(ui_->mnuAbout, &QAction::triggered, this,
            [this] { guard::Run([this] { mnuAboutClick(ui_->mnuAbout); }); });
}

void TfrmMain::ApplyStandardBuild() {
    ui_->sbExit->move(ui_->sbData->x(), ui_->sbExit->y());
    ui_->sbData->move(ui_->sbInformation->x(), ui_->sbData->y());
    ui_->sbInformation->move(ui_->sbCalibration->x(), ui_->sbInformation->y());
    Action(apCalibration)->setVisible(false);
    ui_->gbModeRElSignal->setVisible(false);
    const int gap = ui_->gbModeRElSignal->height();
    ui_->gbModeBlink->move(ui_->gbModeBlink->x(), ui_->gbModeBlink->y() - gap);
    ui_->gbModeDemandRange->move(ui_->gbModeDemandRange->x(), ui_->gbModeDemandRange->y() - gap);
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
    SetPortNumber(ui_->cmbPort->currentIndex());
}
void TfrmMain::cmbSpeedChange(QObject*) {
    SetSpeedNumber(ui_->cmbSpeed->currentIndex());
}
void TfrmMain::cmbParityChange(QObject*) {
    SetParity(ui_->cmbParity->currentIndex());
}
void TfrmMain::cmbStopBitChange(QObject*) {
    SetStopBits(ui_->cmbStopBit->currentIndex());
}

void TfrmMain::edtDevNumberChange(QObject*) {
    const int typed = StrToIntDef(ui_->edtDevNumber->Text(), ui_->UpDownDevNumber->Position());
    ui_->UpDownDevNumber->SetPosition(typed);
    ui_->edtDevNumber->SetText(IntToStr(ui_->UpDownDevNumber->Position()));
}

void TfrmMain::UpDownDevNumberChangingEx(QObject*, bool& allowChange, short newValue, int) {
    if (newValue < ui_->UpDownDevNumber->Min() || newValue > ui_->UpDownDevNumber->Max()) {
        allowChange = false;
        return;
    }
    SetDeviceNumber(newValue);
    allowChange = true;
}

void TfrmMain::FormClose(QObject*) {
    ReleaseLink();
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
        ShowRunState(false);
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
