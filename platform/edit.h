// An edit whose change, enter and exit events the window sets and clears at run time.
#pragma once

#include <QLineEdit>

#include "platform/notifyevent.h"

class QFocusEvent;

// OnChange runs inside the call that changed the text (typing or the program), never when the
// text is set to what it already is; setting the same text changes nothing at all (selection,
// caret and picture stay). OnEnter/OnExit run when the focus moves from one control of the window
// to another, whatever reason Qt gives; a box, another window, a popup or the menu bar that takes
// the focus and gives it back to the same edit runs neither.
class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent = nullptr);

    TNotifyEvent OnChange;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    // The program sets the text: OnChange runs inside, and what it throws is rethrown here.
    virtual void SetText(const QString& text);
    virtual QString Text() const;

    // The edit's text is SetText/Text only. Qt's pair sets and reads the line as it is drawn,
    // which for a masked edit is not its text (blanks show in the mask's blank character), and
    // its change is no change by the program: nothing a handler throws comes back. Qt's own code
    // still reaches the pair through QLineEdit; what the line shows is displayText().
    void setText(const QString&) = delete;
    QString text() const = delete;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Runs OnChange through the guard.
    void Changed();
    // The line edit's own text has changed: typing, setText, a paste, an undo.
    virtual void LineTextChanged();
};
