// The settings file as the disk keeps it: a full disk, a file shared by several users with its
// owner, group, mode and ACL, and two programs saving it at once.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/inifile.h"
#include "support/seccomp_filter.h"
#include "support/settings_files.h"

namespace {

using sim::AclOf;
using sim::AttributesOf;
using sim::IniFileAsUserTest;
using sim::RunAclTool;
using sim::StatOf;
using sim::UnprivilegedUser;
using sim::User;

// A disk that is full, a small file system of its own: a save that needs more room than is left
// fails with the write error and leaves the file exactly as it was, whether it is rewritten in
// place (it has a second name) or replaced, also where it carries an ACL. On a copy-on-write
// file system (btrfs) even overwriting a byte takes a new block, so a file rewritten in place
// would be torn there: with a little room left, enough for a longer text's reservation but not
// for the rewrite, the file must still be whole. Once there is room again the save goes
// through, and the file keeps its ACL.
enum class Disk { Tmpfs, Btrfs };

struct FullDiskCase {
    const char* name;
    Disk disk;
    bool secondName;
    bool acl;        // the file gives another user write access by an ACL entry
    qsizetype size;  // of the file, the device number on its last line
    qsizetype room;  // left free on the disk once it is filled
};

void PrintTo(const FullDiskCase& c, std::ostream* os) {
    *os << c.name;
}

// A program found where the system keeps it, also where PATH leaves out the sbin folders.
QString SystemProgram(const QString& name) {
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(
                                 name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                           : found;
}

// Runs a program to its end; what it said on failure, nothing where it succeeded.
std::optional<std::string> RunToItsEnd(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return program.toStdString() + ": " + process.readAllStandardError().toStdString() +
               process.errorString().toStdString();
    }
    return std::nullopt;
}

class IniFileFullDisk : public testing::TestWithParam<FullDiskCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        if (::geteuid() != 0) {
            GTEST_SKIP() << "mounting a small file system needs root";
        }
        // In a mount namespace of this test program's own, so that the mount goes with it
        // however it ends and no one else sees it; the mount command run below is in it too.
        static const bool ownNamespace =
            ::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (!ownNamespace) {
            GTEST_SKIP() << "no mount namespace of its own here: " << std::strerror(errno);
        }
        disk_ = dir_.filePath(QStringLiteral("disk"));
        ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("disk")));
        if (GetParam().disk == Disk::Tmpfs) {
            if (::mount("tmpfs", QFile::encodeName(disk_).constData(), "tmpfs",
                        MS_NOSUID | MS_NODEV, "size=16k,mode=0700") != 0) {
                GTEST_SKIP() << "a tmpfs cannot be mounted here: " << std::strerror(errno);
            }
        } else {
            const QString mkfs = SystemProgram(QStringLiteral("mkfs.btrfs"));
            if (mkfs.isEmpty()) {
                GTEST_SKIP() << "no mkfs.btrfs (Debian package btrfs-progs)";
            }
            // The smallest btrfs mkfs.btrfs makes, in a sparse file on a loop device; the loop
            // device goes with the mount.
            const QString image = dir_.filePath(QStringLiteral("disk.img"));
            QFile file(image);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(114 * 1024 * 1024));
            file.close();
            if (const auto failed =
                    RunToItsEnd(mkfs, {QStringLiteral("-q"), QStringLiteral("-f"), image})) {
                GTEST_SKIP() << "a btrfs cannot be made here: " << *failed;
            }
            if (const auto failed = RunToItsEnd(
                    SystemProgram(QStringLiteral("mount")),
                    {QStringLiteral("-t"), QStringLiteral("btrfs"), QStringLiteral("-o"),
                     QStringLiteral("loop,nosuid,nodev"), image, disk_})) {
                GTEST_SKIP() << "a btrfs cannot be mounted here: " << *failed;
            }
        }
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) {
            ::umount2(QFile::encodeName(disk_).constData(), MNT_DETACH);
        }
    }

    // Commits what the disk holds: btrfs gives a removed file's blocks back only then.
    void Sync() {
        const int fd = ::open(QFile::encodeName(disk_).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::syncfs(fd), 0);
        ::close(fd);
    }

    // Fills the disk but for `room` bytes: a file of that size, in blocks of its own, is
    // written first and removed once the rest is full.
    void Fill(qsizetype room) {
        const QString spare = disk_ + QStringLiteral("/spare");
        if (room > 0) {
            QFile file(spare);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(QByteArray(room, 's')), room);
            file.close();
            Sync();
        }
        QFile filler(disk_ + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(65536, 'f');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("f", 1) == 1) {
        }
        filler.close();
        if (room > 0) {
            ASSERT_TRUE(QFile::remove(spare));
        }
        Sync();
    }

    QTemporaryDir dir_;
    QString disk_;
    bool mounted_ = false;
};

TEST_P(IniFileFullDisk, ASaveThatFindsNoRoomLeavesTheFileAsItWas) {
    const FullDiskCase& c = GetParam();
    const QString path = disk_ + QStringLiteral("/tune.ini");
    // Whole pages of the file system exactly: a longer text needs a page more.
    const QByteArray tail = "[COMP]\nPortNumber=4\n[DEVS]\nDeviceNumber=7\n";
    const QByteArray text = "; " + QByteArray(c.size - 3 - tail.size(), '-') + '\n' + tail;
    ASSERT_EQ(text.size(), c.size);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
    }
    if (c.secondName) {
        ASSERT_EQ(::link(QFile::encodeName(path).constData(),
                         QFile::encodeName(disk_ + QStringLiteral("/shared.ini")).constData()),
                  0);
    }
    if (c.acl) {
        if (SystemProgram(QStringLiteral("setfacl")).isEmpty()) {
            GTEST_SKIP() << "setfacl/getfacl missing (Debian package acl)";
        }
        const QString entry = QStringLiteral("u:%1:rw").arg(UnprivilegedUser().uid);
        ASSERT_TRUE(RunAclTool(QStringLiteral("setfacl"), {QStringLiteral("-m"), entry, path}))
            << "the file system takes no ACL";
    }
    const std::string acl = AclOf(path);
    const auto attributes = AttributesOf(path);
    Fill(c.room);
    const QStringList files = QDir(disk_).entryList(QDir::Files | QDir::Hidden);

    TIniFile ini(path);
    try {
        ini.WriteInteger("COMP", "TimeOut", 0);
        ADD_FAILURE() << "written on a full disk";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + path);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == text) << "the file was torn";
    EXPECT_EQ(ini.ReadInteger("DEVS", "DeviceNumber", 1), 7);
    EXPECT_EQ(QDir(disk_).entryList(QDir::Files | QDir::Hidden), files) << "a file left behind";
    EXPECT_EQ(AclOf(path), acl);

    const ino_t before = StatOf(path).st_ino;
    ASSERT_TRUE(QFile::remove(disk_ + QStringLiteral("/filler")));
    Sync();
    ini.WriteInteger("COMP", "TimeOut", 0);
    EXPECT_EQ(ini.ReadInteger("COMP", "TimeOut", 9), 0);
    EXPECT_EQ(ini.ReadInteger("DEVS", "DeviceNumber", 1), 7);
    EXPECT_EQ(AclOf(path), acl);
    EXPECT_EQ(AttributesOf(path), attributes);
    EXPECT_EQ(StatOf(path).st_ino == before, c.secondName)
        << "a file with one name is replaced, one with two rewritten in place";
}

INSTANTIATE_TEST_SUITE_P(
    Saves, IniFileFullDisk,
    testing::Values(FullDiskCase{"RewrittenInPlace", Disk::Tmpfs, true, false, 4096, 0},
                    FullDiskCase{"Replaced", Disk::Tmpfs, false, false, 4096, 0},
                    FullDiskCase{"ReplacedWithItsAcl", Disk::Tmpfs, false, true, 4096, 0},
                    FullDiskCase{"ReplacedOnBtrfs", Disk::Btrfs, false, false, 65536, 16384},
                    FullDiskCase{"ReplacedWithItsAclOnBtrfs", Disk::Btrfs, false, true, 65536,
                                 16384}),
    [](const auto& info) { return std::string(info.param.name); });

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
        !RunAclTool(QStringLiteral("setfacl"), {QStringLiteral("-m"), entry, Path()})) {
        GTEST_SKIP() << "the file system takes no ACL";
    }
    if (c.folderDefaultEntry &&
        !RunAclTool(QStringLiteral("setfacl"),
                    {QStringLiteral("-d"), QStringLiteral("-m"), entry, folder_})) {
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

// The calls a save makes on its way, each seen by this test at the moment it is made, through a
// seccomp listener of the settings tool's: what the call's descriptor names then, and that
// file's mode at that moment.
struct SeenCall {
    long number;
    std::string target;
    mode_t mode;
};

// The descriptor a process passes to a call, as /proc shows it from outside.
SeenCall Look(pid_t pid, long number, unsigned long long fd) {
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    char target[4096];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    struct stat st {};
    ::stat(link.c_str(), &st);
    return {number, n > 0 ? std::string(target, n) : std::string(), st.st_mode};
}

// Runs the settings tool with umask 0, its calls of `watched` held each until it has been looked
// at. Nothing where the listener cannot be set up here.
std::optional<std::vector<SeenCall>> RunWatched(const QString& tool, const QStringList& arguments,
                                                const std::vector<long>& watched) {
    std::vector<std::string> words{QFile::encodeName(tool).toStdString()};
    for (const QString& argument : arguments) {
        words.push_back(QFile::encodeName(argument).toStdString());
    }
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
        return std::nullopt;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::umask(0);
        const int listener = sim::FilterCalls(watched, SECCOMP_RET_USER_NOTIF);
        if (listener < 0) {
            ::_exit(126);
        }
        // The listener goes to the test; the tool keeps its own copy, closed at exec.
        char byte = 'l';
        iovec data{&byte, 1};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &listener, sizeof listener);
        if (::sendmsg(channel[1], &message, 0) != 1) {
            ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(channel[1]);
    int listener = -1;
    {
        char byte = 0;
        iovec data{&byte, 1};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (pid > 0 && ::recvmsg(channel[0], &message, MSG_CMSG_CLOEXEC) == 1) {
            if (const cmsghdr* header = CMSG_FIRSTHDR(&message)) {
                std::memcpy(&listener, CMSG_DATA(header), sizeof listener);
            }
        }
    }
    ::close(channel[0]);
    std::vector<SeenCall> seen;
    // The listener hangs up once the tool has ended.
    for (bool going = listener >= 0; going;) {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 30000) <= 0) {
            ADD_FAILURE() << "the tool neither called nor ended";
            ::kill(pid, SIGKILL);
            break;
        }
        if ((p.revents & POLLIN) != 0) {
            seccomp_notif call{};
            if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) {
                continue;  // the caller went
            }
            seen.push_back(Look(call.pid, call.data.nr, call.data.args[0]));
            seccomp_notif_resp answer{};
            answer.id = call.id;
            answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
            ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &answer);
        }
        going = (p.revents & (POLLHUP | POLLERR)) == 0;
    }
    if (listener >= 0) {
        ::close(listener);
    }
    int status = 0;
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (listener < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        EXPECT_TRUE(listener < 0) << "the tool failed: " << status;
        return std::nullopt;
    }
    return seen;
}

// Until the new file has the old one's mode it is the user's alone, whatever the umask: no one
// else can open it in between and read what follows. Once it is renamed over the old one, the
// folder is synced, so that a power loss keeps the new file under the name.
TEST_F(IniFileAsUserTest, ANewFileIsTheUsersAloneUntilItHasTheModeAndItsFolderIsSyncedLast) {
    Put("[COMP]\nPortNumber=1\n", 0644);
    const std::optional<std::vector<SeenCall>> seen = RunWatched(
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
