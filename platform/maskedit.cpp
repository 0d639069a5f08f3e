// The masked edit keeps its text (all positions, blanks as spaces) apart from what the line edit
// shows (blanks drawn with the mask's blank character): with the blank "0" of the dead-zone mask
// a blank and a typed 0 look alike but are not the same text.
#include "platform/maskedit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QKeySequence>
#include <QStringList>

#include "platform/application.h"

TMaskEdit::TMaskEdit(QWidget* parent) : TEdit(parent) {}

// A mask is "<positions>;<keep literals>;<blank>". Positions: '!' (first) fits a shorter text to
// the right; 0 9 # digits, L l letters, A a letters or digits, C c any character; '\' takes the
// next character as a literal; '<' and '>' (case) are not positions; anything else is a literal.
void TMaskEdit::SetEditMask(const QString& mask) {
    const QString before = Text();
    mask_ = mask;
    slots_.clear();
    rightAligned_ = false;
    blank_ = QLatin1Char(' ');

    const QStringList fields = mask.split(QLatin1Char(';'));
    const QString body = fields.value(0);
    if (fields.size() >= 3 && !fields[2].isEmpty()) {
        blank_ = fields[2].front();
    }
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (i == 0 && c == QLatin1Char('!')) {
            rightAligned_ = true;
        } else if (c == QLatin1Char('\\') && i + 1 < body.size()) {
            slots_.push_back(Slot{true, body[++i]});
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>')) {
            continue;
        } else if (QStringLiteral("09#LlAaCc").contains(c)) {
            slots_.push_back(Slot{false, c});
        } else {
            slots_.push_back(Slot{true, c});
        }
    }
    if (!Masked()) {
        value_.clear();
        guard::ProgramChange([&] { Show(before, static_cast<int>(before.size())); });
        return;
    }
    if (maxLength() < static_cast<int>(slots_.size())) {
        setMaxLength(static_cast<int>(slots_.size()));
    }
    value_ = Fit(before);
    guard::ProgramChange([&] {
        showing_ = true;
        QLineEdit::setText(Display());
        showing_ = false;
        if (value_ != before) {
            Changed();
        }
    });
}

const QString& TMaskEdit::EditMask() const {
    return mask_;
}

void TMaskEdit::SetText(const QString& text) {
    if (!Masked()) {
        TEdit::SetText(text);
        return;
    }
    const QString value = Fit(text);
    if (value == value_) {
        return;
    }
    guard::ProgramChange([&] { Show(value, static_cast<int>(slots_.size())); });
}

QString TMaskEdit::Text() const {
    return Masked() ? value_ : QLineEdit::text();
}

bool TMaskEdit::Accepts(const Slot& slot, QChar c) const {
    switch (slot.ch.unicode()) {
        case u'0':
        case u'9':
            return c.isDigit() && c.unicode() < 0x80;
        case u'#':
            return (c.isDigit() && c.unicode() < 0x80) || c == QLatin1Char('+') ||
                   c == QLatin1Char('-');
        case u'L':
        case u'l':
            return c.isLetter();
        case u'A':
        case u'a':
            return c.isLetterOrNumber();
        default:
            // Any character at all: a text the instrument sent keeps every byte in its place,
            // control characters and the soft hyphen included.
            return true;
    }
}

// The text is split at the mask's literals, in order. With '!', the part before the first
// literal is right-aligned before it and keeps its rightmost characters when it is too long;
// every part after a literal is left-aligned and keeps its leftmost ones ("2" → "2, ",
// "12,34" → "2,3" in "!9,9"). A character that its position does not take stays blank, so a
// sign or a word in a digit field shows as blanks.
QString TMaskEdit::Fit(const QString& text) const {
    QString value(static_cast<qsizetype>(slots_.size()), QLatin1Char(' '));
    QString rest = text;
    std::size_t i = 0;
    bool first = true;
    while (i < slots_.size()) {
        if (slots_[i].literal) {
            value[i] = slots_[i].ch;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < slots_.size() && !slots_[end].literal) {
            ++end;
        }
        QString part = rest;
        if (end < slots_.size()) {
            const qsizetype at = rest.indexOf(slots_[end].ch);
            part = at < 0 ? rest : rest.left(at);
            rest = at < 0 ? QString() : rest.mid(at + 1);
        } else {
            rest.clear();
        }
        const auto width = static_cast<qsizetype>(end - i);
        const bool right = first && rightAligned_;
        if (part.size() > width) {
            part = right ? part.right(width) : part.left(width);
        }
        const qsizetype offset = right ? width - part.size() : 0;
        for (qsizetype k = 0; k < part.size(); ++k) {
            const std::size_t at = i + static_cast<std::size_t>(offset + k);
            if (Accepts(slots_[at], part[k])) {
                value[static_cast<qsizetype>(at)] = part[k];
            }
        }
        first = false;
        i = end;
    }
    return value;
}

QString TMaskEdit::Display() const {
    QString shown = value_;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i].literal && shown[static_cast<qsizetype>(i)] == QLatin1Char(' ')) {
            shown[static_cast<qsizetype>(i)] = blank_;
        }
    }
    return shown;
}

void TMaskEdit::Show(const QString& value, int cursor) {
    if (!Masked()) {
        QLineEdit::setText(value);
        return;
    }
    const QString before = value_;
    value_ = value;
    showing_ = true;
    QLineEdit::setText(Display());
    setCursorPosition(cursor);
    showing_ = false;
    if (value_ != before) {
        Changed();
    }
}

void TMaskEdit::LineTextChanged() {
    if (!Masked()) {
        TEdit::LineTextChanged();
        return;
    }
    if (showing_) {
        return;
    }
    // Something other than the mask's own editing changed the line (setText, clear, an undo,
    // a drop): the result is fitted like a text the program assigns.
    Show(Fit(QLineEdit::text()), cursorPosition());
}

QString TMaskEdit::ClearRange(QString value, int from, int to) const {
    for (int i = from; i < to && i < static_cast<int>(slots_.size()); ++i) {
        if (!slots_[static_cast<std::size_t>(i)].literal) {
            value[i] = QLatin1Char(' ');
        }
    }
    return value;
}

// Typing overwrites position by position; literals are stepped over (typing the literal itself
// steps over it too), and a character that its position does not take is refused.
void TMaskEdit::Type(const QString& text) {
    QString value = value_;
    int pos = cursorPosition();
    if (hasSelectedText()) {
        pos = selectionStart();
        value = ClearRange(value, pos, selectionEnd());
    }
    const int n = static_cast<int>(slots_.size());
    bool typed = false;
    for (const QChar c : text) {
        // The cursor steps over a literal by itself after the position before it; typing that
        // literal then is taken as done ("2,5" typed or pasted).
        if (pos > 0 && slots_[static_cast<std::size_t>(pos - 1)].literal &&
            slots_[static_cast<std::size_t>(pos - 1)].ch == c) {
            typed = true;
            continue;
        }
        int at = pos;
        bool steppedLiteral = false;
        while (at < n && slots_[static_cast<std::size_t>(at)].literal) {
            if (slots_[static_cast<std::size_t>(at)].ch == c) {
                steppedLiteral = true;
                ++at;
                break;
            }
            ++at;
        }
        if (steppedLiteral) {
            pos = at;
            typed = true;
            continue;
        }
        // Keys and the clipboard bring printable characters only, as into a plain edit.
        const bool printable = c.isPrint() || c == QLatin1Char(' ');
        if (at >= n || !printable || !Accepts(slots_[static_cast<std::size_t>(at)], c)) {
            break;
        }
        value[at] = c;
        pos = at + 1;
        while (pos < n && slots_[static_cast<std::size_t>(pos)].literal) {
            ++pos;
        }
        typed = true;
    }
    if (typed) {
        Show(value, pos);
    }
}

void TMaskEdit::Erase(bool backwards) {
    const int n = static_cast<int>(slots_.size());
    if (hasSelectedText()) {
        const int from = selectionStart();
        Show(ClearRange(value_, from, selectionEnd()), from);
        return;
    }
    const int pos = cursorPosition();
    QString value = value_;
    if (backwards) {
        int at = pos - 1;
        while (at >= 0 && slots_[static_cast<std::size_t>(at)].literal) {
            --at;
        }
        if (at < 0) {
            return;
        }
        value[at] = QLatin1Char(' ');
        Show(value, at);
    } else {
        int at = pos;
        while (at < n && slots_[static_cast<std::size_t>(at)].literal) {
            ++at;
        }
        if (at >= n) {
            return;
        }
        value[at] = QLatin1Char(' ');
        Show(value, pos);
    }
}

void TMaskEdit::keyPressEvent(QKeyEvent* event) {
    if (!Masked() || isReadOnly()) {
        TEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        Type(QApplication::clipboard()->text());
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        copy();
        Erase(false);
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        Erase(event->key() == Qt::Key_Backspace);
        event->accept();
        return;
    }
    const QString text = event->text();
    const bool command =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!command && !text.isEmpty() && text.front().isPrint()) {
        Type(text);
        event->accept();
        return;
    }
    TEdit::keyPressEvent(event);
}
