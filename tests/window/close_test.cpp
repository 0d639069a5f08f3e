// Closing the main window while the box of a failed close is up: the close in progress runs the
// box's own message loop, and a close request that arrives then must not end the program.
#include <QCloseEvent>
#include <QDir>
#include <QWindow>

#include <functional>
#include <string>

#include "platform/action.h"
#include "platform/speedbutton.h"
#include "support/window_fixture.h"

namespace {

// How the first close is asked for.
struct FirstClose {
    const char* name;
    std::function<void(TfrmMain&)> ask;
};

void PrintTo(const FirstClose& c, std::ostream* os) {
    *os << c.name;
}

// A close request as the window system delivers it (the close box, WM_DELETE_WINDOW).
bool RequestClose(TfrmMain& w) {
    QCloseEvent event;
    QCoreApplication::sendEvent(w.windowHandle(), &event);
    return event.isAccepted();
}

class CloseWhileTheBoxIsUp : public WindowFixture, public testing::WithParamInterface<FirstClose> {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // The folder of the settings file is gone: every close fails until it is back.
        Application()->ExeName = settingsDir.filePath(QStringLiteral("gone/tune"));
        ports.Link(2, instrument.SlavePath());
    }
};

TEST_P(CloseWhileTheBoxIsUp, IsRefusedAndTheCloseCanBeTriedAgain) {
    TfrmMain& w = CreateForm();
    Start();
    bool requestAccepted = true;
    bool openWhileTheBoxIsUp = false;
    Application()->ExceptionBoxHook = [&](const QString&, const QString& text) {
        boxes.push_back(text);
        if (boxes.size() == 1) {
            requestAccepted = RequestClose(w);
            openWhileTheBoxIsUp =
                w.isVisible() && w.windowHandle() && w.windowHandle()->isVisible();
        }
    };

    GetParam().ask(w);

    EXPECT_FALSE(requestAccepted);
    EXPECT_TRUE(openWhileTheBoxIsUp);
    EXPECT_TRUE(w.isVisible()) << "the window is still there once the box is gone";
    ASSERT_EQ(boxes.size(), 1u) << "one box, for the failed close";
    EXPECT_EQ(boxes[0], QStringLiteral("Unable to write to %1.").arg(w.SettingsFileName()));
    // Stopped: the link is gone and "Старт" can open it again.
    EXPECT_EQ(w.GetAdapter(), nullptr);
    EXPECT_TRUE(FindChild<TAction>(w, "ActionStart")->isEnabled());
    EXPECT_FALSE(FindChild<TAction>(w, "ActionStop")->isEnabled());

    // Once the folder is back, the next close writes the settings and the window goes.
    ASSERT_TRUE(QDir(settingsDir.path()).mkdir(QStringLiteral("gone")));
    EXPECT_TRUE(RequestClose(w));
    EXPECT_FALSE(w.isVisible());
    QFile written(w.SettingsFileName());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(SettingsEntries(QString::fromUtf8(written.readAll())).size(), 8);
    EXPECT_EQ(boxes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Close, CloseWhileTheBoxIsUp,
    testing::Values(FirstClose{"ExitButton",
                               [](TfrmMain& w) {
                                   QTest::mouseClick(FindChild<TSpeedButton>(w, "sbExit"),
                                                     Qt::LeftButton);
                               }},
                    FirstClose{"CloseBox", [](TfrmMain& w) { EXPECT_FALSE(RequestClose(w)); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
