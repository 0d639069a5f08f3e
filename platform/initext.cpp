/*
 * Keeps the text as lines stored byte for byte, each with its own line ending, and writes it back
 * the same way. The constructor notes whether the text ended with a newline. Value and SetValue
 * both find their line through one pass of Find, so a read and a change always mean the same line.
 * Text joins the lines again.
 */
#include "platform/initext.h"

#include <QList>

#include <utility>

#include "platform/sysutils.h"

namespace {

// Both names are trimmed and compared as decoded CP1251 text, so " Port " matches "port".
bool SameName(const QByteArray& bytes, const QString& name) {
    return FromCp1251(bytes.trimmed()).compare(name.trimmed(), Qt::CaseInsensitive) == 0;
}

// The section name of a "[name]" line.
std::optional<QByteArray> SectionOf(const QByteArray& text) {
    const QByteArray t = text.trimmed();
    if (!t.startsWith('[')) {
        return std::nullopt;
    }
    const qsizetype close = t.indexOf(']');
    // A header with no ']' takes the rest of the line as its name; "[a]b" gives "a".
    return close < 0 ? t.mid(1) : t.mid(1, close - 1);
}

// Position of '=' in a key line; none for comments and lines without one.
qsizetype EqualsOf(const QByteArray& text) {
    if (text.trimmed().startsWith(';')) {
        return -1;
    }
    return text.indexOf('=');
}

}  // namespace

TIniText::TIniText(const QByteArray& text) {
    if (text.isEmpty()) {
        return;
    }
    const QList<QByteArray> parts = text.split('\n');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QByteArray part = parts[i];
        const bool last = i == parts.size() - 1;
        if (last && part.isEmpty()) {
            break;  // the newline at the end of the text
        }
        Line line;
        if (!last && part.endsWith('\r')) {
            part.chop(1);
            line.crlf = true;
        }
        line.text = std::move(part);
        // This ends true only when the final part is empty: "a\nb\n" splits into "a", "b", "", and
        // the loop stops before the empty part; "a\nb" leaves it false.
        endsWithNewline_ = !last;
        if (last && !lines_.empty()) {
            // Should a line come behind it, this one ends as the others do.
            line.crlf = lines_.front().crlf;
        }
        lines_.push_back(std::move(line));
    }
}

TIniText::Place TIniText::Find(const QString& section, const QString& key) const {
    Place place;
    for (qsizetype i = 0; i < static_cast<qsizetype>(lines_.size()); ++i) {
        const QByteArray& text = lines_[i].text;
        if (const auto name = SectionOf(text)) {
            // A second header ends the found section, so keys in a later section of the same name
            // are never reached.
            if (place.section >= 0) {
                break;
            }
            if (SameName(*name, section)) {
                place.section = i;
                place.lastEntry = i;
            }
            continue;
        }
        if (place.section < 0) {
            continue;
        }
        // Comment lines count too, so a new key goes after a trailing comment but before trailing
        // blank lines.
        if (!text.trimmed().isEmpty()) {
            place.lastEntry = i;
        }
        const qsizetype eq = EqualsOf(text);
        if (place.key < 0 && eq >= 0 && SameName(text.left(eq), key)) {
            place.key = i;
        }
    }
    return place;
}

std::optional<QString> TIniText::Value(const QString& section, const QString& key) const {
    const Place place = Find(section, key);
    if (place.key < 0) {
        return std::nullopt;
    }
    const QByteArray& text = lines_[place.key].text;
    QByteArray value = text.mid(text.indexOf('=') + 1).trimmed();
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.mid(1, value.size() - 2);
    }
    return FromCp1251(value);
}

void TIniText::SetValue(const QString& section, const QString& key, const QByteArray& value) {
    const Place place = Find(section, key);
    if (place.key >= 0) {
        QByteArray& text = lines_[place.key].text;
        // Everything up to and including '=' stays: "Port = 2" set to 5 becomes "Port =5".
        text = text.left(text.indexOf('=') + 1) + value;
        return;
    }
    // A new text gets the Linux line ending.
    const bool crlf = !lines_.empty() && lines_.front().crlf;
    Line entry{ToCp1251(key) + '=' + value, crlf};
    if (place.section >= 0) {
        const auto at = static_cast<std::size_t>(place.lastEntry + 1);
        // The new key becomes the last line. It is given a newline, while the line before it
        // already gets one from Text.
        if (at == lines_.size()) {
            endsWithNewline_ = true;
        }
        lines_.insert(lines_.begin() + static_cast<qsizetype>(at), std::move(entry));
        return;
    }
    lines_.push_back(Line{'[' + ToCp1251(section) + ']', crlf});
    lines_.push_back(std::move(entry));
    endsWithNewline_ = true;
}

QByteArray TIniText::Text() const {
    QByteArray text;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        text += lines_[i].text;
        // Only the last line can go without an ending, and only where endsWithNewline_ is false.
        if (i + 1 < lines_.size() || endsWithNewline_) {
            text += lines_[i].crlf ? "\r\n" : "\n";
        }
    }
    return text;
}
