// An action of the action list, and the plain Qt controls linked to one: a menu item and a radio
// button. The tool-bar button linked to an action is TSpeedButton (platform/speedbutton.h).
#pragma once

#include <QAction>

#include "platform/notifyevent.h"

class QRadioButton;

// Caption, tag, enabled, visible and one execute handler.
class TAction : public QAction {
    Q_OBJECT
public:
    TAction(const QString& caption, int tag, QObject* parent);
    int Tag = 0;
    TNotifyEvent OnExecute;
    // Runs OnExecute with this action as sender, only while the action is enabled; exceptions
    // pass to the caller. Returns whether it ran.
    bool Execute();
};

// A menu item linked to an action: caption, enabled and visible follow it; a click executes it.
void LinkMenuItem(QAction* item, TAction* action);
// A radio button linked to an action: turning from not selected to selected executes it.
void LinkRadioAction(QRadioButton* radio, TAction* action);
