// The main window. Its widgets come from resources/mainform.ui (Ui::TfrmMain), each a field under
// its object name; the behaviour is split by page:
//   mainform.cpp         constructor, left panel, settings file, close, accessors, about box
//   requests.cpp         SelectRegister, ErrorText and the request pattern every page shares
//   startstop.cpp        Start, Stop, the page switch, HidePage, ShowPage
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

#include "link/adapter.h"
#include "platform/controls.h"
#include "platform/inifile.h"
#include "ui_mainform.h"
#include "window/registers.h"

// Fixed when the program is built: true for the calibration build, false for the standard one.
extern const bool CalibrationBuild;

class TfrmMain : public QMainWindow, public Ui::TfrmMain {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* owner = nullptr);
    ~TfrmMain() override;

    // --- the action list, in list order (positions 0..8) -------------------------------------
    TAction* ActionStart;
    TAction* ActionStop;
    TAction* ActionMode;
    TAction* ActionPort;
    TAction* ActionCalibration;
    TAction* ActionInformation;
    TAction* ActionData;
    TAction* ActionExit;
    TAction* ActionDecPointChange;
    std::array<TAction*, 9> ActionList1{};
    int ActionIndex(const QObject* action) const;  // position in ActionList1, -1 if none

    // The window's one timer.
    TTimer* Timer;

    // --- the window's own fields ---------------------------------------------------------------
    QWidget* CurrentPage = nullptr;
    std::uint8_t PortNumber = 0;
    std::uint8_t SpeedNumber = 0;
    std::uint16_t TimeOut = 0;
    std::uint16_t DeviceNumber = 0;
    std::uint8_t Parity = 0;
    std::uint8_t StopBits = 0;
    CAdapter* Adapter = nullptr;

    // One parameter at a time travels through this buffer (host-order words).
    TValueBuffer ValueBuffer{};
    std::uint16_t RegAddress = 0;
    std::int8_t RegBytes = 0;

    // The largest top of the demanded range that the focused top watcher lets stand.
    double TopRangeMax = 9999.0;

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
    // SelectRegister(code), then the link's read of the selection into ValueBuffer.
    TLinkResult RequestRead(int code);
    // The link's write of the selection from ValueBuffer (the value already placed).
    TLinkResult RequestWrite();
    // The outcome of one request: below 0 marks `control` red (when given) and shows the error
    // text in lblErrors; else restores its colour and empties lblErrors.
    void ReportResult(TLinkResult result, QWidget* control);

    // --- start, stop and page switch (startstop.cpp) -------------------------------------------
    void Action2Execute(QObject* sender);
    void Action1Execute(QObject* sender);
    void HidePage();
    void ShowPage(QWidget* page);
    void TimerOff();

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
    // Each page file binds its own buttons and field events; the constructor calls them once.
    void BindFrame();
    void BindModeRangePage();
    void BindModeDisplayPage();
    void BindModeTyping();
    void BindPortPage();
    void BindInformationPage();
    void BindCalibrationPage();

    void ApplyStandardBuild();
    // Calibration buttons share everything but the target code and the button they mark.
    void StoreCalibrationPoint(int targetCode, QWidget* button);

    std::unique_ptr<TIniFile> IniFile;
};
