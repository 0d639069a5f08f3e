// The main window's frame in the standard build: the calibration page and the real-signal group
// are hidden at start and the gaps they leave are closed; everything else is as in the
// calibration build.
#include <QDir>
#include <QMenu>
#include <QPixmap>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/action.h"
#include "platform/edit.h"
#include "platform/radiogroup.h"
#include "platform/speedbutton.h"
#include "platform/sysutils.h"
#include "support/plausible_instrument.h"
#include "support/window_fixture.h"
#include "support/window_looks.h"

namespace {

class StandardFrameTest : public WindowFixture {};

TEST_F(StandardFrameTest, ToolBarMenuAndModePageCloseTheirGaps) {
    TfrmMain& w = CreateForm();

    const std::vector<std::pair<TSpeedButton*, int>> shown = {
        {FindChild<TSpeedButton>(w, "sbStart"), 0},
        {FindChild<TSpeedButton>(w, "sbStop"), 74},
        {FindChild<TSpeedButton>(w, "sbMode"), 148},
        {FindChild<TSpeedButton>(w, "sbPort"), 222},
        {FindChild<TSpeedButton>(w, "sbInformation"), 296},
        {FindChild<TSpeedButton>(w, "sbData"), 370},
        {FindChild<TSpeedButton>(w, "sbExit"), 444}};
    const QList<TSpeedButton*> all =
        FindChild<QFrame>(w, "pnlToolBar")->findChildren<TSpeedButton*>();
    EXPECT_EQ(all.size(), 8);
    for (TSpeedButton* button : all) {
        SCOPED_TRACE(button->objectName().toStdString());
        const auto it = std::find_if(shown.begin(), shown.end(),
                                     [button](const auto& row) { return row.first == button; });
        EXPECT_EQ(button->isVisible(), it != shown.end());
        if (it != shown.end()) {
            EXPECT_EQ(button->geometry(), QRect(it->second, 0, 74, 46));
        }
    }
    EXPECT_TRUE(FindChild<TSpeedButton>(w, "sbCalibration")->isHidden());

    QStringList items;
    for (const QAction* item : FindChild<QMenu>(w, "mnuSettings")->actions()) {
        if (item->isVisible())
            items << item->text();
    }
    EXPECT_EQ(items, (QStringList{"Режим", "Порт", "Информация", "Показания"}));
    EXPECT_FALSE(FindChild<QAction>(w, "mnuParameters")->isVisible());

    EXPECT_TRUE(FindChild<QGroupBox>(w, "gbModeRElSignal")->isHidden());
    auto* gbModeDemandRange = FindChild<QGroupBox>(w, "gbModeDemandRange");
    EXPECT_EQ(gbModeDemandRange->y(), 71);
    auto* gbModeBlink = FindChild<QGroupBox>(w, "gbModeBlink");
    EXPECT_EQ(gbModeBlink->y(), 215);
    EXPECT_EQ(gbModeDemandRange->x(), 5);
    EXPECT_EQ(gbModeBlink->x(), 5);
}

// Only the look differs: the calibration action keeps its place in the list, Start and Stop
// leave its button and menu item hidden, and the scale type keeps its real-signal item.
TEST_F(StandardFrameTest, HiddenPartsKeepTheirBehaviour) {
    TfrmMain& w = CreateForm();
    auto* ActionCalibration = FindChild<TAction>(w, "ActionCalibration");
    EXPECT_EQ(w.ActionIndex(ActionCalibration), 4);
    EXPECT_FALSE(ActionCalibration->isVisible());
    auto* rgModeScaleType = FindChild<TRadioGroup>(w, "rgModeScaleType");
    EXPECT_EQ(rgModeScaleType->Items().size(), 4);
    EXPECT_EQ(rgModeScaleType->Items().value(1), "реальный электрический сигнал");

    Start();
    EXPECT_TRUE(FindChild<TAction>(w, "ActionMode")->isEnabled());
    auto* sbCalibration = FindChild<TSpeedButton>(w, "sbCalibration");
    EXPECT_FALSE(sbCalibration->isVisible());
    auto* mnuParameters = FindChild<QAction>(w, "mnuParameters");
    EXPECT_FALSE(mnuParameters->isVisible());
    EXPECT_FALSE(sbCalibration->Down());
    Stop();
    EXPECT_FALSE(sbCalibration->isVisible());
    EXPECT_FALSE(mnuParameters->isVisible());
}

// The frame is otherwise the calibration build's: the same settings file road.
TEST_F(StandardFrameTest, ReadsAndWritesTheSettingsFile) {
    WriteSettings(
        QStringLiteral("[COMP]\nPortNumber=6\nSpeedNumber=7\n[DEVS]\nDeviceNumber=300\n"));
    TfrmMain& w = CreateForm();
    EXPECT_EQ(FindChild<QComboBox>(w, "cmbPort")->currentText(), "COM7");
    EXPECT_EQ(FindChild<QComboBox>(w, "cmbSpeed")->currentText(), "115200");
    EXPECT_EQ(FindChild<TEdit>(w, "edtDevNumber")->Text(), "255");
    EXPECT_EQ(w.windowTitle(), "Тарвикон");
    Press(FindChild<TSpeedButton>(w, "sbExit"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(SettingsEntries(SettingsText()),
              (QStringList{"[COMP]", "PortNumber=6", "SpeedNumber=7", "Parity=0", "StopBits=0",
                           "TimeOut=0", "[DEVS]", "DeviceNumber=255"}));
}

// The standard build's window on its mode page, against an instrument with plausible values.
// With TUNE_SCREENSHOT_DIR set (scripts/screenshots) the pictures are also saved there.
TEST_F(StandardFrameTest, RendersTheWindowOnItsModePage) {
    SeedPlausibleInstrument(instrument);
    TfrmMain& w = CreateForm();
    Start();
    Press(FindChild<TSpeedButton>(w, "sbMode"));
    auto* gbMode = FindChild<QGroupBox>(w, "gbMode");
    ASSERT_EQ(w.GetCurrentPage(), gbMode);
    auto* lblErrors = FindChild<QLabel>(w, "lblErrors");
    EXPECT_TRUE(lblErrors->text().isEmpty()) << lblErrors->text().toStdString();

    const QString dir = qEnvironmentVariable("TUNE_SCREENSHOT_DIR");
    for (const auto& [widget, file] : {std::pair<QWidget*, const char*>{&w, "tune-standard.png"},
                                       {gbMode, "page-mode-standard.png"}}) {
        const QPixmap picture = widget->grab();
        EXPECT_EQ(UnpaintedTexts(widget, picture.toImage()), std::vector<std::string>{}) << file;
        if (!dir.isEmpty()) {
            EXPECT_TRUE(picture.save(QDir(dir).filePath(file))) << file;
        }
    }
}

}  // namespace
