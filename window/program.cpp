#include "window/program.h"

#include <QApplication>

#include <cstdio>
#include <memory>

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

int RunProgram(int argc, char** argv) {
    // The application object must outlive the try block: the exception box needs it.
    std::unique_ptr<QApplication> app;
    try {
        app = std::make_unique<QApplication>(argc, argv);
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
