// An up-down spinner attached to an edit.
#pragma once

#include <QWidget>

#include <functional>

class QToolButton;
class TEdit;

// Position, minimum and maximum are signed 16-bit. A new position is offered to OnChangingEx
// where set and taken only when it accepts; without a hook it is held within the range. Taking a
// position writes it into the edit as decimal text when the text differs. Its arrows, and Up and
// Down in the edit, step by one without wrapping.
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
