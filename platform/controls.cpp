// Colours, the radio group, actions and their buttons, the guarded bindings and the timer.
#include "platform/controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <initializer_list>

#include "platform/application.h"

QColor clRed() {
    return QColor(Qt::red);
}
// Read from the application-wide palette at each call rather than kept, so it follows whatever
// palette is in force when asked.
QColor clWindowText() {
    return QApplication::palette().color(QPalette::Active, QPalette::Text);
}
QColor clBtnText() {
    return QApplication::palette().color(QPalette::Active, QPalette::ButtonText);
}
QColor clBtnFace() {
    return QApplication::palette().color(QPalette::Active, QPalette::Button);
}

namespace {

// True only where every listed role in every listed group equals the colour; with an empty list of
// groups or roles it is true.
bool Holds(const QPalette& palette, std::initializer_list<QPalette::ColorGroup> groups,
           std::initializer_list<QPalette::ColorRole> roles, const QColor& colour) {
    for (const auto group : groups) {
        for (const auto role : roles) {
            if (palette.color(group, role) != colour) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// The disabled look stays the style's, so a red field that is disabled still reads as disabled.
void SetFontColor(QWidget* control, const QColor& colour) {
    // The same colour again is no change: a poll sets it ten times a second, and need not build
    // and resolve a new palette each time.
    if (Holds(control->palette(), {QPalette::Active, QPalette::Inactive},
              {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}, colour)) {
        return;
    }
    // A copy of the control's own palette, so every other role, and the Disabled group, keep the
    // style's values.
    QPalette palette = control->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Text, colour);
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::ButtonText, colour);
    }
    control->setPalette(palette);
}

// The Text role for every kind of control (SetFontColor sets it on labels too).
QColor FontColor(const QWidget* control) {
    return control->palette().color(QPalette::Active, QPalette::Text);
}

void SetBackgroundColor(QWidget* control, const QColor& colour) {
    // The early return also needs auto-fill on, because a palette holding the colour but unfilled
    // still shows the parent's background. Disabled is checked too: setColor without a group below
    // sets the role in all three groups.
    if (control->autoFillBackground() &&
        Holds(control->palette(), {QPalette::Active, QPalette::Inactive, QPalette::Disabled},
              {QPalette::Window, QPalette::Button}, colour)) {
        return;
    }
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Button, colour);
    control->setPalette(palette);
    // Without auto-fill the Window colour is not painted behind the control.
    control->setAutoFillBackground(true);
}

// The Button role: an untouched control then reads as clBtnFace() in every palette.
QColor BackgroundColor(const QWidget* control) {
    return control->palette().color(QPalette::Active, QPalette::Button);
}

// ---------------------------------------------------------------------------------------------

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent) {
    // The items share the box's height evenly below its caption, as a radio group lays them out;
    // Qt's default margins and spacing would squeeze four items out of an 89-pixel box.
    auto* items = new QVBoxLayout(this);
    // Left, top, right and bottom margins in pixels; the larger top margin keeps the first item
    // below the caption.
    items->setContentsMargins(8, 14, 4, 2);
    items->setSpacing(0);
}

void TRadioGroup::SetItems(const QStringList& items) {
    // The old buttons are deleted, so a pointer taken from Buttons() before this call dangles
    // after it. The new buttons start unchecked, so ItemIndex reads -1 until one is selected.
    qDeleteAll(buttons_);
    buttons_.clear();
    for (const QString& item : items) {
        auto* button = new QRadioButton(item, this);
        layout()->addWidget(button);
        buttons_.append(button);
    }
}

QStringList TRadioGroup::Items() const {
    QStringList items;
    for (const QRadioButton* button : buttons_) {
        items.append(button->text());
    }
    return items;
}

// The first checked button in list order; -1 when none is checked or there are no items.
int TRadioGroup::ItemIndex() const {
    for (qsizetype i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i]->isChecked()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// With no items, any index is ignored.
void TRadioGroup::SetItemIndex(int index) {
    if (buttons_.isEmpty()) {
        return;
    }
    if (index < 0) {
        const int checked = ItemIndex();
        if (checked >= 0) {
            SetChecked(buttons_[checked], false);
        }
        return;
    }
    // An index past the end is clamped to the last item: with three items, 7 selects index 2.
    // Going through SetChecked makes an action linked to the radio run inside this call, and what
    // it throws is rethrown here.
    SetChecked(buttons_[qMin<qsizetype>(index, buttons_.size() - 1)], true);
}

QList<QRadioButton*> TRadioGroup::Buttons() const {
    return buttons_;
}

// ---------------------------------------------------------------------------------------------

TAction::TAction(const QString& caption, int tag, QObject* parent)
    : QAction(caption, parent), Tag(tag) {
    // A menu or shortcut trigger reaches Execute through the guard, so a throwing handler never
    // unwinds into Qt. Execute's own enabled check still applies.
    connect(this, &QAction::triggered, this, [this] { guard::Run([this] { Execute(); }); });
}

bool TAction::Execute() {
    if (!isEnabled() || !OnExecute) {
        return false;
    }
    // A copy is called, so a handler that reassigns or clears OnExecute while it runs does not
    // destroy the function being run.
    const TNotifyEvent handler = OnExecute;
    handler(this);
    return true;
}

// A speed button never takes the focus, so pressing one is no exit from the field being edited.
TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent) {
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(true);
    // Checkable only so that the button can be drawn down. Because nextCheckState is empty, a
    // click never toggles it; Press decides instead.
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, [this] { Press(); });
}

void TSpeedButton::SetAction(TAction* action) {
    // The previous action's change link is dropped first, so only the current action drives the
    // caption, picture and state.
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
    // A null icon leaves the present picture in place instead of clearing it.
    if (!action_->icon().isNull()) {
        setIcon(action_->icon());
    }
    setEnabled(action_->isEnabled());
    // The button is shown only when it has a parent, since show() on a parentless widget would
    // open it as a window of its own.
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
    // Outside a group, or when asked to go up, the button is simply released; a grouped button
    // going up leaves its group with none down.
    if (GroupIndex <= 0 || !down) {
        setChecked(false);
        return;
    }
    setChecked(true);
    if (QWidget* parent = parentWidget()) {
        // Group members are direct children of the same parent with the same GroupIndex.
        // setChecked emits no clicked, so their actions do not run.
        for (TSpeedButton* other :
             parent->findChildren<TSpeedButton*>(Qt::FindDirectChildrenOnly)) {
            if (other != this && other->GroupIndex == GroupIndex) {
                other->setChecked(false);
            }
        }
    }
}

void TSpeedButton::nextCheckState() {}

void TSpeedButton::Press() {
    // A grouped button is put down again even when it is already down, and its action runs on
    // every click. An ungrouped button never goes down.
    if (GroupIndex > 0) {
        SetDown(true);
    }
    if (action_) {
        guard::Run([this] { action_->Execute(); });
    }
}

void LinkMenuItem(QAction* item, TAction* action) {
    // Linking an action to itself is skipped, because its own triggered signal already runs
    // Execute and would then run it twice.
    if (item == action || !action) {
        return;
    }
    const auto sync = [item, action] {
        item->setText(action->text());
        item->setEnabled(action->isEnabled());
        item->setVisible(action->isVisible());
    };
    // The menu item is the context, so the update link ends when the item is deleted. The sync
    // call just below makes the item match the action from the start.
    QObject::connect(action, &QAction::changed, item, sync);
    sync();
    // The action is the context, so a click after the action is deleted runs nothing.
    QObject::connect(item, &QAction::triggered, action,
                     [action] { guard::Run([action] { action->Execute(); }); });
}

void LinkRadioAction(QRadioButton* radio, TAction* action) {
    // toggled fires on both selection and deselection, whether by the user or by the program; only
    // the change to selected runs the action.
    QObject::connect(radio, &QAbstractButton::toggled, action, [action](bool on) {
        if (on) {
            guard::Run([action] { action->Execute(); });
        }
    });
}

void SetChecked(QRadioButton* radio, bool checked) {
    // The whole change runs inside ProgramChange, so an action that throws while its radio is
    // being selected is rethrown to this caller.
    guard::ProgramChange([&] {
        if (checked) {
            radio->setChecked(true);
            return;
        }
        // Clearing a button that is not checked does nothing and lifts no exclusivity.
        if (!radio->isChecked()) {
            return;
        }
        // Qt refuses to clear the checked button of an exclusive set; the set is lifted for
        // this one call.
        QButtonGroup* group = radio->group();
        const bool groupExclusive = group && group->exclusive();
        if (groupExclusive) {
            group->setExclusive(false);
        }
        QList<QAbstractButton*> lifted;
        // Auto-exclusivity acts among a parent's direct children, so every auto-exclusive sibling
        // is lifted, not just this radio, and each is restored after the clear.
        if (QWidget* parent = radio->parentWidget()) {
            for (QAbstractButton* sibling :
                 parent->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
                if (sibling->autoExclusive()) {
                    sibling->setAutoExclusive(false);
                    lifted.append(sibling);
                }
            }
        } else if (radio->autoExclusive()) {
            radio->setAutoExclusive(false);
            lifted.append(radio);
        }
        // This emits toggled(false), which LinkRadioAction ignores, so no action runs on a clear.
        radio->setChecked(false);
        for (QAbstractButton* sibling : lifted) {
            sibling->setAutoExclusive(true);
        }
        if (groupExclusive) {
            group->setExclusive(true);
        }
    });
}

void BindClick(QAbstractButton* button, std::function<void()> handler) {
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [handler = std::move(handler)] { guard::Run(handler); });
}

void BindActivated(QComboBox* list, std::function<void()> handler) {
    QObject::connect(list, &QComboBox::activated, list,
                     [handler = std::move(handler)](int) { guard::Run(handler); });
}

// ---------------------------------------------------------------------------------------------

TTimer::TTimer(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
    connect(timer_, &QTimer::timeout, this, [this] {
        // Checked again at the tick: a handler may have turned the timer off or unbound itself.
        if (enabled_ && interval_ > 0 && onTimer_) {
            // The handler is copied before the call, so one that unbinds itself through SetOnTimer
            // does not destroy the function it is running.
            const TNotifyEvent handler = onTimer_;
            guard::Run([&] { handler(this); });
        }
    });
}

// A new interval restarts a running timer from zero through Update; setting the same value keeps
// the current countdown.
void TTimer::SetInterval(int ms) {
    if (ms != interval_) {
        interval_ = ms;
        Update();
    }
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled != enabled_) {
        enabled_ = enabled;
        Update();
    }
}

// Update always runs here, because binding or clearing a handler can start or stop the timer.
void TTimer::SetOnTimer(TNotifyEvent handler) {
    onTimer_ = std::move(handler);
    Update();
}

bool TTimer::Active() const {
    return timer_->isActive();
}

void TTimer::Update() {
    if (enabled_ && interval_ > 0 && onTimer_) {
        // A running timer that already has the right interval is left alone, since start would
        // restart it and push back the next tick.
        if (!timer_->isActive() || timer_->interval() != interval_) {
            timer_->start(interval_);
        }
    } else {
        // An interval of 0 or less never fires here, unlike a QTimer started with 0, which fires
        // whenever the event loop is idle.
        timer_->stop();
    }
}
