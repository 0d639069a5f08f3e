#include "platform/durablefile.h"

#include <QList>
#include <QRandomGenerator>

#include <cerrno>
#include <map>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr auto kLockPause = std::chrono::milliseconds(2);
// A file under the name that is not the one opened is a peer's save done: each is opened
// again, also past the wait, but not for ever against programs that save without end.
constexpr int kMaxReopenings = 64;

bool IsRegularFile(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool NoRoom(int error) {
    return error == ENOSPC || error == EDQUOT;
}

bool WriteAll(int fd, const QByteArray& data) {
    off_t offset = 0;
    while (offset < data.size()) {
        const ssize_t written = ::pwrite(fd, data.constData() + offset,
                                         static_cast<std::size_t>(data.size() - offset), offset);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        offset += written;
    }
    return true;
}

// The file keeps its inode, and so its owner, group, mode, attributes and every name it has.
// Longer contents get their room first, so that an ordinary disk that is full fails the save
// before a byte of the old text is overwritten. A copy-on-write file system (btrfs, ZFS) needs
// new blocks for the bytes overwritten too, which the reservation does not cover: there a full
// disk can still stop the write half-way, which is why the file is replaced wherever it can be.
bool RewriteInPlace(int fd, const QByteArray& data) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return false;
    }
    const auto length = static_cast<off_t>(data.size());
    const bool grows = length > st.st_size;
    if (grows && ::posix_fallocate(fd, st.st_size, length - st.st_size) != 0) {
        // A reservation that failed half-way may have grown the file.
        (void)::ftruncate(fd, st.st_size);
        return false;
    }
    if (!WriteAll(fd, data) || ::ftruncate(fd, length) != 0) {
        // What was written stays; the room reserved for the rest goes.
        if (grows) {
            (void)::ftruncate(fd, st.st_size);
        }
        return false;
    }
    return ::fsync(fd) == 0;
}

// An ACL and a security label are kept in extended attributes, by name.
using Attributes = std::map<QByteArray, QByteArray>;

// What a call that takes a buffer hands back, asked first for its size with an empty one: an
// extended attribute's value or the list of their names. Nothing where it fails; asked again
// where it grew between the two calls.
template <typename Call>
std::optional<QByteArray> ReadSized(Call call) {
    QByteArray bytes;
    for (;;) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) {
            return std::nullopt;
        }
        bytes.resize(size);
        const ssize_t got = call(bytes.data(), static_cast<std::size_t>(bytes.size()));
        if (got >= 0) {
            bytes.resize(got);
            return bytes;
        }
        if (errno != ERANGE) {
            return std::nullopt;
        }
    }
}

// Every extended attribute of the file that this user can see; none on a file system that
// keeps none; nothing where they cannot be read.
std::optional<Attributes> AttributesOf(int fd) {
    const std::optional<QByteArray> names =
        ReadSized([fd](char* list, std::size_t size) { return ::flistxattr(fd, list, size); });
    if (!names) {
        return errno == ENOTSUP ? std::optional<Attributes>(Attributes{}) : std::nullopt;
    }
    Attributes attributes;
    for (const QByteArray& name : names->split('\0')) {
        if (name.isEmpty()) {
            continue;
        }
        std::optional<QByteArray> value = ReadSized([fd, &name](char* buffer, std::size_t size) {
            return ::fgetxattr(fd, name.constData(), buffer, size);
        });
        if (!value) {
            return std::nullopt;
        }
        attributes.emplace(name, std::move(*value));
    }
    return attributes;
}

mode_t Permissions(const struct stat& st) {
    return st.st_mode & 07777;
}

// Gives the new file the old one's owner, group, extended attributes and mode. Owner first: a
// change of owner clears the set-user and set-group bits. The attributes the new file came
// with that the old one lacks go (the folder's default ACL, the folder's security label), and
// each of the old one's is set. An access ACL carries the mode's permission bits, the group's
// as its mask, so once it is set the file already has the old one's permissions and never more;
// the mode comes last for the bits an ACL does not carry. True only where the new file then
// reads as the old one; errno tells what refused it.
bool MakeAlike(int fd, const struct stat& old, const Attributes& attributes) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) {
        return false;
    }
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        return false;
    }
    const std::optional<Attributes> given = AttributesOf(fd);
    if (!given) {
        return false;
    }
    for (const auto& [name, value] : *given) {
        if (attributes.find(name) == attributes.end() &&
            ::fremovexattr(fd, name.constData()) != 0) {
            return false;
        }
    }
    for (const auto& [name, value] : attributes) {
        if (::fsetxattr(fd, name.constData(), value.constData(),
                        static_cast<std::size_t>(value.size()), 0) != 0) {
            return false;
        }
    }
    if (::fchmod(fd, Permissions(old)) != 0 || ::fstat(fd, &made) != 0) {
        return false;
    }
    const bool alike = made.st_uid == old.st_uid && made.st_gid == old.st_gid &&
                       Permissions(made) == Permissions(old) && AttributesOf(fd) == attributes;
    if (!alike) {
        errno = EPERM;  // what does not read back as it was set was refused
    }
    return alike;
}

// The folder's own entry of the renamed file reaches the disk, so that a power loss after the
// save leaves the new file under the name. A file system that cannot sync a folder says EINVAL.
bool SyncFolder(int folder) {
    const TDescriptor entries(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!entries.Valid()) {
        return true;  // a folder the user may write but not list
    }
    return ::fsync(entries.Get()) == 0 || errno == EINVAL;
}

}  // namespace

TDurableFile::TDurableFile(TSettingsPlace place) : place_(std::move(place)) {}

bool TDurableFile::StillNamed() const {
    struct stat held {};
    struct stat named {};
    return ::fstat(file_.Get(), &held) == 0 &&
           ::fstatat(place_.folder.Get(), place_.name.constData(), &named, AT_SYMLINK_NOFOLLOW) ==
               0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

TDurableFile::Opened TDurableFile::Open(Access access, Clock::duration wait) {
    const bool change = access == Access::Change;
    const int folder = place_.folder.Get();
    const char* name = place_.name.constData();
    // Without blocking: a FIFO in the file's place would hold an open until a writer came.
    const int flags = (change ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int operation = (change ? LOCK_EX : LOCK_SH) | LOCK_NB;
    const auto deadline = Clock::now() + wait;
    for (int opening = 0;; ++opening) {
        struct stat named {};
        // Not even opened where it is no regular file: opening a device can do things.
        if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(named.st_mode)) {
            file_.Reset();
            return Opened::NotOpened;
        }
        file_.Reset(::openat(folder, name, flags));
        if (!file_.Valid() && errno == ENOENT && change) {
            file_.Reset(::openat(folder, name, flags | O_CREAT | O_EXCL, 0666));
            if (!file_.Valid() && errno == EEXIST && opening < kMaxReopenings) {
                continue;  // another program made it first
            }
        }
        if (!file_.Valid() || !IsRegularFile(file_.Get())) {
            file_.Reset();
            return Opened::NotOpened;
        }
        const bool mayReopen = opening < kMaxReopenings;
        bool replaced = false;
        while (!replaced) {
            if (::flock(file_.Get(), operation) == 0) {
                if (StillNamed()) {
                    return Opened::Locked;
                }
                if (!mayReopen) {
                    // Programs that replace it without end: the file locked is no longer the
                    // settings file, and a change of it would undo theirs.
                    ::flock(file_.Get(), LOCK_UN);
                    return Opened::LockHeldByPeer;
                }
                replaced = true;
            } else if (errno != EWOULDBLOCK && errno != EINTR) {
                return Opened::LocksUnsupported;
            } else if (mayReopen && !StillNamed()) {
                replaced = true;
            } else if (Clock::now() >= deadline) {
                return Opened::LockHeldByPeer;
            } else {
                std::this_thread::sleep_for(kLockPause);
            }
        }
    }
}

std::optional<QByteArray> TDurableFile::ReadAll() const {
    QByteArray data;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(file_.Get(), buffer, sizeof buffer, offset);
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

TDurableFile::Replaced TDurableFile::Replace(const struct stat& old, const QByteArray& data) {
    const std::optional<Attributes> attributes = AttributesOf(file_.Get());
    if (!attributes) {
        return Replaced::NotHere;
    }
    const int folder = place_.folder.Get();
    QByteArray temporary;
    TDescriptor fresh;
    for (int attempt = 0; attempt < 100 && !fresh.Valid(); ++attempt) {
        temporary = '.' + place_.name + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fresh.Reset(
            ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!fresh.Valid() && errno != EEXIST) {
            return NoRoom(errno) ? Replaced::Failed : Replaced::NotHere;
        }
    }
    if (!fresh.Valid()) {
        return Replaced::NotHere;
    }
    const auto discard = [folder, &temporary, &fresh](Replaced outcome) {
        fresh.Reset();
        ::unlinkat(folder, temporary.constData(), 0);
        return outcome;
    };
    if (!MakeAlike(fresh.Get(), old, *attributes)) {
        return discard(NoRoom(errno) ? Replaced::Failed : Replaced::NotHere);
    }
    if (!WriteAll(fresh.Get(), data) || ::fsync(fresh.Get()) != 0 || !fresh.Close()) {
        return discard(Replaced::Failed);
    }
    if (::renameat(folder, temporary.constData(), folder, place_.name.constData()) != 0) {
        return discard(NoRoom(errno) ? Replaced::Failed : Replaced::NotHere);
    }
    return SyncFolder(folder) ? Replaced::Done : Replaced::Failed;
}

bool TDurableFile::Write(const QByteArray& data) {
    struct stat old {};
    if (!file_.Valid() || ::fstat(file_.Get(), &old) != 0) {
        return false;
    }
    // A second name of the file would keep the old contents after a rename.
    if (old.st_nlink == 1) {
        switch (Replace(old, data)) {
            case Replaced::Done:
                return true;
            case Replaced::Failed:
                return false;
            case Replaced::NotHere:
                break;
        }
    }
    return RewriteInPlace(file_.Get(), data) && file_.Close();
}
