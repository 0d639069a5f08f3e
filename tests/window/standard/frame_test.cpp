// The main window's frame in the standard build: the calibration page and the real-signal group
// are hidden at start and the gaps they leave are closed; everything else is as in the
// calibration build.
#include <QDir>
#include <QMenu>
#include <QPixmap>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/sysutils.h"
#include "support/plausible_instrument.h"
#include "support/window_fixture.h"

namespace {

class StandardFrameTest : public WindowFixture {};

TEST_F(StandardFrameTest, ToolBarMenuAndModePageCloseTheirGaps) {
    TfrmMain& w = CreateForm();

    const std::vector<std::pair<TSpeedButton*, int>> shown = {
        {w.sbStart, 0},         {w.sbStop, 74},  {w.sbMode, 148}, {w.sbPort, 222},
        {w.sbInformation, 296}, {w.sbData, 370}, {w.sbExit, 444}};
    const QList<TSpeedButton*> all = w.pnlToolBar->findChildren<TSpeedButton*>();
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
    EXPECT_TRUE(w.sbCalibration->isHidden());

    QStringList items;
    for (const QAction* item : w.mnuSettings->actions()) {
        if (item->isVisible())
            items << item->text();
    }
    EXPECT_EQ(items, (QStringList{"Режим", "Порт", "Информация", "Показания"}));
    EXPECT_FALSE(w.mnuParameters->isVisible());

    EXPECT_TRUE(w.gbModeRElSignal->isHidden());
    EXPECT_EQ(w.gbModeDemandRange->y(), 71);
    EXPECT_EQ(w.gbModeBlink->y(), 215);
    EXPECT_EQ(w.gbModeDemandRange->x(), 5);
    EXPECT_EQ(w.gbModeBlink->x(), 5);
}

// Only the look differs: the calibration action keeps its place in the list, Start and Stop
// leave its button and menu item hidden, and the scale type keeps its real-signal item.
TEST_F(StandardFrameTest, HiddenPartsKeepTheirBehaviour) {
    TfrmMain& w = CreateForm();
    EXPECT_EQ(w.ActionIndex(w.ActionCalibration), 4);
    EXPECT_FALSE(w.ActionCalibration->isVisible());
    EXPECT_EQ(w.rgModeScaleType->Items().size(), 4);
    EXPECT_EQ(w.rgModeScaleType->Items().value(1), "реальный электрический сигнал");

    Start();
    EXPECT_TRUE(w.ActionMode->isEnabled());
    EXPECT_FALSE(w.sbCalibration->isVisible());
    EXPECT_FALSE(w.mnuParameters->isVisible());
    EXPECT_FALSE(w.sbCalibration->Down());
    Stop();
    EXPECT_FALSE(w.sbCalibration->isVisible());
    EXPECT_FALSE(w.mnuParameters->isVisible());
}

// The frame is otherwise the calibration build's: the same settings file road.
TEST_F(StandardFrameTest, ReadsAndWritesTheSettingsFile) {
    WriteSettings(
        QStringLiteral("[COMP]\nPortNumber=6\nSpeedNumber=7\n[DEVS]\nDeviceNumber=300\n"));
    TfrmMain& w = CreateForm();
    EXPECT_EQ(w.cmbPort->currentText(), "COM7");
    EXPECT_EQ(w.cmbSpeed->currentText(), "115200");
    EXPECT_EQ(w.edtDevNumber->Text(), "255");
    EXPECT_EQ(w.windowTitle(), "Тарвикон");
    Press(w.sbExit);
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
    Press(w.sbMode);
    ASSERT_EQ(w.CurrentPage, w.gbMode);
    EXPECT_TRUE(w.lblErrors->text().isEmpty()) << w.lblErrors->text().toStdString();

    const QString dir = qEnvironmentVariable("TUNE_SCREENSHOT_DIR");
    for (const auto& [widget, file] : {std::pair<QWidget*, const char*>{&w, "tune-standard.png"},
                                       {w.gbMode, "page-mode-standard.png"}}) {
        const QPixmap picture = widget->grab();
        EXPECT_EQ(picture.size(), widget->size()) << file;
        if (!dir.isEmpty()) {
            EXPECT_TRUE(picture.save(QDir(dir).filePath(file))) << file;
        }
    }
}

}  // namespace
