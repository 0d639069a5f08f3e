// The private-profile settings file: "[section]" headers and "key=value" lines. Section and key
// names match regardless of case. Reading a missing file, section or key, or a value that is no
// integer, gives the default. Writing a key replaces its value line and keeps every other line,
// creating the file, section or key where missing. Each write replaces the file atomically
// where that keeps it what it was (owner, group, mode, ACL and other extended attributes,
// every name it has), and rewrites it in place where it would not or where the folder takes no
// new file. Each key's read and write hold a lock on the file (flock), so that programs saving
// at once never tear it; a read shares it. Neither waits more than two seconds for a peer: a
// write then fails, a read reads unlocked, and the reads after it do not wait for that peer
// again. A settings file that is a symbolic link is followed only where the link is the user's
// or the owner's of its folder; another's link reads as no file and is not written.
#pragma once

#include <QString>

#include "platform/sysutils.h"

// "Unable to write to <path>".
class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

class TIniFile {
public:
    explicit TIniFile(QString fileName);
    const QString& FileName() const { return fileName_; }

    int ReadInteger(const QString& section, const QString& key, int def) const;
    // Throws EIniFileException when the file cannot be written.
    void WriteInteger(const QString& section, const QString& key, long long value);

private:
    [[noreturn]] void Fail() const;

    QString fileName_;
    // A read found the file held by a peer past the wait; cleared by the next read that locks.
    mutable bool peerStuck_ = false;
};
