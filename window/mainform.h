// The main window. Its controls come from resources/mainform.ui (Ui::TfrmMain), held privately:
// other code reaches them by object name. The behaviour is split by page:
//   mainform.cpp         constructor, left panel, settings file, close, accessors, about box
//   requests.cpp         SelectRegister, ErrorText, the request pattern and the two functions that
//                        read and write any row of the parameter table
//   startstop.cpp        Start, Stop, the link's release, the page switch, HidePage, ShowPage
//   modepage_range.cpp   the mode page's six real-valued parameters
//   modepage_display.cpp the mode page's display settings and ReadModePage
//   modepage_typing.cpp  the mode page's typing watchers and the decimal-point rule
//   portpage.cpp         the instrument's own line settings
//   infopage.cpp         program version and device name
//   datapage.cpp         the readings page poll
//   calibrationpage.cpp  the calibration page poll and its two buttons
#pragma once

#include <QMainWindow>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "link/adapter.h"
#include "platform/inifile.h"
#include "platform/timer.h"
#include "window/parameters.h"
#include "window/registers.h"

namespace Ui {
class TfrmMain;
}
class QLabel;
class QRadioButton;
class QSocketNotifier;
class TAction;
class TSpeedButton;

// Fixed when the program is built: true for the calibration build, false for the standard one.
extern const bool CalibrationBuild;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* owner = nullptr);
    ~TfrmMain() override;
    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    // --- the action list: Start/Stop and the page switch tell their actions apart by position --
    enum TActionPosition : int {
        apStart = 0,
        apStop = 1,
        apMode = 2,
        apPort = 3,
        apCalibration = 4,
        apInformation = 5,
        apData = 6,
        apExit = 7,
        apDecPointChange = 8,
    };
    static constexpr int ActionCount = 9;
    // Position in the action list, -1 if none.
    int ActionIndex(const QObject* action) const;

    // --- accessors and list texts --------------------------------------------------------------
    std::uint8_t GetPortNumber() const { return PortNumber; }
    void SetPortNumber(std::uint8_t value) { PortNumber = value; }
    std::uint8_t GetSpeedNumber() const { return SpeedNumber; }
    void SetSpeedNumber(std::uint8_t value) { SpeedNumber = value; }
    std::uint16_t GetTimeOut() const { return TimeOut; }
    std::uint16_t GetDeviceNumber() const { return DeviceNumber; }
    void SetDeviceNumber(std::int16_t value) { DeviceNumber = static_cast<std::uint16_t>(value); }
    std::uint8_t GetParity() const { return Parity; }
    void SetParity(std::uint8_t value) { Parity = value; }
    std::uint8_t GetStopBits() const { return StopBits; }
    void SetStopBits(std::uint8_t value) { StopBits = value; }
    static QString PortName(std::uint8_t index);
    static std::uint32_t SpeedValue(std::uint8_t index);
    static QString SpeedText(std::uint8_t index);

    // What the window holds, to be looked at only.
    const CAdapter* GetAdapter() const { return Adapter.get(); }  // null while stopped
    const QWidget* GetCurrentPage() const { return CurrentPage; }
    const TTimer& GetTimer() const { return *Timer; }
    const TValueBuffer& GetValueBuffer() const { return ValueBuffer; }
    std::uint16_t GetRegAddress() const { return RegAddress; }
    std::int8_t GetRegBytes() const { return RegBytes; }
    double GetTopRangeMax() const { return TopRangeMax; }

    // --- frame (mainform.cpp) ------------------------------------------------------------------
    void cmbPortChange(QObject* sender);
    void cmbSpeedChange(QObject* sender);
    void cmbParityChange(QObject* sender);
    void cmbStopBitChange(QObject* sender);
    void edtDevNumberChange(QObject* sender);
    void UpDownDevNumberChangingEx(QObject* sender, bool& allowChange, short newValue,
                                   int direction);
    void FormClose(QObject* sender);
    void ActionExitExecute(QObject* sender);
    void mnuAboutClick(QObject* sender);
    // The settings file: the program's path with ".ini" in place of its extension.
    QString SettingsFileName() const;

    // --- register map and request pattern (requests.cpp) ---------------------------------------
    void SelectRegister(int code);
    static QString ErrorText(int code);
    // The result of a write that the window refuses before any request: nothing is sent.
    static constexpr TLinkResult ecBadParams = -100;
    // The guard of every page method: a link exists and is connected.
    bool LinkConnected() const;
    // SelectRegister(code), then the link's read of the selection into the value buffer.
    TLinkResult RequestRead(int code);
    // The link's write of the selection from the value buffer (the value already placed).
    TLinkResult RequestWrite();
    // The outcome of one request: below 0 marks `control` red (when given) and shows the error
    // text in lblErrors; else restores its colour and empties lblErrors.
    void ReportResult(TLinkResult result, QWidget* control);

    // --- start, stop and page switch (startstop.cpp) -------------------------------------------
    void Action2Execute(QObject* sender);
    void Action1Execute(QObject* sender);
    void HidePage();
    void ShowPage(QWidget* page);

    // --- mode page: range parameters (modepage_range.cpp) --------------------------------------
    void ReadDeadSpace();
    void WriteDeadSpace();
    void ReadRElSignalBottomRange();
    void WriteRElSignalBottomRange();
    void ReadRElSignalTopRange();
    void WriteRElSignalTopRange();
    void ReadRangeSet();
    void WriteRangeSet();
    void ReadBottomRange();
    void WriteBottomRange();
    void ReadTopRange();
    void WriteTopRange();

    // --- mode page: display settings and page read (modepage_display.cpp) ----------------------
    void ReadModePage();
    void ReadBrightness();
    void WriteBrightness();
    void ReadDecimalPointPos();
    void WriteDecimalPointPos();
    void ReadUnit();
    void WriteUnit();
    void ReadScaleType();
    void WriteScaleType();
    void ReadBlink();
    void WriteBlink();

    // --- mode page: typing watchers (modepage_typing.cpp) --------------------------------------
    void edtModeDeadSpaceChange(QObject* sender);
    void edtModeDeadSpaceEnter(QObject* sender);
    void edtModeDeadSpaceExit(QObject* sender);
    void edtModeRElSignalBottomRangeChange(QObject* sender);
    void edtModeRElSignalBottomRangeEnter(QObject* sender);
    void edtModeRElSignalTopRangeChange(QObject* sender);
    void edtModeRElSignalTopRangeEnter(QObject* sender);
    void edtModeRangeSetChange(QObject* sender);
    void edtModeRangeSetEnter(QObject* sender);
    void edtModeBottomRangeChange(QObject* sender);
    void edtModeBottomRangeEnter(QObject* sender);
    void edtModeTopRangeChange(QObject* sender);
    void edtModeTopRangeChange1(QObject* sender);
    void edtModeTopRangeEnter(QObject* sender);
    void edtModeTopRangeExit(QObject* sender);
    void edtExit(QObject* sender);
    void DecimalPointEnable(float top);
    void ActionDecPointChangeExecute(QObject* sender);

    // --- system-parameter page (portpage.cpp) --------------------------------------------------
    void ReadPortPage();
    void ReadNetAddr();
    void WriteNetAddr();
    void ReadPortSpeed();
    void WritePortSpeed();
    void ReadPortStopBit();
    void WritePortStopBit();
    void ReadPortParity();
    void WritePortParity();
    void edtPortNetAddrChange(QObject* sender);

    // --- information page (infopage.cpp) -------------------------------------------------------
    void ReadInformationPage();
    void ReadProgVer();
    void ReadDevName();
    void WriteDevName();

    // --- readings page (datapage.cpp) ----------------------------------------------------------
    void TimerDataTxtRd(QObject* sender);

    // --- calibration page (calibrationpage.cpp) ------------------------------------------------
    void TimerClbrRd(QObject* sender);
    void btnClbrBottomClick(QObject* sender);
    void btnClbrTopClick(QObject* sender);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Each page file binds its own buttons and field events and describes its rows of the
    // parameter table; the constructor calls them once.
    void BindFrame();
    void BindModeRangePage();
    void BindModeDisplayPage();
    void BindModeTyping();
    void BindPortPage();
    void BindInformationPage();
    void BindCalibrationPage();
    std::vector<TParameter> ModeRangeParameters();
    std::vector<TParameter> ModeDisplayParameters();
    std::vector<TParameter> PortParameters();
    std::vector<TParameter> InformationParameters();
    void ApplyStandardBuild();

    TAction* Action(TActionPosition position) const { return ActionList1[position]; }
    // "Старт" enabled while stopped; "Стоп" and the five page actions while running.
    void ShowRunState(bool running);
    // Ends a running link: the timer off first, so no tick reaches it, then the port closed and
    // the link released. Nothing without a link.
    void ReleaseLink();
    // Watches the guardian of the open port's mark: one that was killed would leave the port
    // refused to others once this program has gone, so the port takes the mark off as soon as
    // the event loop sees it end.
    void WatchGuardian();
    void TimerOff();

    // The request pattern on a row of the parameter table.
    void ReadParameter(int code);
    void WriteParameter(int code);
    // The row a page described for code; a code without one is a slip of the window's own code.
    const TParameter& Parameter(int code) const;
    // ReportResult with the row's mark for that direction; a refused value reports ecBadParams.
    void ReportParameter(const TParameter& parameter, TMark mark, TLinkResult result);
    // Whether a write goes on with what it took; a refusal is reported here.
    bool Proceed(const TParameter& parameter, const TTaken& taken);

    // Calibration buttons share everything but the target code and the button they mark.
    void StoreCalibrationPoint(int targetCode, QWidget* button);
    // The mode page's decimal-point positions 1..4, the rightmost first.
    const std::array<QRadioButton*, 4>& DecimalPointPositions() const { return positions_; }

    std::unique_ptr<Ui::TfrmMain> ui_;
    std::array<TAction*, ActionCount> ActionList1{};
    std::array<TSpeedButton*, 5> pageButtons_{};  // the tool bar's page group, in list order
    std::array<QRadioButton*, 4> positions_{};
    std::array<TParameter, ParamCodeCount> parameters_{};
    TTimer* Timer = nullptr;  // the window's one timer

    // --- the window's own fields ---------------------------------------------------------------
    QWidget* CurrentPage = nullptr;
    std::uint8_t PortNumber = 0;
    std::uint8_t SpeedNumber = 0;
    std::uint16_t TimeOut = 0;
    std::uint16_t DeviceNumber = 0;
    std::uint8_t Parity = 0;
    std::uint8_t StopBits = 0;
    std::unique_ptr<CAdapter> Adapter;
    std::unique_ptr<QSocketNotifier> guardianWatch_;  // while the link's port has a guardian

    // One parameter at a time travels through this buffer, as the registers' words.
    TValueBuffer ValueBuffer{};
    std::uint16_t RegAddress = 0;
    std::int8_t RegBytes = 0;

    // The largest top of the demanded range that the focused top watcher lets stand.
    double TopRangeMax = 9999.0;

    std::unique_ptr<TIniFile> IniFile;
};
