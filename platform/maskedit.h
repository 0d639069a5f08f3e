// A masked edit for the '!' masks the window uses ("!9,9;1;0", "!cccccc;1; ").
#pragma once

#include <QChar>
#include <QString>

#include <vector>

#include "platform/edit.h"

class QKeyEvent;

// A fixed number of positions, literals included; its text always has all positions, blank ones
// as spaces. A text the program assigns is fitted right-aligned; with a literal separator, the
// part before it is right-aligned before it and the part after it left-aligned after it ("2" in
// "9,9" reads back as 2). A part too long for its positions keeps its rightmost characters before
// the separator and its leftmost after it ("10,0" gives "0,0", "2,55" gives "2,5"); a character
// that its position does not take (a sign or a letter in a digit position) stays blank. Blank
// positions are drawn with the mask's blank character. Typing overwrites position by position.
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
