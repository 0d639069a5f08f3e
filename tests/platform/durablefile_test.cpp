// The settings file shared by several users, with its owner, group, mode and ACL, two programs
// saving it at once, and the order in which a save makes its new file.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/inifile.h"
#include "support/settings_files.h"
#include "support/watched_calls.h"

namespace {

using sim::AclOf;
using sim::IniFileAsUserTest;
using sim::RunProgram;
using sim::SeenCall;
using sim::StatOf;
using sim::UnprivilegedUser;
using sim::User;

struct AsUserCase {
    const char* name;
    mode_t folderMode;  // the settings folder, owned by the user running the tests
    mode_t fileMode;    // the settings file, likewise
    bool written;
};

void PrintTo(const AsUserCase& c, std::ostream* os) {
    *os << c.name;
}

class IniFileAsUserCases : public IniFileAsUserTest,
                           public testing::WithParamInterface<AsUserCase> {};

TEST_P(IniFileAsUserCases, WritesWhatTheFileAllowsAndKeepsItsOwnerGroupAndMode) {
    const AsUserCase& c = GetParam();
    const User user = UnprivilegedUser();
    Put("[COMP]\nPortNumber=1\n", c.fileMode);
    ASSERT_EQ(::chmod(QFile::encodeName(folder_).constData(), c.folderMode), 0);
    const struct stat before = StatOf(Path());

    const Outcome outcome = WriteAs(user, 5);

    if (c.written) {
        EXPECT_EQ(outcome.exitCode, 0) << outcome.error;
        EXPECT_EQ(Get(), "[COMP]\nPortNumber=5\n");
    } else {
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.error, "Unable to write to " + Path().toStdString());
        EXPECT_EQ(Get(), "[COMP]\nPortNumber=1\n");
    }
    const struct stat after = StatOf(Path());
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if ((c.folderMode & 0222) == 0) {
        EXPECT_EQ(after.st_ino, before.st_ino) << "the folder takes no file: rewritten in place";
    }
    ::chmod(QFile::encodeName(folder_).constData(), 0755);
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden), QStringList{"tune.ini"});
}

INSTANTIATE_TEST_SUITE_P(
    Shared, IniFileAsUserCases,
    testing::Values(
        // A shared install: the folder is not the user's, the file is everyone's.
        AsUserCase{"FolderNotWritableFileShared", 0555, 0666, true},
        // A folder that takes new files does not hand the file to the user (when the user is
        // not its owner).
        AsUserCase{"FolderAndFileShared", 0777, 0666, true},
        // A file the user may not write is refused, even where the user could replace it.
        AsUserCase{"FileNotWritable", 0777, 0444, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A run as root (sudo) must leave another user's file theirs: owner, group and mode.
TEST_F(IniFileAsUserTest, RootKeepsAnotherUsersFileTheirs) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root writes another user's file";
    }
    const User user = UnprivilegedUser();
    for (const mode_t mode : {mode_t{0600}, mode_t{0664}, mode_t{02640}}) {
        SCOPED_TRACE(mode);
        Put("[COMP]\nPortNumber=1\n", 0600);
        ASSERT_EQ(::chown(QFile::encodeName(Path()).constData(), user.uid, user.gid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), mode), 0);

        TIniFile(Path()).WriteInteger("COMP", "PortNumber", 3);

        EXPECT_EQ(Get(), "[COMP]\nPortNumber=3\n");
        const struct stat after = StatOf(Path());
        EXPECT_EQ(after.st_uid, user.uid);
        EXPECT_EQ(after.st_gid, user.gid);
        EXPECT_EQ(after.st_mode & 07777, mode);
        // And the user can still write it.
        EXPECT_EQ(WriteAs(user, 4).exitCode, 0);
        EXPECT_EQ(Get(), "[COMP]\nPortNumber=4\n");
        ASSERT_TRUE(QFile::remove(Path()));
    }
}

struct AclCase {
    const char* name;
    mode_t folderMode;
    mode_t fileMode;
    bool fileEntry;           // the file has an ACL entry giving the other user rw
    bool folderDefaultEntry;  // the folder hands each new file such an entry
};

void PrintTo(const AclCase& c, std::ostream* os) {
    *os << c.name;
}

class IniFileAclCases : public IniFileAsUserTest, public testing::WithParamInterface<AclCase> {};

// A shared install where root's file gives a user write access by an ACL entry: saves by root
// and by that user leave the ACL as it was, and both are written.
TEST_P(IniFileAclCases, SavesByRootAndByTheUserKeepTheAcl) {
    const AclCase& c = GetParam();
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the file is root's and the ACL names another user: needs root";
    }
    if (QStandardPaths::findExecutable(QStringLiteral("setfacl")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("getfacl")).isEmpty()) {
        GTEST_SKIP() << "setfacl/getfacl missing (Debian package acl)";
    }
    const User user = UnprivilegedUser();
    const QString entry = QStringLiteral("u:%1:rw").arg(user.uid);
    Put("[COMP]\nPortNumber=1\n", c.fileMode);
    if (c.fileEntry &&
        !RunProgram(QStringLiteral("setfacl"), {QStringLiteral("-m"), entry, Path()}).ok) {
        GTEST_SKIP() << "the file system takes no ACL";
    }
    if (c.folderDefaultEntry &&
        !RunProgram(QStringLiteral("setfacl"),
                    {QStringLiteral("-d"), QStringLiteral("-m"), entry, folder_})
             .ok) {
        GTEST_SKIP() << "the file system takes no default ACL";
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder_).constData(), c.folderMode), 0);
    const std::string acl = AclOf(Path());

    TIniFile(Path()).WriteInteger("COMP", "PortNumber", 3);
    EXPECT_EQ(Get(), "[COMP]\nPortNumber=3\n");
    EXPECT_EQ(AclOf(Path()), acl) << "after root's save";

    const Outcome outcome = WriteAs(user, 4);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.error;
    EXPECT_EQ(Get(), "[COMP]\nPortNumber=4\n");
    EXPECT_EQ(AclOf(Path()), acl) << "after the user's save";
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden), QStringList{"tune.ini"});
}

INSTANTIATE_TEST_SUITE_P(Shared, IniFileAclCases,
                         testing::Values(
                             // root's folder: only root could make a new file beside it.
                             AclCase{"EntryOnTheFile", 0755, 0644, true, false},
                             // A folder everyone writes: either could make one.
                             AclCase{"EntryOnTheFileInAFolderEveryoneWrites", 0777, 0644, true,
                                     false},
                             // A file without an ACL in a folder whose new files get one: a file
                             // made beside it would come with an ACL the file never had.
                             AclCase{"EntryOnlyForTheFolderNewFiles", 0755, 0666, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The keys a window writes when it closes, in its order, with two windows' values of different
// lengths, so that a torn file shows as the tail of a longer line or a missing one.
struct Key {
    const char* section;
    const char* name;
    const char* first;
    const char* second;
};
constexpr Key kCloseKeys[] = {
    {"COMP", "PortNumber", "1", "8"},   {"COMP", "SpeedNumber", "3", "12"},
    {"COMP", "Parity", "0", "2"},       {"COMP", "StopBits", "0", "2"},
    {"COMP", "TimeOut", "0", "100000"}, {"DEVS", "DeviceNumber", "1", "247"},
};
// Each writer's own section: after each close it also saves a key no other writer writes, one
// per close, so that a save that read the file before the other's save and replaced the file
// after it shows as a key lost.
constexpr const char* kOwnSections[] = {"ONE", "TWO"};

QByteArray OwnKey(int close) {
    return "Close" + QByteArray::number(close);
}
QByteArray OwnValue(int writer, int close) {
    return QByteArray::number((writer + 1) * 1000 + close);
}

// What went wrong with the file two windows saved `closes` times each, or nothing when it holds
// exactly the six keys in their sections, each with one window's value, and then each window's
// own keys, every one of them, in its own section in the order saved.
std::optional<std::string> NotWhole(const QByteArray& content, int closes) {
    if (content.contains('\0')) {
        return "a NUL byte";
    }
    QList<QByteArray> lines = content.split('\n');
    if (lines.isEmpty() || !lines.back().isEmpty()) {
        return "no newline at the end";
    }
    lines.removeLast();
    QByteArray section;
    qsizetype at = 0;
    for (const Key& key : kCloseKeys) {
        if (section != key.section) {
            section = key.section;
            if (at >= lines.size() || lines[at++] != '[' + section + ']') {
                return "no [" + section.toStdString() + "] where expected";
            }
        }
        const QByteArray name = QByteArray(key.name) + '=';
        if (at >= lines.size() ||
            (lines[at] != name + key.first && lines[at] != name + key.second)) {
            return std::string("no ") + key.name + " line with a written value where expected";
        }
        ++at;
    }
    // The two own sections, in the order the writers first saved into them.
    bool seen[2] = {false, false};
    while (at < lines.size()) {
        int writer = 0;
        while (writer < 2 && lines[at] != '[' + QByteArray(kOwnSections[writer]) + ']') {
            ++writer;
        }
        if (writer == 2 || seen[writer]) {
            return "a stray line: " + lines[at].toStdString();
        }
        seen[writer] = true;
        ++at;
        for (int close = 0; close < closes; ++close, ++at) {
            const QByteArray line = OwnKey(close) + '=' + OwnValue(writer, close);
            if (at >= lines.size() || lines[at] != line) {
                return "[" + std::string(kOwnSections[writer]) + "] lost " + line.toStdString();
            }
        }
    }
    if (!seen[0] || !seen[1]) {
        return "a writer's own section lost";
    }
    return std::nullopt;
}

struct RaceCase {
    const char* name;
    bool present;     // the file is there before the saves (else they make it)
    bool secondName;  // and has a second name, so each save rewrites it in place
};

void PrintTo(const RaceCase& c, std::ostream* os) {
    *os << c.name;
}

class IniFileRaceCases : public IniFileAsUserTest, public testing::WithParamInterface<RaceCase> {};

// Two windows closing at once, over and over: each key's read and write are one step however
// the two programs interleave, so the file is always whole, every key holds a value one of
// them wrote, and no key one of them saved is lost to the other's save.
TEST_P(IniFileRaceCases, TwoSavesAtOnceLeaveAWholeFile) {
    const RaceCase& c = GetParam();
    const User self{::geteuid(), ::getegid(), false};
    const QString secondName = folder_ + QStringLiteral("/shared.ini");
    // Enough rounds and repeats to tear the file nearly every time without a lock, in seconds.
    constexpr int kRounds = 20;
    constexpr int kRepeats = 30;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        QFile::remove(Path());
        QFile::remove(secondName);
        if (c.present) {
            // Longer values than either window's, for an in-place save to shorten.
            Put("[COMP]\nPortNumber=1234567\nSpeedNumber=1234567\nParity=1234567\n"
                "StopBits=1234567\nTimeOut=1234567\n[DEVS]\nDeviceNumber=1234567\n",
                0644);
        }
        if (c.secondName) {
            ASSERT_EQ(::link(QFile::encodeName(Path()).constData(),
                             QFile::encodeName(secondName).constData()),
                      0);
        }
        QStringList first{QStringLiteral("--repeat"), QStringLiteral("1"), Path()};
        QStringList second{QStringLiteral("--repeat"), QStringLiteral("1"),
                           c.secondName ? secondName : Path()};
        for (int close = 0; close < kRepeats; ++close) {
            for (const Key& key : kCloseKeys) {
                first << key.section << key.name << key.first;
                second << key.section << key.name << key.second;
            }
            first << kOwnSections[0] << OwnKey(close) << OwnValue(0, close);
            second << kOwnSections[1] << OwnKey(close) << OwnValue(1, close);
        }
        QProcess one;
        QProcess two;
        StartTool(one, self, first);
        StartTool(two, self, second);
        const Outcome a = Finish(one);
        const Outcome b = Finish(two);
        ASSERT_EQ(a.exitCode, 0) << a.error;
        ASSERT_EQ(b.exitCode, 0) << b.error;

        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        const std::optional<std::string> fault = NotWhole(content, kRepeats);
        ASSERT_FALSE(fault) << *fault << " in:\n" << content.toStdString();
        if (c.secondName) {
            EXPECT_EQ(StatOf(secondName).st_ino, StatOf(Path()).st_ino);
        }
        EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden).size(), c.secondName ? 2 : 1)
            << "a temporary file left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, IniFileRaceCases,
                         testing::Values(RaceCase{"MakingTheFile", false, false},
                                         RaceCase{"ReplacingTheFile", true, false},
                                         RaceCase{"RewritingItInPlace", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Until the new file has the old one's mode it is the user's alone, whatever the umask: no one
// else can open it in between and read what follows. Once it is renamed over the old one, the
// folder is synced, so that a power loss keeps the new file under the name.
TEST_F(IniFileAsUserTest, ANewFileIsTheUsersAloneUntilItHasTheModeAndItsFolderIsSyncedLast) {
    Put("[COMP]\nPortNumber=1\n", 0644);
    const std::optional<std::vector<SeenCall>> seen = sim::RunWatched(
        tool_, {Path(), QStringLiteral("COMP"), QStringLiteral("PortNumber"), QStringLiteral("5")},
        {SYS_fchmod, SYS_fsync, SYS_renameat, SYS_renameat2,
#ifdef SYS_rename
         SYS_rename
#endif
        });
    if (!seen) {
        GTEST_SKIP() << "no seccomp listener here";
    }
    EXPECT_EQ(Get(), "[COMP]\nPortNumber=5\n");
    EXPECT_EQ(StatOf(Path()).st_mode & 07777, 0644u);
    const std::string folder =
        QFile::encodeName(QFileInfo(folder_).canonicalFilePath()).toStdString();
    int modes = 0;
    std::optional<std::size_t> renamed;
    for (std::size_t at = 0; at < seen->size(); ++at) {
        const SeenCall& call = (*seen)[at];
        if (call.number == SYS_fchmod) {
            ++modes;
            EXPECT_EQ(call.mode & 077, 0u) << call.target << " was open to others before its mode";
        } else if (call.number != SYS_fsync) {
            renamed = at;
        }
    }
    EXPECT_GT(modes, 0) << "the new file never got the old one's mode";
    ASSERT_TRUE(renamed) << "not replaced";
    const auto synced = std::find_if(seen->begin() + static_cast<std::ptrdiff_t>(*renamed),
                                     seen->end(), [&folder](const SeenCall& call) {
                                         return call.number == SYS_fsync && call.target == folder;
                                     });
    EXPECT_NE(synced, seen->end()) << "the folder was not synced after the rename";
}

}  // namespace
