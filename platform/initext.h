// The text of a private-profile settings file: "[section]" headers and "key=value" lines, as the
// private profile functions of Windows read and write it. Section and key names match
// regardless of case; the first section of a name and, within it, the first line of a key are
// the ones found. Writing a key replaces its value and keeps every other line as it stands,
// line endings included. Pure text work: no file is touched here.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class TIniText {
public:
    explicit TIniText(const QByteArray& text = {});

    // The key's value, trimmed, and without one matching pair of single or double quotes around
    // it, as Windows hands it back: a hand-edited PortNumber="2" reads 2. Nothing where the
    // section or the key is missing.
    std::optional<QString> Value(const QString& section, const QString& key) const;
    // Replaces the key's value, or adds the key behind the section's last line, or the section
    // with the key at the end of the text. New lines end as the text's first line does.
    void SetValue(const QString& section, const QString& key, const QByteArray& value);
    QByteArray Text() const;

private:
    // One line as it stands, without its line ending; a line written on Windows keeps its '\r'
    // out of the text so that names and values match as on Windows.
    struct Line {
        QByteArray text;
        bool crlf = false;
    };
    struct Place {
        qsizetype section = -1;    // the section's header line
        qsizetype key = -1;        // the key's line
        qsizetype lastEntry = -1;  // the section's last non-empty line (its header when empty)
    };
    Place Find(const QString& section, const QString& key) const;

    std::vector<Line> lines_;
    bool endsWithNewline_ = true;
};
