// The private-profile settings file: the INI text (initext.h) in a file found by a way whose
// links are judged (settingspath.h), locked and saved durably (durablefile.h). Reading a missing
// file, section or key, or a value that is no integer, gives the default; so does a path that
// leads nowhere the rules allow, or to no regular file. Writing a key replaces its value line
// and keeps every other line, creating the file, section or key where missing. Each key's read
// and write hold a lock on the file, so that programs saving at once never tear it; a read
// shares it. Neither waits more than two seconds for a peer: a write then fails, a read reads
// the file unlocked, and the reads after it do not wait for that peer again.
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
