#include "platform/inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A file descriptor that is closed however the write ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    bool Valid() const { return fd_ >= 0; }
    int Get() const { return fd_; }
    // A failed close can be the first report of a write that did not reach the disk.
    bool Close() {
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const QByteArray& data) {
    const char* next = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, static_cast<std::size_t>(left));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

// The file keeps its inode, and so its owner, group, mode and every name it has.
bool RewriteInPlace(int fd, const QByteArray& data) {
    return ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, data) &&
           ::ftruncate(fd, static_cast<off_t>(data.size())) == 0 && ::fsync(fd) == 0;
}

enum class Replace {
    Done,
    // The folder takes no new file, or the new file cannot be given the old one's owner, group
    // and mode, or the rename is refused; nothing has changed.
    NotHere,
    // The new file could not be written whole (a full disk); the old file is as it was.
    Failed,
};

mode_t Permissions(const struct stat& st) {
    return st.st_mode & 07777;
}

// Writes a new file beside `target` and renames it over it, so that a crash or a full disk
// leaves the old file whole. `old` is the file replaced, null for a new one; the new file takes
// its owner, group and mode, which for a file shared by several users (mode 666, or a run with
// sudo) is what keeps it theirs.
Replace ReplaceAtomically(const QByteArray& target, const struct stat* old,
                          const QByteArray& data) {
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(slash);
    const QByteArray base = target.mid(slash + 1);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + "/." + base + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate(), 36);
        // A new settings file gets the mode any new file of the user gets (0666 less umask).
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            return Replace::NotHere;
        }
    }
    Descriptor file(fd);
    if (!file.Valid()) {
        return Replace::NotHere;
    }
    const auto discard = [&temporary](Replace outcome) {
        ::unlink(temporary.constData());
        return outcome;
    };
    if (old) {
        // Owner before mode: a change of owner clears the set-user and set-group bits.
        struct stat made {};
        if (::fstat(file.Get(), &made) == 0 &&
            (made.st_uid != old->st_uid || made.st_gid != old->st_gid)) {
            (void)::fchown(file.Get(), old->st_uid, old->st_gid);
        }
        (void)::fchmod(file.Get(), Permissions(*old));
        if (::fstat(file.Get(), &made) != 0 || made.st_uid != old->st_uid ||
            made.st_gid != old->st_gid || Permissions(made) != Permissions(*old)) {
            return discard(Replace::NotHere);
        }
    }
    if (!WriteAll(file.Get(), data) || ::fsync(file.Get()) != 0 || !file.Close()) {
        return discard(Replace::Failed);
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        return discard(Replace::NotHere);
    }
    return Replace::Done;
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
    Document doc;
    {
        QFile file(fileName_);
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly)) {
                Fail();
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

    Save(data);
}

void TIniFile::Fail() const {
    throw EIniFileException("Unable to write to " + fileName_);
}

void TIniFile::Save(const QByteArray& data) const {
    const QFileInfo info(fileName_);
    if (!info.exists()) {
        // A new file: the folder must take it; nothing else is there to rewrite.
        if (ReplaceAtomically(QFile::encodeName(fileName_), nullptr, data) != Replace::Done) {
            Fail();
        }
        return;
    }
    // Through a symbolic link it is the file linked to that is kept and replaced.
    const QByteArray target = QFile::encodeName(info.canonicalFilePath());
    // Opened first so that a file the user may not write is refused as such, whether or not
    // the folder would take a new one.
    Descriptor file(::open(target.constData(), O_WRONLY | O_CLOEXEC));
    struct stat old {};
    if (!file.Valid() || ::fstat(file.Get(), &old) != 0) {
        Fail();
    }
    // A second name of the file would keep the old contents after a rename.
    if (old.st_nlink == 1) {
        switch (ReplaceAtomically(target, &old, data)) {
            case Replace::Done:
                return;
            case Replace::Failed:
                Fail();
                break;
            case Replace::NotHere:
                break;
        }
    }
    if (!RewriteInPlace(file.Get(), data) || !file.Close()) {
        Fail();
    }
}
