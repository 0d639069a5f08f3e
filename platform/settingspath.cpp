#include "platform/settingspath.h"

#include <QList>

#include <cerrno>
#include <climits>
#include <deque>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names of a path, in front of those still to walk; empty names and "." change nothing.
void PutInFront(std::deque<QByteArray>& names, const QByteArray& path) {
    const QList<QByteArray> parts = path.split('/');
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        if (!part->isEmpty() && *part != ".") {
            names.push_front(*part);
        }
    }
}

// The entry itself, whatever it is, a link included: held while it is judged and read, so
// that the link judged is the link read.
TDescriptor Entry(int folder, const char* name, int flags = 0) {
    return TDescriptor(::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC | flags));
}

TDescriptor Root() {
    return Entry(AT_FDCWD, "/", O_DIRECTORY);
}

bool MayFollow(const struct stat& link, int folder) {
    struct stat holder {};
    return link.st_uid == ::geteuid() || link.st_uid == 0 ||
           (::fstat(folder, &holder) == 0 && link.st_uid == holder.st_uid);
}

std::optional<QByteArray> TargetOf(int link) {
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(link, "", target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) {
        return std::nullopt;
    }
    return QByteArray(target, length);
}

}  // namespace

std::optional<TSettingsPlace> FindSettingsPlace(const QByteArray& path) {
    if (path.isEmpty()) {
        return std::nullopt;
    }
    TDescriptor folder = path.startsWith('/') ? Root() : Entry(AT_FDCWD, ".", O_DIRECTORY);
    std::deque<QByteArray> names;
    PutInFront(names, path);
    int links = 0;
    while (!names.empty()) {
        if (!folder.Valid()) {
            return std::nullopt;
        }
        const QByteArray name = std::move(names.front());
        names.pop_front();
        if (name == "..") {
            folder = Entry(folder.Get(), "..", O_DIRECTORY);
            continue;
        }
        TDescriptor entry = Entry(folder.Get(), name.constData());
        struct stat st {};
        if (!entry.Valid()) {
            // Only the file itself may be missing: the first save makes it.
            if (errno == ENOENT && names.empty()) {
                return TSettingsPlace{std::move(folder), name};
            }
            return std::nullopt;
        }
        if (::fstat(entry.Get(), &st) != 0) {
            return std::nullopt;
        }
        if (S_ISLNK(st.st_mode)) {
            if (++links > kMaxLinksOnTheWay || !MayFollow(st, folder.Get())) {
                return std::nullopt;
            }
            const std::optional<QByteArray> target = TargetOf(entry.Get());
            if (!target) {
                return std::nullopt;
            }
            if (target->startsWith('/')) {
                folder = Root();
            }
            PutInFront(names, *target);
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            folder = std::move(entry);
            continue;
        }
        if (!names.empty()) {
            return std::nullopt;  // a file where a folder should be
        }
        return TSettingsPlace{std::move(folder), name};
    }
    return std::nullopt;  // the path ends in a folder
}
