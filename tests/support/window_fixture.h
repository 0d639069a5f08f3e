// The real main window against the simulated instrument linked as COM1, with its settings file
// in a temporary folder and the standard exception box replaced by a recorder.
#pragma once

#include <QApplication>
// The kinds of control the main window is built from, for the tests that reach them by name.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "find_child.h"
#include "platform/application.h"
#include "platform/speedbutton.h"
#include "simulated_instrument.h"
#include "window/mainform.h"

// The period of the live pages' poll.
inline constexpr std::chrono::milliseconds kPollPeriod{100};

// The application object's title, icon and program path as they were, put back when the test
// ends, however it ended: a test that changes them leaves them to the next one unchanged.
class SavedApplication {
public:
    SavedApplication()
        : title_(Application()->Title),
          icon_(Application()->Icon),
          exeName_(Application()->ExeName) {}
    ~SavedApplication() {
        Application()->Title = title_;
        Application()->Icon = icon_;
        Application()->ExeName = exeName_;
    }
    SavedApplication(const SavedApplication&) = delete;
    SavedApplication& operator=(const SavedApplication&) = delete;

private:
    QString title_;
    QIcon icon_;
    QString exeName_;
};

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settingsDir.isValid());
        ports.Link(1, instrument.SlavePath());
        Application()->Title = QStringLiteral("Тарвикон");
        Application()->ExeName = settingsDir.filePath(QStringLiteral("tune"));
        Application()->ExceptionBoxHook = [this](const QString&, const QString& text) {
            boxes.push_back(text);
        };
        WriteSettings(QStringLiteral("[COMP]\nPortNumber=0\n[DEVS]\nDeviceNumber=1\n"));
    }

    void TearDown() override {
        if (form) {
            form->close();
            form.reset();
        }
        Application()->ExceptionBoxHook = nullptr;
    }

    // Writes the settings file that the next CreateForm reads.
    void WriteSettings(const QString& text) {
        QFile file(settingsDir.filePath(QStringLiteral("tune.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    QString SettingsText() const {
        QFile file(settingsDir.filePath(QStringLiteral("tune.ini")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TfrmMain& CreateForm() {
        form = std::make_unique<TfrmMain>();
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return *form;
    }

    // A control or action of the window by its object name; fails the test where it has none.
    template <class T>
    T* Child(const char* name) const {
        return FindChild<T>(*form, name);
    }

    // Presses "Старт" as a user would and checks that the line is open.
    void Start() {
        if (!form)
            CreateForm();
        QTest::mouseClick(Child<TSpeedButton>("sbStart"), Qt::LeftButton);
        ASSERT_NE(form->GetAdapter(), nullptr) << "Start did not open COM1";
    }
    void Stop() { QTest::mouseClick(Child<TSpeedButton>("sbStop"), Qt::LeftButton); }
    void Press(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    std::vector<std::string> Frames() const { return instrument.FramesHex(); }

    // The lines of a settings text without line endings and blank lines, in file order.
    static QStringList SettingsEntries(const QString& text) {
        QStringList entries;
        for (QString line : text.split(QLatin1Char('\n'))) {
            line.remove(QLatin1Char('\r'));
            if (!line.trimmed().isEmpty())
                entries << line;
        }
        return entries;
    }

    // First of the members, so the last to go: after the window.
    SavedApplication savedApplication;
    sim::PortFolder ports;
    sim::SimulatedInstrument instrument{1};
    QTemporaryDir settingsDir;
    std::unique_ptr<TfrmMain> form;
    std::vector<QString> boxes;  // what the standard exception box would have shown
};
