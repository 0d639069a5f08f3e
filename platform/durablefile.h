// The settings file on the disk: opened only where it is a regular file, locked against other
// programs' saves of it, read whole, and given new contents so that a crash, a power loss or a
// full disk leaves either the old text or the new one.
#pragma once

#include <QByteArray>

#include <chrono>
#include <optional>

#include "platform/descriptor.h"
#include "platform/settingspath.h"

class TDurableFile {
public:
    using Clock = std::chrono::steady_clock;

    enum class Access {
        Read,    // a shared lock; a missing file stays missing
        Change,  // an exclusive lock, held from the read to the new contents in place
    };
    enum class Opened {
        Locked,
        // Open, but another program held the lock past the wait; the file is not locked.
        LockHeldByPeer,
        // Open, but the file system keeps no locks; the file is not locked.
        LocksUnsupported,
        // Nothing to read or write: no file (for a read), one that cannot be opened or made, or
        // no regular file in its place (a FIFO, a device, a folder).
        NotOpened,
    };

    explicit TDurableFile(TSettingsPlace place);

    // Opens the file at its place and locks it, waiting for a peer at most `wait`. The lock is
    // on the file, not on its name: a save that renames a new file over the name leaves the
    // old file locked, so that one is left for the file now under the name, whatever the wait.
    // A change makes a missing file, with the mode any new file of the user gets (0666 less
    // umask), so that there is a file to lock.
    Opened Open(Access access, Clock::duration wait);

    // The whole contents of the file opened.
    std::optional<QByteArray> ReadAll() const;

    // Puts the new contents in place of the file opened for a change. The file is replaced: a
    // new file beside it, made readable by the user alone, given the old one's owner, group,
    // extended attributes (an ACL, a security label) and mode, written, synced and renamed over
    // it, and the folder synced. Only where the new file cannot be made the same (the file has
    // several names, the folder takes no new file from the user, the file is another user's, an
    // attribute is refused) is the file rewritten in place, its new length reserved first. A
    // disk without room for the new file fails the write; it never falls back to in place.
    bool Write(const QByteArray& data);

private:
    enum class Replaced { Done, NotHere, Failed };
    Replaced Replace(const struct stat& old, const QByteArray& data);
    bool StillNamed() const;

    TSettingsPlace place_;
    TDescriptor file_;
};
