#include "platform/inifile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class IniFileTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString Path(const QString& name = QStringLiteral("tune.ini")) const {
        return dir_.filePath(name);
    }
    void Put(const QByteArray& content, const QString& name = QStringLiteral("tune.ini")) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // As std::string, so that a failure shows the file's text.
    std::string Get(const QString& name = QStringLiteral("tune.ini")) const {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
    }

    QTemporaryDir dir_;
};

struct stat StatOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

// A user other than root, whose permissions count: a spare one (nobody) when the tests run as
// root, else the user running them.
struct User {
    uid_t uid;
    gid_t gid;
    bool other;  // not the user running the tests
};

User UnprivilegedUser() {
    if (::geteuid() != 0) {
        return {::geteuid(), ::getegid(), false};
    }
    if (const passwd* nobody = ::getpwnam("nobody")) {
        return {nobody->pw_uid, nobody->pw_gid, true};
    }
    return {65534, 65534, true};
}

TEST_F(IniFileTest, MissingFileGivesTheDefault) {
    const TIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("COMP", "PortNumber", 1), 1);
    EXPECT_EQ(ini.ReadInteger("DEVS", "DeviceNumber", -7), -7);
    EXPECT_FALSE(QFileInfo::exists(Path())) << "reading creates nothing";
}

TEST_F(IniFileTest, ReadsValuesCaseInsensitively) {
    Put("; settings\n"
        "[comp]\n"
        "portnumber=5\n"
        "  SpeedNumber = 7  \n"
        "Parity=$2\n"
        "StopBits=0x1\n"
        "TimeOut=abc\n"
        "Empty=\n"
        "[DEVS]\r\n"
        "DeviceNumber=-1\r\n");
    const TIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("COMP", "PortNumber", 1), 5);
    EXPECT_EQ(ini.ReadInteger("Comp", "SPEEDNUMBER", 3), 7);
    EXPECT_EQ(ini.ReadInteger("COMP", "Parity", 0), 2);
    EXPECT_EQ(ini.ReadInteger("COMP", "StopBits", 0), 1);
    EXPECT_EQ(ini.ReadInteger("COMP", "TimeOut", 9), 9) << "no integer";
    EXPECT_EQ(ini.ReadInteger("COMP", "Empty", 9), 9);
    EXPECT_EQ(ini.ReadInteger("COMP", "DeviceNumber", 4), 4) << "the key lives in another section";
    EXPECT_EQ(ini.ReadInteger("DEVS", "DeviceNumber", 1), -1);
    EXPECT_EQ(ini.ReadInteger("NONE", "PortNumber", 1), 1);
}

// Windows hands a value back without one matching pair of quotes around it; anything else is
// the value as it stands.
TEST_F(IniFileTest, ValuesInMatchingQuotesReadWithoutThem) {
    Put("[COMP]\n"
        "PortNumber=\"2\"\n"
        "SpeedNumber = '5' \n"
        "Parity=\"$1\"\n"
        "StopBits=\"1'\n"
        "TimeOut=\"\n"
        "Empty=\"\"\n"
        "Inner=\" 4\"\n"
        "Twice=\"\"6\"\"\n");
    const TIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("COMP", "PortNumber", 1), 2);
    EXPECT_EQ(ini.ReadInteger("COMP", "SpeedNumber", 3), 5);
    EXPECT_EQ(ini.ReadInteger("COMP", "Parity", 0), 1);
    EXPECT_EQ(ini.ReadInteger("COMP", "StopBits", 9), 9) << "quotes that do not match";
    EXPECT_EQ(ini.ReadInteger("COMP", "TimeOut", 9), 9) << "a lone quote";
    EXPECT_EQ(ini.ReadInteger("COMP", "Empty", 9), 9);
    EXPECT_EQ(ini.ReadInteger("COMP", "Inner", 9), 4) << "leading spaces inside, as StrToIntDef";
    EXPECT_EQ(ini.ReadInteger("COMP", "Twice", 9), 9) << "one pair only";
}

TEST_F(IniFileTest, FirstSectionAndFirstKeyWin) {
    Put("[A]\nk=1\nk=2\n[B]\nk=3\n[a]\nk=4\n");
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("A", "k", 0), 1);
    ini.WriteInteger("a", "K", 9);
    EXPECT_EQ(Get(), "[A]\nk=9\nk=2\n[B]\nk=3\n[a]\nk=4\n");
}

TEST_F(IniFileTest, FileMadeFromNothingHoldsTheKeysInTheOrderWritten) {
    TIniFile ini(Path());
    ini.WriteInteger("COMP", "PortNumber", 1);
    ini.WriteInteger("COMP", "SpeedNumber", 3);
    ini.WriteInteger("COMP", "Parity", 0);
    ini.WriteInteger("COMP", "StopBits", 0);
    ini.WriteInteger("COMP", "TimeOut", 0);
    ini.WriteInteger("DEVS", "DeviceNumber", 255);
    EXPECT_EQ(Get(),
              "[COMP]\nPortNumber=1\nSpeedNumber=3\nParity=0\nStopBits=0\nTimeOut=0\n"
              "[DEVS]\nDeviceNumber=255\n");
    EXPECT_EQ(ini.ReadInteger("DEVS", "DeviceNumber", 1), 255);
}

// A new settings file is as any new file of the user: 0666 less the umask, nothing left
// beside it.
TEST_F(IniFileTest, FileMadeFromNothingHasTheModeOfAnyNewFile) {
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        SCOPED_TRACE(mask);
        ASSERT_TRUE(QFile::remove(Path()) || !QFileInfo::exists(Path()));
        const mode_t savedMask = ::umask(mask);
        TIniFile(Path()).WriteInteger("COMP", "PortNumber", 1);
        ::umask(savedMask);
        EXPECT_EQ(Get(), "[COMP]\nPortNumber=1\n");
        EXPECT_EQ(StatOf(Path()).st_mode & 07777, 0666 & ~mask);
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"tune.ini"});
    }
}

TEST_F(IniFileTest, WriteReplacesTheValueAndKeepsEveryOtherLine) {
    Put("; kept comment\r\n"
        "[Other]\r\n"
        "Name=Прибор\r\n"
        "\r\n"
        "[COMP]\r\n"
        "  portnumber = 7\r\n"
        "Junk line\r\n"
        "\r\n"
        "[DEVS]\r\n"
        "DeviceNumber=3");  // no newline at the end
    TIniFile ini(Path());
    ini.WriteInteger("COMP", "PortNumber", 2);
    ini.WriteInteger("COMP", "TimeOut", 0);        // a new key goes behind the section's last line
    ini.WriteInteger("DEVS", "DeviceNumber", 12);  // the last line, still without a newline
    EXPECT_EQ(Get(),
              "; kept comment\r\n"
              "[Other]\r\n"
              "Name=Прибор\r\n"
              "\r\n"
              "[COMP]\r\n"
              "  portnumber =2\r\n"
              "Junk line\r\n"
              "TimeOut=0\r\n"
              "\r\n"
              "[DEVS]\r\n"
              "DeviceNumber=12");
    ini.WriteInteger("NEW", "Key", 4294967295LL);
    EXPECT_TRUE(Get().ends_with("\r\nDeviceNumber=12\r\n[NEW]\r\nKey=4294967295\r\n")) << Get();
    EXPECT_EQ(ini.ReadInteger("COMP", "PortNumber", 0), 2);
}

TEST_F(IniFileTest, WriteLeavesNoTemporaryFileAndKeepsPermissions) {
    Put("[COMP]\nPortNumber=1\n");
    QFile::setPermissions(Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    TIniFile ini(Path());
    ini.WriteInteger("COMP", "PortNumber", 4);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"tune.ini"});
    const auto modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                          QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(Path()) & modeBits,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

TEST_F(IniFileTest, WriteThroughASymbolicLinkUpdatesTheTarget) {
    Put("[COMP]\nPortNumber=1\n", "real.ini");
    ASSERT_TRUE(QFile::link(Path("real.ini"), Path()));
    TIniFile(Path()).WriteInteger("COMP", "PortNumber", 6);
    EXPECT_TRUE(QFileInfo(Path()).isSymLink());
    EXPECT_EQ(Get("real.ini"), "[COMP]\nPortNumber=6\n");
}

TEST_F(IniFileTest, UnwritablePlaceRaisesTheIniFileError) {
    // A folder that is a regular file: refused for every user, root included.
    Put("not a folder", "file");
    const QString path = Path("file") + "/tune.ini";
    TIniFile ini(path);
    try {
        ini.WriteInteger("COMP", "PortNumber", 1);
        FAIL() << "no error";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + path);
    }
    // A folder that does not exist.
    const QString missing = Path("missing") + "/tune.ini";
    EXPECT_THROW(TIniFile(missing).WriteInteger("COMP", "PortNumber", 1), EIniFileException);
    EXPECT_FALSE(QFileInfo::exists(Path("missing")));
}

// Where the folder takes a new file and the file is the user's, the new contents are written
// beside it and renamed over it, with the file's own mode whatever the umask.
TEST_F(IniFileTest, WriteInAWritableFolderReplacesTheFileWithTheSameMode) {
    Put("[COMP]\nPortNumber=1\n");
    ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), 0666), 0);
    const mode_t savedMask = ::umask(022);
    const struct stat before = StatOf(Path());
    TIniFile(Path()).WriteInteger("COMP", "PortNumber", 7);
    ::umask(savedMask);
    const struct stat after = StatOf(Path());
    EXPECT_EQ(Get(), "[COMP]\nPortNumber=7\n");
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced by a rename";
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"tune.ini"});
}

// A file with a second name: both names see the new contents.
TEST_F(IniFileTest, WriteKeepsAHardLinkedFileOne) {
    Put("[COMP]\nPortNumber=1\nSpeedNumber=3\n");
    ASSERT_EQ(::link(QFile::encodeName(Path()).constData(),
                     QFile::encodeName(Path("shared.ini")).constData()),
              0);
    TIniFile(Path()).WriteInteger("COMP", "PortNumber", 2);
    EXPECT_EQ(Get(), "[COMP]\nPortNumber=2\nSpeedNumber=3\n");
    EXPECT_EQ(Get("shared.ini"), Get());
    EXPECT_EQ(StatOf(Path()).st_nlink, 2u);
    // Shorter contents leave nothing of the old ones behind.
    Put("[COMP]\nPortNumber=123456789\n");
    TIniFile(Path("shared.ini")).WriteInteger("COMP", "PortNumber", 0);
    EXPECT_EQ(Get(), "[COMP]\nPortNumber=0\n");
    EXPECT_EQ(Get("shared.ini"), Get());
}

// A program that holds the file locked and never lets go (stopped in a debugger, hung on a
// network file system) must not hang a closing window: the save gives up with the write error
// after a bounded wait and changes nothing; a read gives up waiting and reads the file.
TEST_F(IniFileTest, AFileHeldByAStuckProgramIsReadButNotWritten) {
    Put("[COMP]\nPortNumber=1\n");
    // A lock of its own open file: flock counts it against TIniFile's in this process too.
    const int held = ::open(QFile::encodeName(Path()).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    TIniFile ini(Path());

    QElapsedTimer timer;
    timer.start();
    try {
        ini.WriteInteger("COMP", "PortNumber", 2);
        ADD_FAILURE() << "written past the lock";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + Path());
    }
    EXPECT_GE(timer.elapsed(), 1000) << "gave up without waiting";
    EXPECT_LT(timer.elapsed(), 15000);
    EXPECT_EQ(Get(), "[COMP]\nPortNumber=1\n");

    timer.restart();
    EXPECT_EQ(ini.ReadInteger("COMP", "PortNumber", 0), 1);
    EXPECT_LT(timer.elapsed(), 15000);
    ::close(held);
}

// The window reads five keys as it opens: a program holding the file delays them two seconds in
// all, not two for each. Once it has let go, reads lock again, and wait again for the next
// program that holds the file.
TEST_F(IniFileTest, ReadsWaitForAStuckProgramTwoSecondsInAllNotForEachKey) {
    Put("[COMP]\nPortNumber=2\nSpeedNumber=5\nParity=1\nStopBits=2\n[DEVS]\nDeviceNumber=7\n");
    const auto hold = [this] {
        const int fd = ::open(QFile::encodeName(Path()).constData(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        return fd;
    };
    const TIniFile ini(Path());
    int held = hold();
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(ini.ReadInteger("COMP", "PortNumber", 0), 2);
    EXPECT_EQ(ini.ReadInteger("COMP", "SpeedNumber", 0), 5);
    EXPECT_EQ(ini.ReadInteger("COMP", "Parity", 0), 1);
    EXPECT_EQ(ini.ReadInteger("COMP", "StopBits", 0), 2);
    EXPECT_EQ(ini.ReadInteger("DEVS", "DeviceNumber", 0), 7);
    EXPECT_GE(timer.elapsed(), 1000) << "gave up without waiting";
    EXPECT_LT(timer.elapsed(), 5000) << "waited for each key";
    ::close(held);

    EXPECT_EQ(ini.ReadInteger("COMP", "PortNumber", 0), 2);
    held = hold();
    timer.restart();
    EXPECT_EQ(ini.ReadInteger("COMP", "PortNumber", 0), 2);
    EXPECT_GE(timer.elapsed(), 1000) << "a new holder is waited for again";
    ::close(held);
}

TEST_F(IniFileTest, ReadOnlyFileIsNotReplaced) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes read-only files";
    }
    Put("[COMP]\nPortNumber=1\n");
    QFile::setPermissions(Path(), QFile::ReadOwner | QFile::ReadUser);
    TIniFile ini(Path());
    EXPECT_THROW(ini.WriteInteger("COMP", "PortNumber", 2), EIniFileException);
    EXPECT_EQ(Get(), "[COMP]\nPortNumber=1\n");
}

// A disk that is full, a small file system of its own: a save that needs more room than is left
// fails with the write error and leaves the file exactly as it was, whether it is rewritten in
// place (it has a second name) or replaced. Once there is room again the save goes through.
struct FullDiskCase {
    const char* name;
    bool secondName;
};

void PrintTo(const FullDiskCase& c, std::ostream* os) {
    *os << c.name;
}

class IniFileFullDisk : public IniFileTest, public testing::WithParamInterface<FullDiskCase> {
protected:
    void SetUp() override {
        IniFileTest::SetUp();
        if (::geteuid() != 0) {
            GTEST_SKIP() << "mounting a small file system needs root";
        }
        // In a mount namespace of this test program's own, so that the mount goes with it
        // however it ends and no one else sees it.
        static const bool ownNamespace =
            ::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (!ownNamespace) {
            GTEST_SKIP() << "no mount namespace of its own here: " << std::strerror(errno);
        }
        disk_ = Path(QStringLiteral("disk"));
        ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("disk")));
        if (::mount("tmpfs", QFile::encodeName(disk_).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=16k,mode=0700") != 0) {
            GTEST_SKIP() << "a tmpfs cannot be mounted here: " << std::strerror(errno);
        }
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) {
            ::umount2(QFile::encodeName(disk_).constData(), MNT_DETACH);
        }
    }

    // Fills what is left of the disk.
    void Fill() {
        QFile filler(disk_ + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("f", 1) == 1) {
        }
    }

    QString disk_;
    bool mounted_ = false;
};

TEST_P(IniFileFullDisk, ASaveThatFindsNoRoomLeavesTheFileAsItWas) {
    const QString path = disk_ + QStringLiteral("/tune.ini");
    // One page of the file system exactly, the device number on its last line: a longer text
    // needs a page the disk no longer has.
    const QByteArray tail = "[COMP]\nPortNumber=4\n[DEVS]\nDeviceNumber=7\n";
    const QByteArray text = "; " + QByteArray(4096 - 3 - tail.size(), '-') + '\n' + tail;
    ASSERT_EQ(text.size(), 4096);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
    }
    if (GetParam().secondName) {
        ASSERT_EQ(::link(QFile::encodeName(path).constData(),
                         QFile::encodeName(disk_ + QStringLiteral("/shared.ini")).constData()),
                  0);
    }
    Fill();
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
    EXPECT_EQ(file.readAll(), text);
    EXPECT_EQ(ini.ReadInteger("DEVS", "DeviceNumber", 1), 7);
    EXPECT_EQ(QDir(disk_).entryList(QDir::Files | QDir::Hidden), files) << "a file left behind";

    ASSERT_TRUE(QFile::remove(disk_ + QStringLiteral("/filler")));
    ini.WriteInteger("COMP", "TimeOut", 0);
    EXPECT_EQ(ini.ReadInteger("COMP", "TimeOut", 9), 0);
    EXPECT_EQ(ini.ReadInteger("DEVS", "DeviceNumber", 1), 7);
}

INSTANTIATE_TEST_SUITE_P(Saves, IniFileFullDisk,
                         testing::Values(FullDiskCase{"RewrittenInPlace", true},
                                         FullDiskCase{"Replaced", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The settings file in a folder of its own, written by the writer program run as an
// unprivileged user, as a shared install (the program's folder owned by root) is used.
class IniFileAsUserTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(top_.isValid());
        // The other user must reach the writer and the settings folder.
        ASSERT_EQ(::chmod(QFile::encodeName(top_.path()).constData(), 0755), 0);
        writer_ = top_.filePath(QStringLiteral("inifile_writer"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TUNE_INIFILE_WRITER), writer_));
        ASSERT_EQ(::chmod(QFile::encodeName(writer_).constData(), 0755), 0);
        folder_ = top_.filePath(QStringLiteral("bin"));
        ASSERT_TRUE(QDir(top_.path()).mkdir(QStringLiteral("bin")));
    }
    void TearDown() override {
        // A folder its owner may not write cannot be emptied.
        ::chmod(QFile::encodeName(folder_).constData(), 0755);
    }

    QString Path() const { return folder_ + QStringLiteral("/tune.ini"); }

    void Put(const QByteArray& content, mode_t mode) {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), mode), 0);
    }
    std::string Get() const {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
    }

    struct Outcome {
        int exitCode = -1;
        std::string error;
    };
    // Starts the writer as the user.
    void StartWriter(QProcess& process, const User& user, const QStringList& arguments) const {
        if (user.other) {
            process.setChildProcessModifier([uid = user.uid, gid = user.gid] {
                if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
                    ::setresuid(uid, uid, uid) != 0) {
                    ::_exit(127);
                }
            });
        }
        process.start(writer_, arguments);
    }
    static Outcome Finish(QProcess& process) {
        Outcome outcome;
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
            ADD_FAILURE() << "the writer did not run: " << process.errorString().toStdString();
            return outcome;
        }
        outcome.exitCode = process.exitCode();
        outcome.error = process.readAllStandardError().toStdString();
        return outcome;
    }
    // Writes "COMP" "PortNumber" = value as the user.
    Outcome WriteAs(const User& user, int value) {
        QProcess process;
        StartWriter(
            process, user,
            {Path(), QStringLiteral("COMP"), QStringLiteral("PortNumber"), QString::number(value)});
        return Finish(process);
    }

    QTemporaryDir top_;
    QString writer_;
    QString folder_;
};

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

// setfacl or getfacl run on a path; their standard output, or nothing where they failed.
std::optional<std::string> RunAclTool(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return std::nullopt;
    }
    return process.readAllStandardOutput().toStdString();
}

// The file's ACL as getfacl tells it, numeric, so that a lost entry shows in the failure.
std::string AclOf(const QString& path) {
    return RunAclTool(QStringLiteral("getfacl"), {QStringLiteral("-n"), path})
        .value_or("<getfacl failed>");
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

// A settings file that is a symbolic link, in a folder every user may write. The link is
// followed where it is the user's own or the folder owner's (an administrator linked the shared
// install's file elsewhere); a link that another user planted in the file's place is not: the
// save fails and writes nothing, wherever the link points, and reading gives the defaults.
struct LinkCase {
    const char* name;
    bool linkOthers;    // the link belongs to the other user (else to root)
    bool folderOthers;  // the folder holding it likewise
    bool runAsOther;    // the save is the other user's (else root's)
    bool targetThere;   // the file linked to exists
    bool followed;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

class IniFileLinkCases : public IniFileAsUserTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(IniFileLinkCases, ALinkIsFollowedOnlyWhereItIsTheUsersOrTheFolderOwners) {
    const LinkCase& c = GetParam();
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a link and a folder of another user: needs root";
    }
    const User other = UnprivilegedUser();
    const auto owner = [&other](bool others) { return others ? other.uid : uid_t{0}; };
    const auto group = [&other](bool others) { return others ? other.gid : gid_t{0}; };
    // Beside the folder, where only root makes files: a root-only file, or one the other user
    // may write where the save is theirs.
    const QString target = top_.filePath(QStringLiteral("target.ini"));
    const QByteArray before = "[COMP]\nPortNumber=7\n";
    if (c.targetThere) {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(before);
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), c.runAsOther ? 0666 : 0600), 0);
    }
    const QByteArray link = QFile::encodeName(Path());
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), link.constData()), 0);
    ASSERT_EQ(::lchown(link.constData(), owner(c.linkOthers), group(c.linkOthers)), 0);
    ASSERT_EQ(::chown(QFile::encodeName(folder_).constData(), owner(c.folderOthers),
                      group(c.folderOthers)),
              0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder_).constData(), 0777), 0);

    Outcome outcome;
    if (c.runAsOther) {
        outcome = WriteAs(other, 5);
    } else {
        try {
            TIniFile(Path()).WriteInteger("COMP", "PortNumber", 5);
            outcome.exitCode = 0;
        } catch (const EIniFileException& e) {
            outcome.exitCode = 1;
            outcome.error = e.Message().toStdString();
        }
    }

    QFile file(target);
    const QByteArray after = file.open(QIODevice::ReadOnly) ? file.readAll() : "<missing>";
    if (c.followed) {
        EXPECT_EQ(outcome.exitCode, 0) << outcome.error;
        EXPECT_EQ(after, "[COMP]\nPortNumber=5\n");
    } else {
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.error, "Unable to write to " + Path().toStdString());
        EXPECT_EQ(after, c.targetThere ? before : QByteArray("<missing>"));
        if (!c.runAsOther) {
            EXPECT_EQ(TIniFile(Path()).ReadInteger("COMP", "PortNumber", 1), 1);
        }
    }
    EXPECT_TRUE(QFileInfo(Path()).isSymLink()) << "the link itself was replaced";
}

INSTANTIATE_TEST_SUITE_P(
    Shared, IniFileLinkCases,
    testing::Values(
        // root's folder everyone writes, and the other user's link to root's own file.
        LinkCase{"PlantedByAnotherUser", true, false, false, true, false},
        // The same to a file that does not exist: nothing is made there.
        LinkCase{"PlantedAndDangling", true, false, false, false, false},
        LinkCase{"TheUsersOwn", true, false, true, true, true},
        LinkCase{"TheFolderOwnersForAnotherUser", false, false, true, true, true},
        // A run with sudo in the user's own folder, through the user's link.
        LinkCase{"TheFolderOwnersForRoot", true, true, false, true, true},
        LinkCase{"TheFolderOwnersToAFileNotYetMade", true, true, false, false, true}),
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
        StartWriter(one, self, first);
        StartWriter(two, self, second);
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

}  // namespace
