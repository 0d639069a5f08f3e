#include "window/program.h"

#include <QApplication>
#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "window/mainform.h"

// Q_INIT_RESOURCE declares the registration function at namespace scope; it must not be called
// from inside a namespace.
static bool RegisterTuneResources() {
    Q_INIT_RESOURCE(tune);
    return true;
}

void InitTuneResources() {
    static const bool registered = RegisterTuneResources();
    (void)registered;
}

namespace {

// The one line a user sees when the window cannot be shown: what is missing and how to run the
// program all the same.
std::string NoDisplayLine(const char* program) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        display = qgetenv("WAYLAND_DISPLAY");
    std::string what;
    if (!platform.isEmpty()) {
        what = "the window system \"" + platform.toStdString() +
               "\" named by QT_QPA_PLATFORM cannot be started";
    } else if (!display.isEmpty()) {
        what = "the display " + display.toStdString() + " cannot be opened";
    } else {
        what =
            "there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY "
            "is set)";
    }
    const std::string path = program ? program : "tune";
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name + ": " + what + "; run it in a desktop session, or without one as: xvfb-run " +
           path + " (xvfb-run comes with the package xvfb)\n";
}

// What Qt reports while the application object is being made is held until the object stands:
// when the window system cannot be reached, Qt would print its own account and abort; the user
// gets the one line instead, and the program ends as after any other failure, with exit code 0.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage> heldMessages;
std::string noDisplayLine;

void HoldStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fputs(noDisplayLine.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(0);
    }
    heldMessages.push_back({type, QByteArray(context.category), text});
}

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
    noDisplayLine = NoDisplayLine(argc > 0 ? argv[0] : nullptr);
    const QtMessageHandler previous = qInstallMessageHandler(HoldStartupMessage);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    for (const HeldMessage& message : heldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    heldMessages.clear();
    return app;
}

}  // namespace

int RunProgram(int argc, char** argv) {
    // The application object must outlive the try block: the exception box needs it.
    std::unique_ptr<QApplication> app;
    try {
        app = MakeApplication(argc, argv);
        InitTuneResources();
        Application()->Initialize();
        Application()->Title = QStringLiteral("Тарвикон");
        TfrmMain frmMain;
        frmMain.show();
        Application()->Run();
    } catch (...) {
        if (app) {
            Application()->HandleException();
        } else {
            // Without a display there is no box to show it in.
            std::fputs("tune: the application could not be started\n", stderr);
        }
    }
    return 0;
}
