/*
 * Triggering an action, a linked menu item or a radio button that turns on all lead to Execute
 * inside guard::Run, so a handler's exception never reaches Qt; Execute called directly passes it
 * on.
 */
#include "platform/action.h"

#include <QRadioButton>

#include "platform/application.h"

TAction::TAction(const QString& caption, int tag, QObject* parent)
    : QAction(caption, parent), Tag(tag) {
    connect(this, &QAction::triggered, this, [this] { guard::Run([this] { Execute(); }); });
}

bool TAction::Execute() {
    if (!isEnabled() || !OnExecute) {
        return false;
    }
    // The handler runs from a local copy, so a handler that reassigns OnExecute does not replace
    // the one running.
    const TNotifyEvent handler = OnExecute;
    handler(this);
    return true;
}

void LinkMenuItem(QAction* item, TAction* action) {
    // An item that is the action itself would execute twice per click.
    if (item == action || !action) {
        return;
    }
    const auto sync = [item, action] {
        item->setText(action->text());
        item->setEnabled(action->isEnabled());
        item->setVisible(action->isVisible());
    };
    QObject::connect(action, &QAction::changed, item, sync);
    // Brings the item into step with the action at once.
    sync();
    QObject::connect(item, &QAction::triggered, action,
                     [action] { guard::Run([action] { action->Execute(); }); });
}

void LinkRadioAction(QRadioButton* radio, TAction* action) {
    QObject::connect(radio, &QAbstractButton::toggled, action, [action](bool on) {
        // Deselection toggles too, so switching between two linked radios executes only the newly
        // selected one's action.
        if (on) {
            guard::Run([action] { action->Execute(); });
        }
    });
}
