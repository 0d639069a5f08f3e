#include "platform/edit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMenuBar>
#include <QPointer>

#include "platform/application.h"

namespace {

// Focus that leaves with the window's activation, for a popup or for the menu bar may come back
// where it was: the exception box opening over a field is no exit, not yet.
bool MovesBetweenControls(const QFocusEvent* event) {
    switch (event->reason()) {
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
        case Qt::MenuBarFocusReason:
            return false;
        default:
            return true;
    }
}

void RunHandler(const TNotifyEvent& handler, QObject* sender) {
    if (handler) {
        // A copy: the handler may clear or replace itself while it runs.
        const TNotifyEvent run = handler;
        guard::Run([&] { run(sender); });
    }
}

// The edit of one window that was last entered and not yet left. A box or another window takes
// the focus with the activation reason, and the focus comes back with that reason too; without
// a window manager it comes back only when the user clicks, and then onto the control clicked.
// So whether the focus moved between controls shows only by where it lands: on the edit still
// entered it never left, anywhere else in the window the entered edit has been left.
class EnteredEdit : public QObject {
public:
    static EnteredEdit* Of(QWidget* window) {
        for (QObject* child : window->children()) {
            if (auto* record = dynamic_cast<EnteredEdit*>(child)) {
                return record;
            }
        }
        return new EnteredEdit(window);
    }

    // The entered edit, if any, is left: its exit runs.
    void Leave() {
        TEdit* left = edit.data();
        edit.clear();
        if (left != nullptr) {
            RunHandler(left->OnExit, left);
        }
    }

    QPointer<TEdit> edit;

private:
    explicit EnteredEdit(QWidget* window) : QObject(window), window_(window) {
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget* /*old*/, QWidget* now) { Landed(now); });
    }

    // An edit sees to its own arrival; the menu bar takes the focus only for as long as the
    // user goes through the menu, and gives it back.
    void Landed(QWidget* now) {
        if (edit && now != nullptr && now != edit && now->window() == window_ &&
            qobject_cast<TEdit*>(now) == nullptr && qobject_cast<QMenuBar*>(now) == nullptr) {
            Leave();
        }
    }

    QWidget* window_;
};

}  // namespace

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, [this] { LineTextChanged(); });
}

// The same text again is no change: QLineEdit::setText would still drop the selection, move the
// caret to the end and repaint, so a reading refreshed ten times a second could not be copied.
void TEdit::SetText(const QString& text) {
    if (text == QLineEdit::text()) {
        return;
    }
    guard::ProgramChange([&] { QLineEdit::setText(text); });
}

QString TEdit::Text() const {
    return QLineEdit::text();
}

// Whatever reason Qt gives: back on the edit still entered is no move, anywhere else it is one.
void TEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    EnteredEdit* entered = EnteredEdit::Of(window());
    if (entered->edit == this) {
        return;
    }
    entered->Leave();
    entered->edit = this;
    RunHandler(OnEnter, this);
}

void TEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!MovesBetweenControls(event)) {
        return;
    }
    EnteredEdit* entered = EnteredEdit::Of(window());
    if (entered->edit == this) {
        entered->Leave();
    }
}

void TEdit::Changed() {
    RunHandler(OnChange, this);
}

void TEdit::LineTextChanged() {
    Changed();
}
