#include "platform/inifile.h"

#include <QFile>

#include <chrono>
#include <optional>
#include <utility>

#include "platform/durablefile.h"
#include "platform/initext.h"
#include "platform/settingspath.h"

namespace {

// How long a save or a read waits for another program's save of the file to end. Two windows
// closing at once hold it a few milliseconds each; a peer that holds it longer is stuck, and a
// window must not hang at closing on it.
constexpr auto kLockWait = std::chrono::seconds(2);

}  // namespace

TIniFile::TIniFile(QString fileName) : fileName_(std::move(fileName)) {}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    std::optional<TSettingsPlace> place = FindSettingsPlace(QFile::encodeName(fileName_));
    if (!place) {
        return def;
    }
    TDurableFile file(std::move(*place));
    // A read that waited in vain for a stuck peer reads all the same: the window opens with
    // what the file holds rather than with the defaults. The reads after it try the lock once
    // and wait no more, until one gets it: the window's opening waits two seconds in all, not
    // two for each key it reads.
    const TDurableFile::Opened opened = file.Open(
        TDurableFile::Access::Read, peerStuck_ ? TDurableFile::Clock::duration::zero()
                                               : TDurableFile::Clock::duration(kLockWait));
    if (opened == TDurableFile::Opened::NotOpened) {
        return def;
    }
    if (opened != TDurableFile::Opened::LocksUnsupported) {
        peerStuck_ = opened == TDurableFile::Opened::LockHeldByPeer;
    }
    const std::optional<QByteArray> data = file.ReadAll();
    if (!data) {
        return def;
    }
    const std::optional<QString> value = TIniText(*data).Value(section, key);
    return value ? StrToIntDef(*value, def) : def;
}

void TIniFile::WriteInteger(const QString& section, const QString& key, long long value) {
    std::optional<TSettingsPlace> place = FindSettingsPlace(QFile::encodeName(fileName_));
    if (!place) {
        Fail();
    }
    // Locked from the read to the new contents in place, so that a second program's save of the
    // same file waits rather than reads half of this one or writes over it.
    TDurableFile file(std::move(*place));
    switch (file.Open(TDurableFile::Access::Change, kLockWait)) {
        case TDurableFile::Opened::Locked:
        case TDurableFile::Opened::LocksUnsupported:
            break;
        case TDurableFile::Opened::LockHeldByPeer:
        case TDurableFile::Opened::NotOpened:
            Fail();
    }
    const std::optional<QByteArray> contents = file.ReadAll();
    if (!contents) {
        Fail();
    }
    TIniText text(*contents);
    text.SetValue(section, key, IntToStr(value).toLatin1());
    if (!file.Write(text.Text())) {
        Fail();
    }
}

void TIniFile::Fail() const {
    throw EIniFileException("Unable to write to " + fileName_);
}
