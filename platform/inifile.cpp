#include "platform/inifile.h"

#include <QFile>
#include <QSaveFile>

#include <optional>
#include <utility>
#include <vector>

namespace {

// One line of the file as it stands, without its line ending; a line read from a file written
// on Windows keeps its '\r' out of the text so that names and values match as on Windows.
struct Line {
    QByteArray text;
    bool crlf = false;
};

struct Document {
    std::vector<Line> lines;
    bool endsWithNewline = true;
};

Document Parse(const QByteArray& data) {
    Document doc;
    if (data.isEmpty()) {
        return doc;
    }
    const QList<QByteArray> parts = data.split('\n');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QByteArray text = parts[i];
        const bool last = i == parts.size() - 1;
        if (last && text.isEmpty()) {
            break;  // the newline at the end of the file
        }
        Line line;
        if (!last && text.endsWith('\r')) {
            text.chop(1);
            line.crlf = true;
        }
        line.text = std::move(text);
        doc.endsWithNewline = !last;
        if (last && !doc.lines.empty()) {
            // Should a line come behind it, this one ends as the others do.
            line.crlf = doc.lines.front().crlf;
        }
        doc.lines.push_back(std::move(line));
    }
    return doc;
}

QString Name(const QByteArray& bytes) {
    return FromCp1251(bytes.trimmed());
}

bool SameName(const QByteArray& bytes, const QString& name) {
    return Name(bytes).compare(name.trimmed(), Qt::CaseInsensitive) == 0;
}

// The section name of a "[name]" line.
std::optional<QByteArray> SectionOf(const QByteArray& text) {
    const QByteArray t = text.trimmed();
    if (!t.startsWith('[')) {
        return std::nullopt;
    }
    const qsizetype close = t.indexOf(']');
    return close < 0 ? t.mid(1) : t.mid(1, close - 1);
}

// Position of '=' in a key line; none for comments and lines without one.
qsizetype EqualsOf(const QByteArray& text) {
    const QByteArray t = text.trimmed();
    if (t.startsWith(';')) {
        return -1;
    }
    return text.indexOf('=');
}

struct Place {
    qsizetype section = -1;    // the section's header line
    qsizetype key = -1;        // the key's line
    qsizetype lastEntry = -1;  // the section's last non-empty line (its header when empty)
};

// The first section of that name and, within it, the first line of that key: what the private
// profile functions of Windows find.
Place Find(const Document& doc, const QString& section, const QString& key) {
    Place place;
    for (qsizetype i = 0; i < static_cast<qsizetype>(doc.lines.size()); ++i) {
        const QByteArray& text = doc.lines[i].text;
        if (const auto name = SectionOf(text)) {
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

}  // namespace

TIniFile::TIniFile(QString fileName) : fileName_(std::move(fileName)) {}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly)) {
        return def;
    }
    const Document doc = Parse(file.readAll());
    const Place place = Find(doc, section, key);
    if (place.key < 0) {
        return def;
    }
    const QByteArray& text = doc.lines[place.key].text;
    QByteArray value = text.mid(text.indexOf('=') + 1).trimmed();
    // A value in a matching pair of single or double quotes reads without them, as the private
    // profile functions of Windows return it: a hand-edited PortNumber="2" is 2.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.mid(1, value.size() - 2);
    }
    return StrToIntDef(FromCp1251(value), def);
}

void TIniFile::WriteInteger(const QString& section, const QString& key, long long value) {
    const auto fail = [this] { throw EIniFileException("Unable to write to " + fileName_); };

    Document doc;
    {
        QFile file(fileName_);
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly)) {
                fail();
            }
            doc = Parse(file.readAll());
        }
    }
    // New lines follow the file's own line ending; a new file gets the Linux one.
    const bool crlf = !doc.lines.empty() && doc.lines.front().crlf;
    const QByteArray valueText = IntToStr(value).toLatin1();

    const Place place = Find(doc, section, key);
    if (place.key >= 0) {
        QByteArray& text = doc.lines[place.key].text;
        text = text.left(text.indexOf('=') + 1) + valueText;
    } else {
        Line entry{ToCp1251(key) + '=' + valueText, crlf};
        if (place.section >= 0) {
            const auto at = static_cast<std::size_t>(place.lastEntry + 1);
            if (at == doc.lines.size()) {
                doc.endsWithNewline = true;
            }
            doc.lines.insert(doc.lines.begin() + static_cast<qsizetype>(at), std::move(entry));
        } else {
            doc.lines.push_back(Line{'[' + ToCp1251(section) + ']', crlf});
            doc.lines.push_back(std::move(entry));
            doc.endsWithNewline = true;
        }
    }

    QByteArray data;
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
        data += doc.lines[i].text;
        if (i + 1 < doc.lines.size() || doc.endsWithNewline) {
            data += doc.lines[i].crlf ? "\r\n" : "\n";
        }
    }

    // The temporary file beside the settings file is renamed over it, so a crash or a full disk
    // leaves the old file whole.
    QSaveFile out(fileName_);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
        fail();
    }
}
