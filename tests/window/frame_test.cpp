// The main window's frame in the calibration build: what it reads from the settings file at
// start, the left panel's fields, the close and what it writes, the tool bar and the layout.
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPixmap>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/action.h"
#include "platform/edit.h"
#include "platform/maskedit.h"
#include "platform/radiogroup.h"
#include "platform/speedbutton.h"
#include "platform/sysutils.h"
#include "platform/timer.h"
#include "platform/updown.h"
#include "support/plausible_instrument.h"
#include "support/window_fixture.h"
#include "support/window_looks.h"
#include "support/witness.h"

namespace {

// Each tool-bar button's left, and only those listed visible.
void ExpectToolBar(TfrmMain& w, const std::vector<std::pair<TSpeedButton*, int>>& shown) {
    // Every speed button under the tool-bar frame is collected, not only the listed ones, so a
    // button left off the list but still visible fails the visibility check below.
    const QList<TSpeedButton*> all =
        FindChild<QFrame>(w, "pnlToolBar")->findChildren<TSpeedButton*>();
    // The calibration build is expected to hold exactly eight tool-bar buttons. The count is
    // checked apart from the loop, so an extra or missing button fails even when every listed one
    // matches.
    EXPECT_EQ(all.size(), 8);
    for (TSpeedButton* button : all) {
        // Linear search of the expected pairs. A button found there must be visible and sit at its
        // listed left edge; a button not found must be hidden.
        const auto it = std::find_if(shown.begin(), shown.end(),
                                     [button](const auto& row) { return row.first == button; });
        // Failures inside the loop carry the button's object name, since the loop covers all eight
        // buttons.
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_EQ(button->isVisible(), it != shown.end());
        if (it != shown.end()) {
            // Each visible button is 74 wide and 46 tall with its top at 0. Lefts that step by 74
            // (0, 74, 148, and so on) therefore put the buttons edge to edge with no gap or
            // overlap.
            EXPECT_EQ(button->geometry(), QRect(it->second, 0, 74, 46));
        }
    }
}

// Returns the texts of the menu's visible actions in menu order. Hidden items are dropped, so a
// comparison with a literal list checks both what is shown and its order.
QStringList VisibleItems(const QMenu* menu) {
    QStringList items;
    for (const QAction* item : menu->actions()) {
        if (item->isVisible())
            items << item->text();
    }
    return items;
}

// Adds three helpers over WindowFixture that all address tune.ini in the fixture's settingsDir.
// That is the file the window reads when it is created and writes when it closes.
class FrameTest : public WindowFixture {
protected:
    // Turns the settings text into the list of lines that the tests compare, section headers
    // included, as in "[COMP]" followed by "PortNumber=1".
    static QStringList Entries(const QString& text) { return SettingsEntries(text); }
    // Deleting the file makes the next window start from its built-in defaults.
    void RemoveSettings() { QFile::remove(settingsDir.filePath(QStringLiteral("tune.ini"))); }
    QString SettingsPath() const { return settingsDir.filePath(QStringLiteral("tune.ini")); }
};

// With no file, every value comes from the defaults: port index 1, speed index 3, parity 0, stop
// bits 0, device 1 and time-out 0. Closing creates the file with two section headers and six keys.
TEST_F(FrameTest, WithoutSettingsFileShowsDefaultsAndCloseWritesTheSixKeysInOrder) {
    RemoveSettings();
    TfrmMain& w = CreateForm();

    EXPECT_EQ(FindChild<QComboBox>(w, "cmbPort")->currentText(), "COM2");
    EXPECT_EQ(FindChild<QComboBox>(w, "cmbSpeed")->currentText(), "9600");
    EXPECT_EQ(FindChild<QComboBox>(w, "cmbParity")->currentText(), "Нет");
    EXPECT_EQ(FindChild<QComboBox>(w, "cmbStopBit")->currentText(), "1");
    EXPECT_EQ(FindChild<TEdit>(w, "edtDevNumber")->Text(), "1");
    EXPECT_EQ(w.GetPortNumber(), 1);
    EXPECT_EQ(w.GetSpeedNumber(), 3);
    EXPECT_EQ(w.GetParity(), 0);
    EXPECT_EQ(w.GetStopBits(), 0);
    EXPECT_EQ(w.GetDeviceNumber(), 1);
    EXPECT_EQ(w.GetTimeOut(), 0);
    // The file must not exist before close, so reading a missing file at start creates nothing.
    EXPECT_FALSE(QFile::exists(SettingsPath())) << "the settings file is written only at close";

    // close() returns true only when the close was accepted; the unwritable-settings test below
    // expects false.
    EXPECT_TRUE(w.close());
    // The exact sequence is checked. The five line keys come under [COMP] in a fixed order, and
    // DeviceNumber comes under [DEVS].
    EXPECT_EQ(Entries(SettingsText()),
              (QStringList{"[COMP]", "PortNumber=1", "SpeedNumber=3", "Parity=0", "StopBits=0",
                           "TimeOut=0", "[DEVS]", "DeviceNumber=1"}));
    // boxes records the texts of message boxes shown during the test. An empty list means the
    // close raised no message.
    EXPECT_TRUE(boxes.empty());
}

// A fresh window has no link adapter, no page open and its timer off. Only Start and Exit are
// usable until a link exists.
TEST_F(FrameTest, StartsStoppedWithNoPageAndTheActionsOfTheActionList) {
    TfrmMain& w = CreateForm();
    EXPECT_EQ(w.GetAdapter(), nullptr);
    EXPECT_EQ(w.GetCurrentPage(), nullptr);
    EXPECT_FALSE(w.GetTimer().Enabled());
    EXPECT_FALSE(w.GetTimer().Active());

    // Each row holds an action's caption, Tag and enabled state at start. Its position in rows
    // must equal the action's index in the action list.
    struct Row {
        TAction* action;
        const char* caption;
        int tag;
        bool enabled;
    };
    const Row rows[] = {
        {FindChild<TAction>(w, "ActionStart"), "Старт", 2, true},
        {FindChild<TAction>(w, "ActionStop"), "Стоп", 2, false},
        {FindChild<TAction>(w, "ActionMode"), "Режим", 1, false},
        {FindChild<TAction>(w, "ActionPort"), "Порт", 1, false},
        {FindChild<TAction>(w, "ActionCalibration"), "Калибровка", 1, false},
        {FindChild<TAction>(w, "ActionInformation"), "Информация", 1, false},
        {FindChild<TAction>(w, "ActionData"), "Показания", 1, false},
        {FindChild<TAction>(w, "ActionExit"), "Выход", 0, true},
        {FindChild<TAction>(w, "ActionDecPointChange"), "ActionDecPointChange", 0, true},
    };
    // Using the row index as the expected ActionIndex pins the whole order of the action list, not
    // just its membership.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].caption);
        EXPECT_EQ(w.ActionIndex(rows[i].action), static_cast<int>(i));
        EXPECT_EQ(rows[i].action->text(), rows[i].caption);
        EXPECT_EQ(rows[i].action->Tag, rows[i].tag);
        EXPECT_EQ(rows[i].action->isEnabled(), rows[i].enabled);
        EXPECT_TRUE(rows[i].action->isVisible());
    }
    // A pointer that is not in the action list, here the form itself, yields -1.
    EXPECT_EQ(w.ActionIndex(&w), -1);

    // Buttons and menu items follow their actions.
    auto* sbStart = FindChild<TSpeedButton>(w, "sbStart");
    EXPECT_TRUE(sbStart->isEnabled());
    auto* sbStop = FindChild<TSpeedButton>(w, "sbStop");
    EXPECT_FALSE(sbStop->isEnabled());
    auto* sbMode = FindChild<TSpeedButton>(w, "sbMode");
    EXPECT_FALSE(sbMode->isEnabled());
    auto* sbExit = FindChild<TSpeedButton>(w, "sbExit");
    EXPECT_TRUE(sbExit->isEnabled());
    EXPECT_FALSE(FindChild<QAction>(w, "mnuMode")->isEnabled());
    EXPECT_FALSE(FindChild<QAction>(w, "mnuParameters")->isEnabled());
    // The five page buttons share GroupIndex 1 and none starts down. Start, Stop and Exit use
    // group 0.
    for (TSpeedButton* b :
         {sbMode, FindChild<TSpeedButton>(w, "sbPort"), FindChild<TSpeedButton>(w, "sbCalibration"),
          FindChild<TSpeedButton>(w, "sbInformation"), FindChild<TSpeedButton>(w, "sbData")}) {
        EXPECT_EQ(b->GroupIndex, 1);
        EXPECT_FALSE(b->Down());
    }
    for (TSpeedButton* b : {sbStart, sbStop, sbExit})
        EXPECT_EQ(b->GroupIndex, 0);
    // Every page group box starts hidden, which agrees with GetCurrentPage() returning null above.
    for (QGroupBox* page :
         {FindChild<QGroupBox>(w, "gbMode"), FindChild<QGroupBox>(w, "gbPort"),
          FindChild<QGroupBox>(w, "gbCalibration"), FindChild<QGroupBox>(w, "gbInformation"),
          FindChild<QGroupBox>(w, "gbData")}) {
        EXPECT_TRUE(page->isHidden()) << page->objectName().toStdString();
    }
}

TEST_F(FrameTest, WindowFrameTitleIconAndTexts) {
    // The application's title and icon are set before CreateForm because the window is expected to
    // take them when it is built.
    Application()->Title = QStringLiteral("Тарвикон-тест");
    QPixmap picture(32, 32);
    picture.fill(Qt::darkCyan);
    Application()->Icon = QIcon(picture);
    TfrmMain& w = CreateForm();

    EXPECT_EQ(w.windowTitle(), "Тарвикон-тест");
    // Icons are compared by cacheKey, so the window must hold the application's own icon object,
    // not a copy redrawn from the same picture.
    EXPECT_EQ(w.windowIcon().cacheKey(), Application()->Icon.cacheKey());
    // The position is fixed, and equal minimum and maximum sizes lock the window's size.
    EXPECT_EQ(w.pos(), QPoint(190, 158));
    EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "the user cannot drag the window's size";
    EXPECT_EQ(FindChild<QWidget>(w, "centralWidget")->size(), QSize(750, 423));
    EXPECT_EQ(w.font().pixelSize(), 11);
    auto* lblErrors = FindChild<QLabel>(w, "lblErrors");
    // Plain text format makes the error label show its text literally, so characters that look
    // like markup are never interpreted.
    EXPECT_EQ(lblErrors->textFormat(), Qt::PlainText);
    EXPECT_TRUE(lblErrors->text().isEmpty());

    auto* edtModeUnit = FindChild<TMaskEdit>(w, "edtModeUnit");
    // With nothing entered, the unit field reads back as six spaces, not an empty string.
    EXPECT_EQ(edtModeUnit->EditMask(), "!cccccc;1; ");
    EXPECT_EQ(edtModeUnit->Text(), "      ");
    auto* rgModeScaleType = FindChild<TRadioGroup>(w, "rgModeScaleType");
    EXPECT_EQ(rgModeScaleType->Items(),
              (QStringList{"заказанный диапазон отображения", "реальный электрический сигнал",
                           "шкала в % с шагом 0.1", "нормирующая (полная) шкала"}));
    // ItemIndex -1 means no scale type is selected at start.
    EXPECT_EQ(rgModeScaleType->ItemIndex(), -1);

    // Both speed lists must hold the same eight rates in the same order, because the port page
    // list is compared to the left panel list.
    QStringList speeds;
    auto* cmbSpeed = FindChild<QComboBox>(w, "cmbSpeed");
    for (int i = 0; i < cmbSpeed->count(); ++i)
        speeds << cmbSpeed->itemText(i);
    EXPECT_EQ(speeds,
              (QStringList{"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
    QStringList portSpeeds;
    auto* cmbPortSpeed = FindChild<QComboBox>(w, "cmbPortSpeed");
    for (int i = 0; i < cmbPortSpeed->count(); ++i)
        portSpeeds << cmbPortSpeed->itemText(i);
    EXPECT_EQ(portSpeeds, speeds);
    // The port page lists start with no selection (-1). The left panel lists instead take the
    // stored or default values.
    EXPECT_EQ(cmbPortSpeed->currentIndex(), -1);
    auto* cmbPortStopBit = FindChild<QComboBox>(w, "cmbPortStopBit");
    EXPECT_EQ(cmbPortStopBit->count(), 2);
    EXPECT_EQ(cmbPortStopBit->currentIndex(), -1);
    auto* cmbPortParity = FindChild<QComboBox>(w, "cmbPortParity");
    EXPECT_EQ(cmbPortParity->count(), 3);
    EXPECT_EQ(cmbPortParity->currentIndex(), -1);
    QStringList ports;
    auto* cmbPort = FindChild<QComboBox>(w, "cmbPort");
    for (int i = 0; i < cmbPort->count(); ++i)
        ports << cmbPort->itemText(i);
    // There are eight ports, so a stored index n from 0 to 7 shows as COM(n+1); for example, index
    // 7 shows COM8.
    EXPECT_EQ(ports, (QStringList{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"}));
}

// The dead-zone field's separator is the locale's, fixed when the window is built.
TEST_F(FrameTest, DeadZoneMaskTakesTheLocaleSeparator) {
    // A default-constructed QLocale copies the current default, which is restored after the loop
    // so later tests are unaffected.
    const QLocale saved;
    for (const auto& [locale, mask] :
         {std::pair{QLocale(QLocale::Russian, QLocale::Russia), "!9,9;1;0"},
          std::pair{QLocale(QLocale::English, QLocale::UnitedStates), "!9.9;1;0"}}) {
        QLocale::setDefault(locale);
        // Each pass builds a new window after the locale is set, which shows the separator is read
        // when the window is built. CreateForm is not needed because only the mask is inspected.
        TfrmMain w;
        auto* edtModeDeadSpace = FindChild<TMaskEdit>(w, "edtModeDeadSpace");
        EXPECT_EQ(edtModeDeadSpace->EditMask(), mask);
        // The length is three: one digit, the separator, one digit.
        EXPECT_EQ(edtModeDeadSpace->maxLength(), 3);
    }
    QLocale::setDefault(saved);
}

// One stored-line case pairs the settings text with the indices the getters should return and the
// texts the four lists should show.
struct StoredLine {
    const char* name;
    const char* settings;
    int port, speed, parity, stopBits;
    const char *portText, *speedText, *parityText, *stopBitText;
};

// Runs the FrameTest fixture once for each StoredLine value listed below.
class StoredLineSettings : public FrameTest, public ::testing::WithParamInterface<StoredLine> {};

// What the lists show is what the fields hold, and what the close writes back.
TEST_P(StoredLineSettings, ListsShowAndFieldsHoldWhatIsWrittenBack) {
    const StoredLine& c = GetParam();
    WriteSettings(QString::fromUtf8(c.settings));
    TfrmMain& w = CreateForm();

    EXPECT_EQ(FindChild<QComboBox>(w, "cmbPort")->currentText(), c.portText);
    EXPECT_EQ(FindChild<QComboBox>(w, "cmbSpeed")->currentText(), c.speedText);
    EXPECT_EQ(FindChild<QComboBox>(w, "cmbParity")->currentText(), c.parityText);
    EXPECT_EQ(FindChild<QComboBox>(w, "cmbStopBit")->currentText(), c.stopBitText);
    EXPECT_EQ(w.GetPortNumber(), c.port);
    EXPECT_EQ(w.GetSpeedNumber(), c.speed);
    EXPECT_EQ(w.GetParity(), c.parity);
    EXPECT_EQ(w.GetStopBits(), c.stopBits);

    // ASSERT, because every check after it reads the file this close writes.
    ASSERT_TRUE(w.close());
    // A key already in the file keeps its spelling; only its value is replaced.
    const QStringList written = Entries(SettingsText());
    // The comparison ignores case because HexAndCase stores lower-case and upper-case keys, and
    // the close keeps their spelling.
    const auto has = [&written](const QString& line) {
        return written.contains(line, Qt::CaseInsensitive);
    };
    // Values are written back in decimal. A stored 0x4 comes back as PortNumber=4.
    EXPECT_TRUE(has(QStringLiteral("PortNumber=%1").arg(c.port)));
    EXPECT_TRUE(has(QStringLiteral("SpeedNumber=%1").arg(c.speed)));
    EXPECT_TRUE(has(QStringLiteral("Parity=%1").arg(c.parity)));
    EXPECT_TRUE(has(QStringLiteral("StopBits=%1").arg(c.stopBits)));
}

// Keys are read one at a time; any value that is missing, not an integer or outside the list falls
// back to its own default (1, 3, 0, 0). The cases also show hex with 0x or $ and section and key
// names matched regardless of case. In Beyond32Bits, the low 32 bits of 0x100000002 would be 2,
// but the speed shows the default 3, so the value is rejected rather than cut to 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Frame, StoredLineSettings,
    ::testing::Values(
        StoredLine{"Largest", "[COMP]\nPortNumber=7\nSpeedNumber=7\nParity=2\nStopBits=2\n", 7, 7,
                   2, 2, "COM8", "115200", "Нечет", "2"},
        StoredLine{"Smallest", "[COMP]\nPortNumber=0\nSpeedNumber=0\nParity=1\nStopBits=1\n", 0, 0,
                   1, 1, "COM1", "1200", "Чет", "1.5"},
        StoredLine{"HexAndCase", "[comp]\nportnumber=0x4\nSPEEDNUMBER=$5\n", 4, 5, 0, 0, "COM5",
                   "38400", "Нет", "1"},
        StoredLine{"OutsideTheLists",
                   "[COMP]\nPortNumber=8\nSpeedNumber=-1\nParity=3\nStopBits=99\n", 1, 3, 0, 0,
                   "COM2", "9600", "Нет", "1"},
        StoredLine{"NoIntegers", "[COMP]\nPortNumber=два\nSpeedNumber=\nParity=1.0\nStopBits=x\n",
                   1, 3, 0, 0, "COM2", "9600", "Нет", "1"},
        StoredLine{"Beyond32Bits", "[COMP]\nPortNumber=4294967297\nSpeedNumber=0x100000002\n", 1, 3,
                   0, 0, "COM2", "9600", "Нет", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

// One device case: the settings text, the text the field should show and the number the spinner
// and getter should hold.
struct StoredDevice {
    const char* name;
    const char* settings;
    const char* shown;
    int number;
};

class StoredDeviceNumber : public FrameTest, public ::testing::WithParamInterface<StoredDevice> {};

// The edit field, its spinner and GetDeviceNumber must hold the same number, and the close must
// write that number.
TEST_P(StoredDeviceNumber, FieldSpinnerAndDeviceNumberAgree) {
    const StoredDevice& c = GetParam();
    WriteSettings(QString::fromUtf8(c.settings));
    TfrmMain& w = CreateForm();
    EXPECT_EQ(FindChild<TEdit>(w, "edtDevNumber")->Text(), c.shown);
    EXPECT_EQ(FindChild<TUpDown>(w, "UpDownDevNumber")->Position(), c.number);
    EXPECT_EQ(w.GetDeviceNumber(), c.number);
    ASSERT_TRUE(w.close());
    EXPECT_TRUE(Entries(SettingsText()).contains(QStringLiteral("DeviceNumber=%1").arg(c.number)));
}

// The range is 0 to 255. A number above it, or a negative one, shows 255. 65535 taken as a signed
// 16-bit number is -1, so it clamps like Negative. A non-integer or a missing key gives the
// default 1.
INSTANTIATE_TEST_SUITE_P(
    Frame, StoredDeviceNumber,
    ::testing::Values(StoredDevice{"Zero", "[DEVS]\nDeviceNumber=0\n", "0", 0},
                      StoredDevice{"Largest", "[DEVS]\nDeviceNumber=255\n", "255", 255},
                      StoredDevice{"Hex", "[DEVS]\nDeviceNumber=0x10\n", "16", 16},
                      StoredDevice{"AboveRange", "[DEVS]\nDeviceNumber=300\n", "255", 255},
                      StoredDevice{"Negative", "[DEVS]\nDeviceNumber=-1\n", "255", 255},
                      // The field takes the low 16 bits as a signed number: 65537 is 1.
                      StoredDevice{"Low16Bits", "[DEVS]\nDeviceNumber=65537\n", "1", 1},
                      StoredDevice{"Low16BitsNegative", "[DEVS]\nDeviceNumber=65535\n", "255", 255},
                      StoredDevice{"NoInteger", "[DEVS]\nDeviceNumber=первый\n", "1", 1},
                      StoredDevice{"Missing", "[COMP]\nPortNumber=0\n", "1", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// TimeOut is never read: a stored 500 becomes 0 and is written back as 0. Keys in sections the
// window does not use, such as [USER] Note, survive the rewrite, so the close updates the existing
// file instead of replacing its contents.
TEST_F(FrameTest, StoredTimeOutIsNeverReadAndOtherLinesStay) {
    WriteSettings(QStringLiteral(
        "[COMP]\nPortNumber=2\nTimeOut=500\n[DEVS]\nDeviceNumber=7\n[USER]\nNote=5\n"));
    TfrmMain& w = CreateForm();
    EXPECT_EQ(w.GetTimeOut(), 0);
    ASSERT_TRUE(w.close());
    const QStringList written = Entries(SettingsText());
    EXPECT_TRUE(written.contains("TimeOut=0"));
    EXPECT_FALSE(written.contains("TimeOut=500"));
    EXPECT_TRUE(written.contains("PortNumber=2"));
    EXPECT_TRUE(written.contains("DeviceNumber=7"));
    EXPECT_TRUE(written.contains("Note=5"));
}

// Another program holding the settings file locked (stopped in a debugger, hung on a network
// file system) delays the window's opening by two seconds in all, not two for each key it
// reads; the window opens with what the file holds.
TEST_F(FrameTest, AProgramHoldingTheSettingsFileDelaysTheOpeningTwoSecondsInAll) {
    WriteSettings(
        QStringLiteral("[COMP]\nPortNumber=2\nSpeedNumber=5\nParity=1\nStopBits=2\n"
                       "[DEVS]\nDeviceNumber=7\n"));
    // A lock of its own open file: flock counts it against the window's in this process too.
    const int held = ::open(QFile::encodeName(SettingsPath()).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // LOCK_NB makes the test fail at once, instead of hanging, if the lock cannot be taken.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    QElapsedTimer timer;
    timer.start();
    TfrmMain& w = CreateForm();
    // Five reads that each waited two seconds would take about ten seconds. The 5000 ms bound
    // allows the single two-second wait with slack and fails on per-key waits.
    EXPECT_LT(timer.elapsed(), 5000) << "each of the five reads waited";
    ::close(held);
    EXPECT_EQ(w.GetPortNumber(), 2);
    EXPECT_EQ(w.GetSpeedNumber(), 5);
    EXPECT_EQ(w.GetParity(), 1);
    EXPECT_EQ(w.GetStopBits(), 2);
    EXPECT_EQ(w.GetDeviceNumber(), 7);
}

// Each step types into the field as it stands; the field reverts at once to the present number
// unless the range test accepts what was typed.
TEST_F(FrameTest, TypingIntoTheDeviceNumberField) {
    TfrmMain& w = CreateForm();
    TEdit* edit = FindChild<TEdit>(w, "edtDevNumber");
    struct Step {
        const char* what;
        std::function<void()> keys;
        const char* shown;
        int number;
    };
    // Selecting all before typing makes the typed text replace the whole field in one edit instead
    // of being appended.
    const auto replace = [edit](const char* text) {
        return [edit, text] {
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromUtf8(text));
        };
    };
    // Trace: "12" is accepted. A letter and a leading minus both revert to 12. "25" is accepted. A
    // third digit making 256 is out of range and reverts to 25. Emptying the field also reverts to
    // 25, so empty is not read as zero. "250" and "0" are accepted.
    const Step steps[] = {
        {"12", replace("12"), "12", 12},
        {"a letter", [edit] { QTest::keyClicks(edit, "z"); }, "12", 12},
        {"a minus sign",
         [edit] {
             // home(false) moves the cursor without selecting, so the minus would be inserted in
             // front of the digits as "-12".
             edit->home(false);
             QTest::keyClicks(edit, "-");
         },
         "12", 12},
        {"25", replace("25"), "25", 25},
        {"a third digit that makes 256",
         [edit] {
             edit->end(false);
             QTest::keyClick(edit, Qt::Key_6);
         },
         "25", 25},
        {"emptied",
         [edit] {
             edit->selectAll();
             QTest::keyClick(edit, Qt::Key_Backspace);
         },
         "25", 25},
        {"a third digit within range",
         [edit] {
             edit->end(false);
             QTest::keyClick(edit, Qt::Key_0);
         },
         "250", 250},
        {"0", replace("0"), "0", 0},
    };
    // Each step works on the field as the previous step left it, so the order matters. For
    // example, the 256 step depends on the 25 typed just before it.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.keys();
        EXPECT_EQ(edit->Text(), step.shown);
        EXPECT_EQ(FindChild<TUpDown>(w, "UpDownDevNumber")->Position(), step.number);
        EXPECT_EQ(w.GetDeviceNumber(), step.number);
    }
    // Sets 12 again so the close is checked against a known value other than the 0 left by the
    // last step.
    replace("12")();
    ASSERT_TRUE(w.close());
    EXPECT_TRUE(Entries(SettingsText()).contains("DeviceNumber=12"));
}

// The next request after typing goes to the new slave address.
TEST_F(FrameTest, TypedDeviceNumberAddressesTheNextRequest) {
    // The instrument is set to address 12 before the window opens, and the field is typed to 12
    // before Start.
    instrument.SetAddress(12);
    TfrmMain& w = CreateForm();
    auto* edtDevNumber = FindChild<TEdit>(w, "edtDevNumber");
    edtDevNumber->selectAll();
    QTest::keyClicks(edtDevNumber, "12");
    ASSERT_EQ(w.GetDeviceNumber(), 12);
    Start();
    // Frames exchanged during Start are cleared, so front() is the request made by RequestRead.
    instrument.ClearFrames();
    EXPECT_EQ(w.RequestRead(pcProgVer), 0);
    ASSERT_FALSE(Frames().empty());
    // The first five characters are two hex bytes and the space between them. 0C is 12, the typed
    // device number.
    EXPECT_EQ(Frames().front().substr(0, 5), "0C 03");
}

// The arrow keys in the edit step the spinner by one and stop at the ends: Up at 255 and Down at 0
// change nothing.
TEST_F(FrameTest, SpinnerArrowKeysStopAtTheRange) {
    TfrmMain& w = CreateForm();
    TEdit* edit = FindChild<TEdit>(w, "edtDevNumber");
    struct Row {
        const char* start;
        Qt::Key key;
        const char* shown;
        int number;
    };
    const Row rows[] = {
        {"255", Qt::Key_Up, "255", 255},
        {"255", Qt::Key_Down, "254", 254},
        {"0", Qt::Key_Down, "0", 0},
        {"0", Qt::Key_Up, "1", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.start) + (row.key == Qt::Key_Up ? " up" : " down"));
        // The text is set from code. The ASSERT confirms the getter already follows it before the
        // key is sent, so the expectations below measure only the key.
        edit->SetText(QString::fromUtf8(row.start));
        ASSERT_EQ(w.GetDeviceNumber(), QString::fromUtf8(row.start).toInt());
        QTest::keyClick(edit, row.key);
        EXPECT_EQ(edit->Text(), row.shown);
        EXPECT_EQ(FindChild<TUpDown>(w, "UpDownDevNumber")->Position(), row.number);
        EXPECT_EQ(w.GetDeviceNumber(), row.number);
    }
}

// Down in each list moves one item as a user action: speed goes 3→4, parity 0→1 and stop bits 0→1,
// while the port index stays 1.
TEST_F(FrameTest, UserPicksAreStoredButProgramSelectionsAreNot) {
    TfrmMain& w = CreateForm();  // COM1, 9600, "Нет", "1"
    auto* cmbSpeed = FindChild<QComboBox>(w, "cmbSpeed");
    for (QComboBox* list :
         {FindChild<QComboBox>(w, "cmbPort"), cmbSpeed, FindChild<QComboBox>(w, "cmbParity"),
          FindChild<QComboBox>(w, "cmbStopBit")}) {
        QTest::keyClick(list, Qt::Key_Down);
    }
    EXPECT_EQ(w.GetPortNumber(), 1);
    EXPECT_EQ(w.GetSpeedNumber(), 4);
    EXPECT_EQ(w.GetParity(), 1);
    EXPECT_EQ(w.GetStopBits(), 1);

    // Changing the selection from code leaves the stored speed at 4, and 4 is what the close
    // writes.
    cmbSpeed->setCurrentIndex(0);
    EXPECT_EQ(w.GetSpeedNumber(), 4) << "selecting from the program runs no handler";

    ASSERT_TRUE(w.close());
    const QStringList written = Entries(SettingsText());
    for (const char* line : {"PortNumber=1", "SpeedNumber=4", "Parity=1", "StopBits=1"}) {
        EXPECT_TRUE(written.contains(line)) << line;
    }
}

// Pressing the exit button must have the same effect as close(): the window is hidden, all eight
// entries are written and no message is shown.
TEST_F(FrameTest, ExitButtonClosesTheWindowAndWritesTheSettings) {
    RemoveSettings();
    TfrmMain& w = CreateForm();
    Press(FindChild<TSpeedButton>(w, "sbExit"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Entries(SettingsText()).size(), 8);
    EXPECT_TRUE(boxes.empty());
}

// The readings page's poll running; the close must leave no tick to run on the released link,
// and must give the port back before it writes the settings.
TEST_F(FrameTest, ClosingWithARunningPollEndsTheLinkFirst) {
    TfrmMain& w = CreateForm();
    Start();
    Press(FindChild<TSpeedButton>(w, "sbData"));
    // Waits, for up to five seconds, for at least three exchanges, so the close below happens
    // while the poll is really running.
    ASSERT_TRUE(QTest::qWaitFor([this] { return instrument.ExchangeCount() >= 3; }, 5000));

    ASSERT_TRUE(w.close());
    EXPECT_EQ(w.GetAdapter(), nullptr);
    EXPECT_FALSE(w.GetTimer().Enabled());
    // The timer's handler is removed as well as the timer disabled, so a timer event still pending
    // runs nothing.
    EXPECT_FALSE(w.GetTimer().HasHandler());
    EXPECT_FALSE(w.GetTimer().Active());
    // A tick after the release would find no link and say so in the error label.
    const std::size_t frames = instrument.FrameCount();
    // Over the witnessed poll periods after the close, the frame count must not grow and no "not
    // connected" error may appear.
    ASSERT_TRUE(WitnessPeriods(kPollPeriod, 3));
    EXPECT_EQ(instrument.FrameCount(), frames);
    EXPECT_FALSE(
        FindChild<QLabel>(w, "lblErrors")->text().contains(TfrmMain::ErrorText(ecNotConnected)));
    // The port was released: another link opens COM1 at once.
    CAdapter other;
    other.PortNumber = 0;
    // OpenPort returning 0 shows the port was released. ClosePort then frees it for later tests.
    EXPECT_EQ(other.OpenPort(), 0);
    other.ClosePort();
    // The settings were still written in full after the link was ended.
    EXPECT_EQ(Entries(SettingsText()).size(), 8);
}

// A settings file that cannot be written (the folder is gone, or a folder sits where the file
// should be; both refuse root too, unlike file permissions).
enum class Unwritable { MissingFolder, FolderInPlaceOfFile };

class UnwritableSettings : public FrameTest, public ::testing::WithParamInterface<Unwritable> {
protected:
    // Each case makes the settings path unwritable before the window is created.
    void SetUp() override {
        FrameTest::SetUp();
        // Without a readable settings file the window starts on COM2.
        ports.Link(2, instrument.SlavePath());
        if (GetParam() == Unwritable::MissingFolder) {
            // An ExeName inside a folder that does not exist points SettingsFileName at
            // gone/tune.ini, which cannot be created.
            Application()->ExeName = settingsDir.filePath(QStringLiteral("gone/tune"));
        } else {
            RemoveSettings();
            // A directory named tune.ini occupies the file's path, so opening it for writing fails
            // whatever the permissions.
            ASSERT_TRUE(QDir(settingsDir.path()).mkdir(QStringLiteral("tune.ini")));
        }
    }
    // Undoes the SetUp case: creates the missing folder, or removes the directory that sits in the
    // file's place.
    void MakeWritable() {
        if (GetParam() == Unwritable::MissingFolder) {
            ASSERT_TRUE(QDir(settingsDir.path()).mkdir(QStringLiteral("gone")));
        } else {
            ASSERT_TRUE(QDir(SettingsPath()).removeRecursively());
        }
    }
};

TEST_P(UnwritableSettings, CloseIsRefusedWithTheLinkEndedAndTheWindowStopped) {
    TfrmMain& w = CreateForm();
    // As a running line leaves it: link open, "Стоп" and the pages enabled.
    Start();
    auto* ActionStop = FindChild<TAction>(w, "ActionStop");
    ASSERT_TRUE(ActionStop->isEnabled());
    // The path is read before the close because the expected message quotes it.
    const QString path = w.SettingsFileName();

    // A write that fails refuses the close, but the link is still ended and the window returns to
    // its stopped state.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible()) << "the window stays open";
    ASSERT_EQ(boxes.size(), 1u);
    // Exactly one message, naming the full settings path.
    EXPECT_EQ(boxes[0], QStringLiteral("Unable to write to %1.").arg(path));
    EXPECT_EQ(w.GetAdapter(), nullptr);
    EXPECT_FALSE(w.GetTimer().Enabled());
    EXPECT_TRUE(FindChild<TAction>(w, "ActionStart")->isEnabled());
    for (TAction* a :
         {ActionStop, FindChild<TAction>(w, "ActionMode"), FindChild<TAction>(w, "ActionPort"),
          FindChild<TAction>(w, "ActionCalibration"), FindChild<TAction>(w, "ActionInformation"),
          FindChild<TAction>(w, "ActionData")}) {
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    }
    // Opening the port from a second adapter shows the refused close still gave the port back.
    CAdapter other;
    other.PortNumber = 0;
    EXPECT_EQ(other.OpenPort(), 0) << "the port was given back";
    other.ClosePort();

    // "Старт" opens the line again, and once the file can be written the window closes.
    Start();
    // The same window, with a link running again, now closes. boxes stays at one, so the second
    // close shows no new message.
    MakeWritable();
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.GetAdapter(), nullptr);
    EXPECT_EQ(boxes.size(), 1u);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file now exists at the same path and holds all eight entries.
    EXPECT_EQ(Entries(QString::fromUtf8(written.readAll())).size(), 8);
}

INSTANTIATE_TEST_SUITE_P(Frame, UnwritableSettings,
                         ::testing::Values(Unwritable::MissingFolder,
                                           Unwritable::FolderInPlaceOfFile),
                         [](const auto& info) {
                             // Names each instance after its case so test output reads
                             // MissingFolder or FolderInPlaceOfFile.
                             return info.param == Unwritable::MissingFolder
                                        ? std::string("MissingFolder")
                                        : std::string("FolderInPlaceOfFile");
                         });

TEST_F(FrameTest, CalibrationBuildLayout) {
    TfrmMain& w = CreateForm();
    // In this build all eight buttons are visible, their lefts stepping by 74 from 0 to 518.
    ExpectToolBar(w, {{FindChild<TSpeedButton>(w, "sbStart"), 0},
                      {FindChild<TSpeedButton>(w, "sbStop"), 74},
                      {FindChild<TSpeedButton>(w, "sbMode"), 148},
                      {FindChild<TSpeedButton>(w, "sbPort"), 222},
                      {FindChild<TSpeedButton>(w, "sbCalibration"), 296},
                      {FindChild<TSpeedButton>(w, "sbInformation"), 370},
                      {FindChild<TSpeedButton>(w, "sbData"), 444},
                      {FindChild<TSpeedButton>(w, "sbExit"), 518}});
    // The settings menu shows every page item, in the same order as the page actions.
    EXPECT_EQ(VisibleItems(FindChild<QMenu>(w, "mnuSettings")),
              (QStringList{"Режим", "Порт", "Калибровка", "Информация", "Показания"}));
    // The signal group is shown on the mode page in this build, and the groups below it sit at
    // fixed tops of 71, 159 and 303.
    auto* gbModeRElSignal = FindChild<QGroupBox>(w, "gbModeRElSignal");
    EXPECT_FALSE(gbModeRElSignal->isHidden());
    EXPECT_EQ(gbModeRElSignal->y(), 71);
    EXPECT_EQ(FindChild<QGroupBox>(w, "gbModeDemandRange")->y(), 159);
    EXPECT_EQ(FindChild<QGroupBox>(w, "gbModeBlink")->y(), 303);
}

// Renders the window and each of its pages against an instrument with plausible values.
// With TUNE_SCREENSHOT_DIR set (scripts/screenshots) the pictures are also saved there.
TEST_F(FrameTest, RendersTheWindowAndEachPage) {
    // Seeding the instrument with plausible values gives each page real numbers to show.
    SeedPlausibleInstrument(instrument);
    TfrmMain& w = CreateForm();
    Start();
    // An unset variable gives an empty string, so the pictures are then only checked and not
    // saved.
    const QString dir = qEnvironmentVariable("TUNE_SCREENSHOT_DIR");
    const auto render = [&dir](QWidget* widget, const char* file) {
        const QPixmap picture = widget->grab();
        // Each picture must yield an empty list; the file name tells which picture failed.
        EXPECT_EQ(UnpaintedTexts(widget, picture.toImage()), std::vector<std::string>{}) << file;
        if (!dir.isEmpty()) {
            EXPECT_TRUE(picture.save(QDir(dir).filePath(file))) << file;
        }
    };

    struct Page {
        TSpeedButton* button;
        QGroupBox* box;
        const char* file;
        // The calibration and data pages fill their fields from replies, so rendering waits until
        // the field has text. The other pages are ready at once.
        std::function<bool()> ready;
    };
    const Page pages[] = {
        {FindChild<TSpeedButton>(w, "sbPort"), FindChild<QGroupBox>(w, "gbPort"), "page-port.png",
         [] { return true; }},
        {FindChild<TSpeedButton>(w, "sbInformation"), FindChild<QGroupBox>(w, "gbInformation"),
         "page-information.png", [] { return true; }},
        {FindChild<TSpeedButton>(w, "sbCalibration"), FindChild<QGroupBox>(w, "gbCalibration"),
         "page-calibration.png",
         [&w] { return !FindChild<TEdit>(w, "edtClbrData")->Text().isEmpty(); }},
        {FindChild<TSpeedButton>(w, "sbData"), FindChild<QGroupBox>(w, "gbData"), "page-data.png",
         [&w] { return !FindChild<TEdit>(w, "edtDataCur")->Text().isEmpty(); }},
        {FindChild<TSpeedButton>(w, "sbMode"), FindChild<QGroupBox>(w, "gbMode"), "page-mode.png",
         [] { return true; }},
    };
    auto* lblErrors = FindChild<QLabel>(w, "lblErrors");
    for (const Page& page : pages) {
        SCOPED_TRACE(page.file);
        Press(page.button);
        // Retries the check while processing events, for up to 5000 ms, so replies can arrive
        // between tries.
        QTRY_VERIFY_WITH_TIMEOUT(page.ready(), 5000);
        // The button press must have made this page the current one before the picture is taken.
        ASSERT_EQ(w.GetCurrentPage(), page.box);
        // Any error text would appear in the picture, so it is reported before rendering.
        EXPECT_TRUE(lblErrors->text().isEmpty()) << lblErrors->text().toStdString();
        render(page.box, page.file);
    }
    // The window as it opens the mode page.
    render(&w, "tune-calibration.png");
}

TEST(FrameTexts, PortNameAndSpeedText) {
    const char* speeds[] = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
    // For every index 0 to 7, the port name is COM(i+1). SpeedValue is the numeric form of
    // SpeedText, so 7 gives "115200" and 115200.
    for (std::uint8_t i = 0; i < 8; ++i) {
        EXPECT_EQ(TfrmMain::PortName(i), QStringLiteral("COM%1").arg(i + 1));
        EXPECT_EQ(TfrmMain::SpeedText(i), speeds[i]);
        EXPECT_EQ(TfrmMain::SpeedValue(i), QString(speeds[i]).toUInt());
    }
}

// Only the last dot in the file name is replaced. Dots in folder names are left alone, and a name
// with no extension gets ".ini" appended.
TEST_F(FrameTest, SettingsFileNameReplacesTheProgramsExtension) {
    const QString saved = Application()->ExeName;
    const std::pair<const char*, const char*> rows[] = {
        {"/opt/tune/tune", "/opt/tune/tune.ini"},
        {"/opt/tune/tune-calibration", "/opt/tune/tune-calibration.ini"},
        {"/opt/tune/tune.bin", "/opt/tune/tune.ini"},
        {"/opt/tune.d/tune", "/opt/tune.d/tune.ini"},
        {"/opt/tune.d/tune.x.y", "/opt/tune.d/tune.x.ini"},
    };
    // One window is reused for every row, so SettingsFileName must read ExeName on each call, not
    // once when the window is built.
    TfrmMain w;
    for (const auto& [exe, ini] : rows) {
        Application()->ExeName = QString::fromUtf8(exe);
        EXPECT_EQ(w.SettingsFileName(), ini);
    }
    // Restores ExeName so later tests use the fixture's settings path.
    Application()->ExeName = saved;
}

}  // namespace
