#include "platform/inifile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <chrono>
#include <climits>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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
    void Reset(int fd) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }
    // A failed close can be the first report of a write that did not reach the disk.
    bool Close() {
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// How long a save or a read waits for another program's save of the file to end. Two windows
// closing at once hold it a few milliseconds each; a peer that holds it longer is stuck, and a
// window must not hang at closing on it.
constexpr auto kLockWait = std::chrono::seconds(2);
constexpr auto kLockPause = std::chrono::milliseconds(2);

// How many links a settings file's path may pass through, as the kernel allows.
constexpr int kMaxLinks = 40;

// The settings file's own path: the name given or, where that is a symbolic link, the file the
// link leads to. A link is followed only where it belongs to the user running the program or to
// the owner of the folder holding it, the rule the kernel keeps for sticky folders everyone
// writes, here in every folder: in a folder others may write, a link someone else put in the
// file's place would otherwise have the program write its settings wherever the link points, as
// root into any file. Nothing where a link is not followed.
std::optional<QByteArray> OwnPath(QByteArray path) {
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        // The entry itself, held while it is judged and read: the link judged is the one read.
        Descriptor entry(::open(path.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat link {};
        if (!entry.Valid() || ::fstat(entry.Get(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            return path;  // a file, or none yet: opening it tells
        }
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray folder = slash < 0    ? QByteArray(".")
                                  : slash == 0 ? QByteArray("/")
                                               : path.left(slash);
        struct stat holder {};
        if (::stat(folder.constData(), &holder) != 0 ||
            (link.st_uid != ::geteuid() && link.st_uid != holder.st_uid)) {
            return std::nullopt;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(entry.Get(), "", target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) {
            return std::nullopt;
        }
        const QByteArray next(target, length);
        path = next.startsWith('/') ? next : folder + '/' + next;
    }
    return std::nullopt;
}

enum class Taken {
    Locked,
    // Another program held the file past kLockWait; the descriptor is open, unlocked.
    Busy,
    // The file system keeps no locks; the descriptor is open, unlocked, as before locking.
    NoLocks,
    // No file to read (for a read), or none that can be opened or made (for a write).
    Missing,
};

// Opens the settings file at its own path (OwnPath) and locks it against other programs'
// saves: shared to read, exclusive to read, change and write it back, waiting for a peer at most
// `wait`. The lock is on the file, not on its name: a save that renames a new file over the
// name leaves the old file locked, so a program that got the lock on the old one opens the
// name again. A write makes a missing file, with the mode any new file of the user gets (0666
// less umask), so that there is a file to lock. A link put in the file's place meanwhile is not
// followed.
Taken TakeFile(const QByteArray& path, bool exclusive, Descriptor& file,
               std::chrono::steady_clock::duration wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const int access = (exclusive ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC;
        int fd = ::open(path.constData(), access);
        if (fd < 0 && errno == ENOENT && exclusive) {
            fd = ::open(path.constData(), access | O_CREAT, 0666);
        }
        file.Reset(fd);
        if (!file.Valid()) {
            return Taken::Missing;
        }
        const int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
        while (::flock(fd, operation) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                return Taken::NoLocks;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return Taken::Busy;
            }
            std::this_thread::sleep_for(kLockPause);
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            return Taken::Locked;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return Taken::Busy;
        }
    }
}

// The file's whole contents from its start.
std::optional<QByteArray> ReadAll(int fd) {
    QByteArray data;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return data;
        }
        data.append(buffer, got);
        offset += got;
    }
}

// An ACL or a security label is kept in extended attributes; a new file beside this one would
// have the folder's, not these. A file system that keeps none says ENOTSUP; any other failure
// to tell counts as attributes there.
bool CarriesExtendedAttributes(int fd) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    return size > 0 || (size < 0 && errno != ENOTSUP);
}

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

// The file keeps its inode, and so its owner, group, mode and every name it has. Longer
// contents get their room first: a disk that is full fails the save before a byte of the old
// text is overwritten, where a write would stop half-way through it.
bool RewriteInPlace(int fd, const QByteArray& data) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return false;
    }
    const auto length = static_cast<off_t>(data.size());
    if (length > st.st_size && ::posix_fallocate(fd, st.st_size, length - st.st_size) != 0) {
        // A reservation that failed half-way may have grown the file.
        (void)::ftruncate(fd, st.st_size);
        return false;
    }
    return ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, data) && ::ftruncate(fd, length) == 0 &&
           ::fsync(fd) == 0;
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
// leaves the old file whole. `old` is the file replaced (a new settings file is made empty
// first, as any new file of the user, to be locked); the new file takes its owner, group and
// mode, which for a file shared by several users (mode 666, or a run with sudo) is what keeps
// it theirs.
Replace ReplaceAtomically(const QByteArray& target, const struct stat& old,
                          const QByteArray& data) {
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(slash);
    const QByteArray base = target.mid(slash + 1);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + "/." + base + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate(), 36);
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
    // A folder with a default ACL hands the new file an ACL the old one never had.
    if (CarriesExtendedAttributes(file.Get())) {
        return discard(Replace::NotHere);
    }
    // Owner before mode: a change of owner clears the set-user and set-group bits.
    struct stat made {};
    if (::fstat(file.Get(), &made) == 0 &&
        (made.st_uid != old.st_uid || made.st_gid != old.st_gid)) {
        (void)::fchown(file.Get(), old.st_uid, old.st_gid);
    }
    (void)::fchmod(file.Get(), Permissions(old));
    if (::fstat(file.Get(), &made) != 0 || made.st_uid != old.st_uid || made.st_gid != old.st_gid ||
        Permissions(made) != Permissions(old)) {
        return discard(Replace::NotHere);
    }
    if (!WriteAll(file.Get(), data) || ::fsync(file.Get()) != 0 || !file.Close()) {
        return discard(Replace::Failed);
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        return discard(Replace::NotHere);
    }
    return Replace::Done;
}

// Puts the file's new contents in place. `file` is the settings file, locked, `target` its own
// path: through a link it is the file linked to that is kept and replaced.
bool Save(const QByteArray& target, Descriptor& file, const QByteArray& data) {
    struct stat old {};
    if (target.isEmpty() || ::fstat(file.Get(), &old) != 0) {
        return false;
    }
    // A second name of the file would keep the old contents after a rename, and its ACL or
    // security label would not come along to the new file.
    if (old.st_nlink == 1 && !CarriesExtendedAttributes(file.Get())) {
        switch (ReplaceAtomically(target, old, data)) {
            case Replace::Done:
                return true;
            case Replace::Failed:
                return false;
            case Replace::NotHere:
                break;
        }
    }
    return RewriteInPlace(file.Get(), data) && file.Close();
}

}  // namespace

TIniFile::TIniFile(QString fileName) : fileName_(std::move(fileName)) {}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    const std::optional<QByteArray> path = OwnPath(QFile::encodeName(fileName_));
    if (!path) {
        return def;
    }
    Descriptor file(-1);
    // A read that waited in vain for a stuck peer reads all the same: the window opens with
    // what the file holds rather than with the defaults. The reads after it try the lock once
    // and wait no more, until one gets it: the window's opening waits two seconds in all, not
    // two for each key it reads.
    const Taken taken = TakeFile(*path, false, file,
                                 peerStuck_ ? std::chrono::steady_clock::duration::zero()
                                            : std::chrono::steady_clock::duration(kLockWait));
    if (taken == Taken::Missing) {
        return def;
    }
    if (taken != Taken::NoLocks) {
        peerStuck_ = taken == Taken::Busy;
    }
    const std::optional<QByteArray> data = ReadAll(file.Get());
    if (!data) {
        return def;
    }
    const Document doc = Parse(*data);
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
    // Held from the read to the new contents in place, so that a second program's save of the
    // same file waits rather than reads half of this one or writes over it.
    const std::optional<QByteArray> path = OwnPath(QFile::encodeName(fileName_));
    if (!path) {
        Fail();
    }
    Descriptor file(-1);
    switch (TakeFile(*path, true, file, kLockWait)) {
        case Taken::Locked:
        case Taken::NoLocks:
            break;
        case Taken::Busy:
        case Taken::Missing:
            Fail();
    }
    const std::optional<QByteArray> contents = ReadAll(file.Get());
    if (!contents) {
        Fail();
    }
    Document doc = Parse(*contents);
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

    if (!Save(*path, file, data)) {
        Fail();
    }
}

void TIniFile::Fail() const {
    throw EIniFileException("Unable to write to " + fileName_);
}
