// The application object: title, icon, program path, the message loop and the standard
// exception box; and the guard through which every handler bound to a Qt signal or event runs,
// so that no C++ exception ever unwinds through Qt.
#pragma once

#include <QIcon>
#include <QString>

#include <exception>
#include <functional>

#include "platform/sysutils.h"

class QWidget;

class TApplication {
public:
    QString Title;
    QIcon Icon;
    // The program file's full path; the settings file is this path with ".ini" in place of an
    // extension. Tests point it into a temporary folder.
    QString ExeName;

    // Takes the program path from Qt and the icon from the resources, and gives the application
    // the style and font the window is drawn in (platform/style.h).
    void Initialize();
    // Runs the message loop until the main window has closed.
    void Run();

    // The standard exception box: modal, error icon, OK, titled with Title, showing the message
    // with a full stop added when its last character sorts after '.' in code page 1251.
    void ShowException(const Exception& e);
    // Shows the exception being handled (call inside a catch block): a platform Exception with
    // its message, anything else with an empty message.
    void HandleException();
    // The text the box shows for a message (the full-stop rule).
    static QString BoxText(const QString& message);

    // When set, the box is not opened: the hook receives its title and text instead (tests).
    std::function<void(const QString& title, const QString& text)> ExceptionBoxHook;
};

TApplication* Application();

namespace guard {

// Runs a handler on behalf of Qt. What it throws never leaves: inside a ProgramChange it is kept
// for the change to rethrow; otherwise the application shows it in the standard exception box.
void Run(const std::function<void()>& handler) noexcept;

// Runs a change the program makes to a control (set a text, select a radio, move a spinner) and
// rethrows, when the change returns, what a guarded handler raised inside it; so the operation
// that made the change ends there, as if the handler had been called directly.
void ProgramChange(const std::function<void()>& change);

}  // namespace guard
