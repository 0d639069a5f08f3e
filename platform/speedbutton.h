// A flat tool-bar button linked to an action.
#pragma once

#include <QPointer>
#include <QToolButton>

#include "platform/action.h"

// Picture over caption; enabled, visible and caption as the action's. Buttons of one parent with
// the same GroupIndex (> 0) form a group in which at most one is down; a click puts the button
// down (releasing the other) and executes the action, also when it was down already.
class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* parent = nullptr);
    void SetAction(TAction* action);
    TAction* Action() const { return action_; }
    int GroupIndex = 0;
    bool Down() const;
    // Only a button of a group (GroupIndex > 0) can be down.
    void SetDown(bool down);

protected:
    // A click does not toggle: Press puts the button down.
    void nextCheckState() override;

private:
    void Press();
    void Sync();
    QPointer<TAction> action_;
    QMetaObject::Connection actionChanged_;
};
