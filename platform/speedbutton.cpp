/*
 * A flat tool button that mirrors a TAction. A click goes to Press, which puts a grouped button
 * down through SetDown and then runs the action through guard::Run. SetAction rebinds to the
 * action's changed signal, and Sync copies the action's caption, icon, enabled state and
 * visibility.
 */
#include "platform/speedbutton.h"

#include "platform/application.h"

// A speed button never takes the focus, so pressing one is no exit from the field being edited.
TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent) {
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(true);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, [this] { Press(); });
}

void TSpeedButton::SetAction(TAction* action) {
    // Drops the earlier action's link so its changes stop reaching this button.
    disconnect(actionChanged_);
    action_ = action;
    if (action_) {
        actionChanged_ = connect(action_, &QAction::changed, this, [this] { Sync(); });
        Sync();
    }
}

void TSpeedButton::Sync() {
    if (!action_) {
        return;
    }
    setText(action_->text());
    if (!action_->icon().isNull()) {
        setIcon(action_->icon());
    }
    setEnabled(action_->isEnabled());
    if (!action_->isVisible()) {
        hide();
    } else if (parentWidget()) {
        show();
    }
}

bool TSpeedButton::Down() const {
    return isChecked();
}

void TSpeedButton::SetDown(bool down) {
    // A button with GroupIndex 0 is always released, so it never shows down.
    if (GroupIndex <= 0 || !down) {
        setChecked(false);
        return;
    }
    setChecked(true);
    if (QWidget* parent = parentWidget()) {
        for (TSpeedButton* other :
             parent->findChildren<TSpeedButton*>(Qt::FindDirectChildrenOnly)) {
            if (other != this && other->GroupIndex == GroupIndex) {
                other->setChecked(false);
            }
        }
    }
}

// Overriding with nothing stops a click from toggling the button.
void TSpeedButton::nextCheckState() {}

void TSpeedButton::Press() {
    if (GroupIndex > 0) {
        SetDown(true);
    }
    if (action_) {
        guard::Run([this] { action_->Execute(); });
    }
}
