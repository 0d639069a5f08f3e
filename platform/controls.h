// The few controls whose behaviour the window needs and Qt lacks, and the small helpers by which
// the window binds handlers and sets colours. Every handler bound here runs through the guard of
// platform/application.h; every change made "as the program" (SetText, SetPosition, SetChecked,
// SetItemIndex) rethrows what a handler raised inside it.
#pragma once

#include <QAction>
#include <QColor>
#include <QGroupBox>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QComboBox;
class QRadioButton;
class QKeyEvent;
class QTimer;

using TNotifyEvent = std::function<void(QObject* sender)>;

// Colours by their platform names: red, and the palette's window-text, button-text and
// button-face colours.
QColor clRed();
QColor clWindowText();
QColor clBtnText();
QColor clBtnFace();

// A control's text colour: the palette roles Text, WindowText and ButtonText together (active
// and inactive; a disabled control keeps the style's greyed text). FontColor reads the Text
// role for every kind of control, labels included, so it compares with clWindowText().
void SetFontColor(QWidget* control, const QColor& colour);
QColor FontColor(const QWidget* control);
// A control's background (palette Window and Button, filled); read back from Button.
void SetBackgroundColor(QWidget* control, const QColor& colour);
QColor BackgroundColor(const QWidget* control);

// An edit whose change, enter and exit events the window sets and clears at run time.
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

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Runs OnChange through the guard.
    void Changed();
    // The line edit's own text has changed: typing, setText, a paste, an undo.
    virtual void LineTextChanged();
};

// A masked edit for the '!' masks the window uses ("!9,9;1;0", "!cccccc;1; "): a fixed number of
// positions, literals included; its text always has all positions, blank ones as spaces. A text
// the program assigns is fitted right-aligned; with a literal separator, the part before it is
// right-aligned before it and the part after it left-aligned after it ("2" in "9,9" reads back
// as 2). A part too long for its positions keeps its rightmost characters before the separator
// and its leftmost after it ("10,0" gives "0,0", "2,55" gives "2,5"); a character that its
// position does not take (a sign or a letter in a digit position) stays blank. Blank positions
// are drawn with the mask's blank character. Typing overwrites position by position.
class TMaskEdit : public TEdit {
    Q_OBJECT
public:
    explicit TMaskEdit(QWidget* parent = nullptr);

    void SetEditMask(const QString& mask);
    const QString& EditMask() const;
    void SetText(const QString& text) override;
    QString Text() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void LineTextChanged() override;

private:
    struct Slot {
        bool literal = false;
        QChar ch;  // the literal, or the mask character of an input position
    };
    bool Masked() const { return !slots_.empty(); }
    bool Accepts(const Slot& slot, QChar c) const;
    QString Fit(const QString& text) const;
    QString Display() const;
    // Shows a new text (all positions) with the cursor at a position; OnChange runs when the
    // text differs from the one before.
    void Show(const QString& value, int cursor);
    QString ClearRange(QString value, int from, int to) const;
    void Type(const QString& text);
    void Erase(bool backwards);

    QString mask_;
    std::vector<Slot> slots_;
    QChar blank_ = QLatin1Char(' ');
    bool rightAligned_ = false;
    QString value_;
    bool showing_ = false;
};

// An up-down spinner attached to an edit. Position, minimum and maximum are signed 16-bit.
// A new position is offered to OnChangingEx where set and taken only when it accepts; without a
// hook it is held within the range. Taking a position writes it into the edit as decimal text
// when the text differs. Its arrows, and Up and Down in the edit, step by one without wrapping.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);

    void SetAssociate(TEdit* edit);
    TEdit* Associate() const { return associate_; }
    // The present position is held within the new range; the edit is not written.
    void SetRange(short minimum, short maximum);
    short Min() const { return min_; }
    short Max() const { return max_; }
    short Position() const { return position_; }
    // The program sets the position (its low 16 bits as a signed number); rethrows what the hook
    // or the edit's change handler raised.
    void SetPosition(int position);
    void StepUp();
    void StepDown();

    // direction: +1 up, -1 down, 0 set by the program.
    std::function<void(QObject* sender, bool& allowChange, short newValue, int direction)>
        OnChangingEx;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Offer(int position, int direction);
    void Step(int direction);
    // The edit as a QObject as well: the filter sees its events while it is being destroyed,
    // when it is no longer a TEdit.
    TEdit* associate_ = nullptr;
    QObject* associateObject_ = nullptr;
    QMetaObject::Connection associateGone_;
    QToolButton* up_;
    QToolButton* down_;
    short min_ = 0;
    short max_ = 100;
    short position_ = 0;
};

// A radio group: a captioned box of radio items with one index; -1 clears the selection and an
// index beyond the items selects the last one.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget* parent = nullptr);
    void SetItems(const QStringList& items);
    QStringList Items() const;
    int ItemIndex() const;
    void SetItemIndex(int index);
    QList<QRadioButton*> Buttons() const;

private:
    QList<QRadioButton*> buttons_;
};

// An action of the action list: caption, tag, enabled, visible and one execute handler.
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

// A flat tool-bar button linked to an action: picture over caption, enabled, visible and
// caption as the action's. Buttons of one parent with the same GroupIndex (> 0) form a group in
// which at most one is down; a click puts the button down (releasing the other) and executes
// the action, also when it was down already.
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

// A menu item linked to an action: caption, enabled and visible follow it; a click executes it.
void LinkMenuItem(QAction* item, TAction* action);
// A radio button linked to an action: turning from not selected to selected executes it.
void LinkRadioAction(QRadioButton* radio, TAction* action);

// Radio buttons set by the program. Selecting runs its action before the call returns (and
// rethrows); clearing lifts the exclusivity of its group for that call and runs nothing.
void SetChecked(QRadioButton* radio, bool checked);

// Guarded bindings of the window's event handlers.
void BindClick(QAbstractButton* button, std::function<void()> handler);
void BindActivated(QComboBox* list, std::function<void()> handler);  // the user's pick only

// The window's one timer: interval in ms, enabled, one handler. It fires only while enabled with
// an interval above 0 and a handler bound.
class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* parent = nullptr);
    int Interval() const { return interval_; }
    void SetInterval(int ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // An empty handler unbinds.
    void SetOnTimer(TNotifyEvent handler);
    bool HasHandler() const { return static_cast<bool>(onTimer_); }
    bool Active() const;  // the underlying timer is running

private:
    void Update();
    TNotifyEvent onTimer_;
    QTimer* timer_;
    int interval_ = 1000;
    bool enabled_ = false;
};
