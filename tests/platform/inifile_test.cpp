#include "platform/inifile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/settings_files.h"

namespace {

using sim::StatOf;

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

// How many descriptors of this process have the file open for reading or writing (not the
// O_PATH ones that only find it).
int OpenedHere(const QString& path) {
    int count = 0;
    DIR* fds = ::opendir("/proc/self/fd");
    if (fds == nullptr) {
        return -1;
    }
    const std::string wanted = QFile::encodeName(path).toStdString();
    while (const dirent* entry = ::readdir(fds)) {
        char target[4096];
        const std::string fd = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = ::readlink(fd.c_str(), target, sizeof target);
        if (n <= 0 || std::string(target, n) != wanted) {
            continue;
        }
        QFile info(QStringLiteral("/proc/self/fdinfo/") + QString::fromLatin1(entry->d_name));
        if (!info.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (line.startsWith("flags:") &&
                (line.mid(6).trimmed().toUInt(nullptr, 8) & O_PATH) == 0) {
                ++count;
            }
        }
    }
    ::closedir(fds);
    return count;
}

// A peer's save renames a new file over the name while a read waits for the lock on the old
// one, which the peer may go on holding (stuck, or slow to close): the file under the name is
// the settings file now, and the read reads it rather than the old one, whatever its wait.
TEST_F(IniFileTest, AReadWaitingForAPeerThatReplacedTheFileReadsTheNewOne) {
    Put("[COMP]\nPortNumber=1\n");
    const int held = ::open(QFile::encodeName(Path()).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const TIniFile ini(Path());
    std::atomic<int> read{-1};
    std::thread reader([&ini, &read] { read = ini.ReadInteger("COMP", "PortNumber", 0); });

    // The read has the old file open, beside this test's own descriptor, and waits.
    QElapsedTimer timer;
    timer.start();
    while (OpenedHere(Path()) < 2 && timer.elapsed() < 10000) {
        std::this_thread::yield();
    }
    EXPECT_EQ(OpenedHere(Path()), 2) << "the read never opened the file";
    Put("[COMP]\nPortNumber=2\n", QStringLiteral("saved.ini"));
    EXPECT_EQ(::rename(QFile::encodeName(Path(QStringLiteral("saved.ini"))).constData(),
                       QFile::encodeName(Path()).constData()),
              0);
    reader.join();
    ::close(held);
    EXPECT_EQ(read, 2) << "the replaced file was read";
}

}  // namespace
